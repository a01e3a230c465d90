/*
 * Supplies the pixel shader half of the generated shader family: the mask-to-slot table, the
 * shader model for a flag word, and the hand-over of a variant's text to the manager. The family
 * template calls these static functions, and they keep no state beyond the constant name table.
 * Text goes to the manager as it is or is first converted, depending on the manager's flags.
 */
#include <string>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"
#include "glowcraft/shaders/GcxProgramConversion.h"

namespace glowcraft {

// DescribeShaderMask clears the bits of each match, so the wider light values must precede the
// narrower ones they contain. The zero value ends the scan.
const GcxShaderFeatureName GcxPixelShaderKind::kFeatureNames[] = {{0x01, "animated"},
                                                                  {0x02, "normal_mapping"},
                                                                  {0x04, "extended_fog"},
                                                                  {0x38, "pointx3"},
                                                                  {0x18, "pointx2"},
                                                                  {0x08, "pointx1"},
                                                                  {0, ""}};

// Each fog and animated pair takes five slots, one plain and four with normal mapping, so the four
// pairs fill the 20 of kSlotCount. Mask 0x1A gets slot 3 and mask 0x04 slot 10. Entry 0 becomes 0,
// which replaces the -2 that marks an unbuilt table.
void GcxPixelShaderKind::Build(int32_t* table) {
  for (uint32_t mask = 0; mask < kMaskCount; ++mask) table[mask] = -1;
  int32_t count = 0;
  for (uint32_t fog : {0x00u, 0x04u})
    for (uint32_t animated : {0x00u, 0x01u})
      for (uint32_t normal : {0x00u, 0x02u}) {
        if (!normal) {
          table[fog | animated] = count++;
          continue;
        }
        // Point lights only with normal mapping, as a thermometer code.
        for (uint32_t lights : {0x00u, 0x08u, 0x18u, 0x38u})
          table[fog | animated | normal | lights] = count++;
      }
}

uint16_t GcxPixelShaderKind::ModelForFlags(uint32_t flags) {
  if (flags & 0x40) return kGcxShaderModel30;
  if (flags & (0x20 | 0x400)) return kGcxShaderModel20;
  return kGcxShaderModel11;
}

void GcxPixelShaderKind::Release(CGcxManager& manager, int32_t handle) { manager.ReleasePixelShader(handle); }

int32_t GcxPixelShaderKind::CreateProgram(CGcxManager& manager, const GcxShaderVariant& variant,
                                          const char* text, int32_t length) {
  const uint32_t flags = manager.GetFlags();
  // The variant's own model decides here, as the chosen variant may be below the family's model.
  const uint16_t model = static_cast<uint16_t>(variant.model);
  std::string converted;
  switch (model) {
    case kGcxShaderModel11:
      if (flags & 0x100) {
        if (!ConvertToArbFragmentProgram(text, converted)) return -1;
        // The extra one counts the final zero, which size() leaves out.
        return manager.CreatePixelShader(model, converted.c_str(),
                                         static_cast<int32_t>(converted.size() + 1));
      }
      return manager.CreatePixelShader(model, text, length);
    case kGcxShaderModel20:
    case kGcxShaderModel30:
      if (flags & 0x400) {
        if (!ConvertToGlsl(text, 0, variant.constants, variant.constantCount, converted)) return -1;
        return manager.CreatePixelShader(model, converted.c_str(),
                                         static_cast<int32_t>(converted.size() + 1));
      }
      return manager.CreatePixelShader(model, text, length);
    default:
      return -1;
  }
}

}  // namespace glowcraft
