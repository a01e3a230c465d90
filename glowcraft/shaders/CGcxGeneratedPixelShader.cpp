#include <string>

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"
#include "glowcraft/shaders/GcxProgramConversion.h"

namespace glowcraft {
namespace {

int32_t s_pixelVariantTable[CGcxGeneratedPixelShader::kMaskCount] = {-2};

}  // namespace

const GcxShaderFeatureName CGcxGeneratedPixelShader::kFeatureNames[] = {
    {0x01, "animated"}, {0x02, "normal_mapping"}, {0x04, "extended_fog"}, {0x38, "pointx3"},
    {0x18, "pointx2"},  {0x08, "pointx1"},        {0, ""}};

void CGcxGeneratedPixelShader::BuildVariantTable() {
  for (int32_t& entry : s_pixelVariantTable) entry = -1;
  int32_t count = 0;
  for (uint32_t fog : {0x00u, 0x04u})
    for (uint32_t animated : {0x00u, 0x01u})
      for (uint32_t normal : {0x00u, 0x02u}) {
        if (!normal) {
          s_pixelVariantTable[fog | animated] = count++;
          continue;
        }
        // Point lights only with normal mapping, as a thermometer code.
        for (uint32_t lights : {0x00u, 0x08u, 0x18u, 0x38u}) s_pixelVariantTable[fog | animated | normal | lights] = count++;
      }
}

bool CGcxGeneratedPixelShader::IsMaskSupported(uint32_t mask) {
  if (mask >= kMaskCount) return false;
  if (s_pixelVariantTable[0] == -2) BuildVariantTable();
  return s_pixelVariantTable[mask] != -1;
}

void CGcxGeneratedPixelShader::DescribeVariant(uint32_t mask, std::string& text) {
  DescribeShaderMask(kFeatureNames, mask, text);
}

const int32_t* CGcxGeneratedPixelShader::GetVariantTable() { return s_pixelVariantTable; }

uint16_t CGcxGeneratedPixelShader::ModelForFlags(uint32_t flags) {
  if (flags & 0x40) return kGcxShaderModel30;
  if (flags & (0x20 | 0x400)) return kGcxShaderModel20;
  return kGcxShaderModel11;
}

CGcxGeneratedPixelShader::CGcxGeneratedPixelShader(uint32_t descriptorCount, uint32_t allFeatures,
                                                   CGcxManager& manager)
    : CGcxGeneratedShader(kSlotCount, descriptorCount, allFeatures),
      m_manager(manager),
      m_model(ModelForFlags(manager.GetFlags())) {
  if (s_pixelVariantTable[0] == -2) BuildVariantTable();
}

CGcxGeneratedPixelShader::~CGcxGeneratedPixelShader() {
  for (uint32_t i = 0; i < GetSlotCount(); ++i)
    if (GetSlot(i).handle != -1) m_manager.ReleasePixelShader(GetSlot(i).handle);
}

int32_t CGcxGeneratedPixelShader::GetVariantIndex(uint32_t mask) {
  if (mask >= kMaskCount) return -1;
  if (s_pixelVariantTable[0] == -2) BuildVariantTable();
  return s_pixelVariantTable[mask];
}

int32_t CGcxGeneratedPixelShader::CreateProgram(const GcxShaderVariant& variant, const char* text, int32_t length) {
  const uint32_t flags = m_manager.GetFlags();
  const uint16_t model = static_cast<uint16_t>(variant.model);
  std::string converted;
  switch (model) {
    case kGcxShaderModel11:
      if (flags & 0x100) {
        if (!ConvertToArbFragmentProgram(text, converted)) return -1;
        return m_manager.CreatePixelShader(model, converted.c_str(), static_cast<int32_t>(converted.size() + 1));
      }
      return m_manager.CreatePixelShader(model, text, length);
    case kGcxShaderModel20:
    case kGcxShaderModel30:
      if (flags & 0x400) {
        if (!ConvertToGlsl(text, 0, variant.constants, variant.constantCount, converted)) return -1;
        return m_manager.CreatePixelShader(model, converted.c_str(), static_cast<int32_t>(converted.size() + 1));
      }
      return m_manager.CreatePixelShader(model, text, length);
    default:
      return -1;
  }
}

int32_t CGcxGeneratedPixelShader::GetShader(uint32_t mask) {
  uint32_t count = 0;
  const GcxShaderConstant* constants = nullptr;
  return LoadVariant(m_model, mask, count, constants);
}

int32_t CGcxGeneratedPixelShader::GetShaderWithConstants(uint32_t mask, uint32_t& constantCount,
                                                         const GcxShaderConstant*& constants) {
  return LoadVariant(m_model, mask, constantCount, constants);
}

}  // namespace glowcraft
