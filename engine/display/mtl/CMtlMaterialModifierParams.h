// The settings a material modifier overrides: which groups (flags) and their values.
#pragma once

#include <cstdint>

struct CMtlMaterialModifierParams {
  static constexpr uint32_t kDepthMode = 0x01;
  static constexpr uint32_t kColorWriteMask = 0x02;
  static constexpr uint32_t kRenderList = 0x04;
  static constexpr uint32_t kBlendAndAlphaTest = 0x08;
  static constexpr uint32_t kBlendFactor = 0x10;
  static constexpr uint32_t kCullMode = 0x20;
  static constexpr uint32_t kDepthBias = 0x40;

  uint32_t flags = 0;
  // With kRenderList: the larger of the list blend mode and the wrapped material's.
  bool raiseOnly = false;
  uint32_t depthMode = 3;
  uint32_t colorWriteMask = 14;
  uint32_t listBlendMode = 0;
  uint32_t blendMode = 0;
  uint32_t alphaTest = 0;
  float alphaReference = 0.5f;
  float blendFactor = 1.0f;
  uint32_t cullMode = 2;
  // Added to the biases in force.
  float depthBias = 0.0f;
  float slopeDepthBias = 0.0f;

  bool operator==(const CMtlMaterialModifierParams&) const = default;
};
