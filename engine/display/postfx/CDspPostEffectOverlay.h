// Many small textured layers scattered over the finished picture, generated once from a seeded random
// record; each lives, fades, slides and stretches on its own clock and shows one cell of an atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/postfx/CDspPostEffect.h"

class CDspStdTexture;

struct OverlayGenerator {
  float position[2] = {0.5f, 0.5f};  // screen texture coordinates, y down
  float positionJitter = 0.5f;
  int32_t count = 100;
  int32_t extraCount = 0;
  float life = 10.0f;
  float lifeJitter = 10.0f;
  float fade = 5.0f;
  float fadeJitter = 5.0f;
  float size[2] = {0.05f, 0.05f};
  float sizeJitter = 2.0f;
  float rotation = 0.0f;
  float rotationJitter = 0.0f;
  float growthPeriod[2] = {0.0f, 0.0f};
  float growthJitter[2] = {0.0f, 0.0f};
  float slidePeriod = 0.0f;
  float slidePeriodJitter = 0.0f;
  float direction = 3.1415927f;  // 0 slides up the screen, pi down
  float directionJitter = 0.0f;
};

struct OverlayLayer {
  float position[2] = {0.5f, 0.5f};
  float size[2] = {0.05f, 0.05f};
  float rotation = 0.0f;
  float cell[4] = {1.0f, 1.0f, 0.0f, 0.0f};  // width, height, u offset, v offset
  float life = 10.0f;
  float fade = 5.0f;
  float growthPeriod[2] = {0.0f, 0.0f};
  float direction = 3.1415927f;
  float slidePeriod = 0.0f;
  float drawnExtent[4] = {0.05f, 0.05f, 0.5f, 0.5f};  // size x, y, position x, y
  float rotationMatrix[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
  float age = 0.0f;
  float alpha = 1.0f;
  float stretch[2] = {1.0f, 1.0f};
};

class CDspPostEffectOverlay : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 2;
  static constexpr uint32_t kGeneratorVersion = 1;
  // No file may ask for more layers than this, in one overlay or in all of its overlays together.
  static constexpr int32_t kMaxLayers = 10000;

  // Reads the block, loads the textures and generates the layers, at most maxLayers of them.
  explicit CDspPostEffectOverlay(CBaseStreamIn& in, int32_t maxLayers = kMaxLayers);
  ~CDspPostEffectOverlay() override;

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kOverlay; }
  void Update(float seconds, PostEffectEventListener* listener) override;
  void Prepare(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Render(CDspTexture* source, float texelWidth, float texelHeight) override;
  void Write(CBaseStreamOut& out) override;

  // The layer count a record asks for, given the unsigned word drawn for the extra layers.
  static int32_t LayerCount(const OverlayGenerator& generator, uint32_t extraWord,
                            int32_t maxLayers = kMaxLayers);
  // Halves round up: the truncated value plus 1 when the dropped fraction is 0.5 or more.
  static int32_t RoundCell(float value);

  const std::vector<OverlayLayer>& GetLayers() const { return m_layers; }
  std::vector<OverlayLayer>& GetLayers() { return m_layers; }
  const OverlayGenerator& GetGenerator() const { return m_generator; }
  bool HasRefraction() const { return m_refraction; }
  const CDspStdTexture* GetColorTexture() const { return m_textures[0].get(); }
  const CDspStdTexture* GetNormalTexture() const { return m_textures[1].get(); }

 private:
  void Generate(int32_t maxLayers);

  std::vector<OverlayLayer> m_layers;
  float m_distortion = 0.0f;
  bool m_refraction = false;
  float m_grid[2] = {1.0f, 1.0f};
  std::unique_ptr<CDspStdTexture> m_textures[2];  // colour, normal
  std::string m_textureNames[2];
  OverlayGenerator m_generator;
};
