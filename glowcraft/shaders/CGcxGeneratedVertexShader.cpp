/*
 * Decides which vertex feature masks exist, which shader model a host's flags call for, and in
 * what form a stored text reaches the host. Build fills a table from mask to slot, with -1 where a
 * mask makes no variant. ModelForFlags picks the model, and CreateProgram checks the manager's
 * flags again to hand the text over as it is, convert it first, or refuse with -1. A handle it
 * returns is given back through Release.
 */
#include <cstring>
#include <string>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"
#include "glowcraft/shaders/GcxProgramConversion.h"

namespace glowcraft {

// A shape's value holds the bits of the shapes listed after it: 0x78 holds 0x38, then 0x18, then
// 0x08. Testing bits from the lowest up would take a plate for a billboard.
const GcxShaderFeatureName GcxVertexShaderKind::kFeatureNames[] = {{0x78, "plate"},
                                                                   {0x38, "spark"},
                                                                   {0x18, "splint"},
                                                                   {0x08, "billboard"},
                                                                   {0x01, "lighting"},
                                                                   {0x02, "normal_mapping"},
                                                                   {0x04, "animated"},
                                                                   {0x80, "optimized_vertex"},
                                                                   {0x100, "wrap_phase_variance"},
                                                                   {0x200, "world_coordinates"},
                                                                   {0x400, "fog"},
                                                                   {0, ""}};

// Slots are counted in loop order with fog fastest, so reordering the loops renumbers them: mask
// 0x008 gets 0, 0x408 gets 1, 0x208 gets 2 and 0x009 gets 4. Four shapes with 72 combinations each
// make 288 slots.
void GcxVertexShaderKind::Build(int32_t* table) {
  for (uint32_t mask = 0; mask < kMaskCount; ++mask) table[mask] = -1;
  int32_t count = 0;
  // Exactly one shape; normal mapping only with lighting; wrapped phases never in world coordinates.
  for (uint32_t shape : {0x08u, 0x18u, 0x38u, 0x78u})
    for (uint32_t wrap : {0x000u, 0x100u})
      for (uint32_t optimized : {0x00u, 0x80u})
        for (uint32_t animated : {0x00u, 0x04u})
          for (uint32_t lighting : {0x00u, 0x01u})
            for (uint32_t normal : {0x00u, 0x02u}) {
              if (normal && !lighting) continue;
              for (uint32_t world : {0x000u, 0x200u}) {
                if (wrap && world) continue;
                for (uint32_t fog : {0x000u, 0x400u})
                  table[shape | wrap | optimized | animated | lighting | normal | world | fog] = count++;
              }
            }
}

// The highest model wins. Flags of 0 still give 1.1, which CreateProgram then refuses.
uint16_t GcxVertexShaderKind::ModelForFlags(uint32_t flags) {
  if (flags & 0x08) return kGcxShaderModel30;
  if (flags & (0x04 | 0x400)) return kGcxShaderModel20;
  return kGcxShaderModel11;
}

void GcxVertexShaderKind::Release(CGcxManager& manager, int32_t handle) {
  manager.ReleaseVertexShader(handle);
}

// Model 1.1 measures the text itself and ignores length, while 2.0 and 3.0 pass length on. A
// converted text counts its zero byte and lives in a local string, so its pointer is good for the
// create call alone.
int32_t GcxVertexShaderKind::CreateProgram(CGcxManager& manager, const GcxShaderVariant& variant,
                                           const char* text, int32_t length) {
  const uint32_t flags = manager.GetFlags();
  const uint16_t model = static_cast<uint16_t>(variant.model);
  std::string converted;
  switch (model) {
    case kGcxShaderModel11:
      if (flags & 0x02)
        return manager.CreateVertexShader(model, text, static_cast<int32_t>(std::strlen(text) + 1));
      if (flags & 0x200) {
        if (!ConvertToVertexProgram11(text, converted)) return -1;
      } else if (flags & 0x80) {
        if (!ConvertToArbVertexProgram(text, converted)) return -1;
      } else {
        return -1;
      }
      return manager.CreateVertexShader(model, converted.c_str(), static_cast<int32_t>(converted.size() + 1));
    case kGcxShaderModel20:
    case kGcxShaderModel30: {
      // The host runs the stored text only at a model it grants.
      const uint32_t direct = model == kGcxShaderModel20 ? 0x04 : 0x08;
      if (flags & direct) return manager.CreateVertexShader(model, text, length);
      if (!(flags & 0x400)) return -1;
      if (!ConvertToGlsl(text, 1, variant.constants, variant.constantCount, converted)) return -1;
      return manager.CreateVertexShader(model, converted.c_str(), static_cast<int32_t>(converted.size() + 1));
    }
    default:
      return -1;
  }
}

}  // namespace glowcraft
