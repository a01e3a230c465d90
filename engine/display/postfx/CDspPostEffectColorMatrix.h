// Contrast, brightness and saturation over the picture, optionally modulated by three tiled, scrolling
// textures, faded in by the effect's weight.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/postfx/CDspPostEffect.h"

class CDspStdTexture;

class CDspPostEffectColorMatrix : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 2;

  explicit CDspPostEffectColorMatrix(CBaseStreamIn& in);
  ~CDspPostEffectColorMatrix() override;

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kColorMatrix; }
  void Render(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Write(CBaseStreamOut& out) override;

  // Texture i's (tiling u, tiling v, scroll u, scroll v) at the effect's local time.
  void GetTextureTransform(int i, float out[4]) const;
  // What the untextured pass makes of one colour (r, g, b, a) at the effect's weight.
  void Apply(const float source[4], float out[4]) const;

  bool HasTextures() const { return m_texturesOn; }
  const std::string& GetTextureName(int i) const { return m_textureNames[i]; }

 private:
  float m_desaturation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_contrast[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::unique_ptr<CDspStdTexture> m_textures[3];
  std::string m_textureNames[3] = {"black.dds", "black.dds", "black.dds"};
  float m_transforms[3][4] = {{4.0f, 4.0f, 1.0f, 0.0f}, {4.0f, 4.0f, 1.0f, 0.0f}, {4.0f, 4.0f, 1.0f, 0.0f}};
  bool m_wrap[3] = {true, true, true};
  bool m_texturesOn = false;
};
