// A mesh drawn as a ghost: unlit, usually blended, made of two screen-based scrolling layers (LayerB
// optional), a depth gradient and a velvet rim gradient, each with its colour and strength. Mesh files
// name it; the game presentation also builds ghosts in code and sets the public fields.
#pragma once

#include <cstdint>
#include <string>

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlGhostly : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6768;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  // Blend kinds: 0 "Add", 1 "Subtract", 2 "Blend", 3 "Solid", 4 a further additive kind.
  static constexpr uint32_t kSolid = 3;

  explicit CMtlGhostly(CBaseStreamIn& stream);
  // Textures by name (LayerB only when named); the caller sets the fields it needs.
  CMtlGhostly(const std::string& layerA, const std::string& depthGradient, const std::string& velvetGradient,
              const std::string& layerB);
  ~CMtlGhostly() override;

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeGhostly(CDspMaterialDescription& description);
  CDspTexture* GetLayerB() const { return layerBTexture; }

  float depthColor[4] = {1, 1, 1, 1};
  float layerColor[4] = {1, 1, 1, 1};
  float velvetColor[4] = {1, 1, 1, 1};
  CDspTexture* depthGradient = nullptr;
  CDspTexture* layerATexture = nullptr;
  CDspTexture* layerBTexture = nullptr;
  CDspTexture* velvetGradient = nullptr;
  uint32_t blendKind = 0;
  // (depth factor, 1, scale LayerA to screen, scale LayerB to screen)
  float depth[4] = {1, 1, 1, 1};
  float layerATransform[4] = {1, 1, 0, 0};
  float layerBTransform[4] = {1, 1, 0, 0};
  float layerAVelocity[2] = {0.2f, 0.42f};
  float layerBVelocity[2] = {-0.171f, -0.342f};
  float wave[4] = {3.7f, 0.37f, 5.1f, 0.51f};
  float tint[4] = {1, 1, 1, 1};
};

class CMtlGhostlyHandler : public CDspMaterialHandler {
 public:
  CMtlGhostlyHandler();
  ~CMtlGhostlyHandler() override;
  static CMtlGhostlyHandler* Current();
  static CMtlGhostlyHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
