// The display core's own material kinds: lit textured, lit single colour, unlit mono colour, unlit vertex
// colour, unlit textured, depth only and heat haze. Meshes name the first six by type code; the others
// are built in code. Each draws through its family's handler, which owns its pair of generated shaders.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"

class CBaseStreamIn;
class CDspTexture;

class CDspStdMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x7364;
  explicit CDspStdMaterial(CBaseStreamIn& stream);
  ~CDspStdMaterial() override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTexture(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  bool HasNoShadow() const { return m_noShadow; }
  bool IsTextureTransparent() const { return m_transparent; }
  const float* GetDiffuseColor() const { return m_diffuse; }
  const float* GetSpecularColor() const { return m_specular; }

 private:
  CDspTexture* m_texture = nullptr;
  float m_diffuse[3] = {1, 1, 1};
  float m_specular[3] = {1, 1, 1};
  bool m_noShadow = false;
  bool m_textureShared = false;
  bool m_transparent = false;
};

class CDspSingleColorMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F0;
  explicit CDspSingleColorMaterial(CBaseStreamIn& stream);
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;
  const float* GetDiffuseColor() const { return m_diffuse; }
  float GetAlpha() const { return m_alpha; }

 private:
  int m_depthMode = 2;
  float m_diffuse[3] = {1, 0, 1};
  float m_specular[3] = {1, 0, 1};
  // Opaque unless the stream says otherwise.
  float m_alpha = 1.0f;
};

class CDspMonoColorMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F1;
  explicit CDspMonoColorMaterial(CBaseStreamIn& stream);
  // Built in code: depth mode 8, blend mode 3 below alpha 1.
  CDspMonoColorMaterial(const float color[3], float alpha);
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  void SetAlpha(float alpha);
  void SetColor(const float color[3]);
  void SetDepthMode(int mode) { m_depthMode = mode; }
  float GetAlpha() const { return m_alpha; }

 private:
  int m_depthMode = 2;
  float m_color[3] = {1, 0, 1};
  float m_alpha = 1.0f;
};

class CDspVertexColorMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F2;
  explicit CDspVertexColorMaterial(CBaseStreamIn& stream);
  // Built in code with a blend mode of the render-state cache.
  explicit CDspVertexColorMaterial(int blendSetting = 0);
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;
  // Depth and cull modes of the render-state cache the next Apply sets as well; -1 leaves the one in force.
  void SetDepthMode(int mode) { m_depthMode = mode; }
  void SetCullMode(int mode) { m_cullMode = mode; }

 private:
  int m_blendSetting = 0;
  int m_depthMode = -1;
  int m_cullMode = -1;
};

class CDspTexturedMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F3;
  explicit CDspTexturedMaterial(CBaseStreamIn& stream);
  // Built in code: the texture stays the creator's.
  CDspTexturedMaterial(CDspTexture* texture, int depthMode, int blendSetting = 0);
  ~CDspTexturedMaterial() override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTexture(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;
  void SetTexture(CDspTexture* texture) { m_texture = texture; }

 private:
  int m_depthMode = 2;
  int m_blendSetting = 0;
  CDspTexture* m_texture = nullptr;
  bool m_noShadow = false;
  bool m_ownsTexture = false;
};

class CDspDepthOnlyMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F5;
  CDspDepthOnlyMaterial(int depthMode, float depthBias, int cullMode, uint32_t blendMode = 0);
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;

 private:
  int m_depthMode;
  float m_depthBias;
  int m_cullMode;
  uint32_t m_savedColorWriteMask = 0xF;
  float m_savedDepthBias = 0.0f;
  float m_savedSlopeBias = 0.0f;
};

class CDspHeatHazeMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6868;
  explicit CDspHeatHazeMaterial(CBaseStreamIn& stream);
  ~CDspHeatHazeMaterial() override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTexture(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

 private:
  CDspTexture* m_texture = nullptr;
  float m_scaling[2] = {1, 1};
  float m_scrolling[2] = {1, 1};
};

// The families' handlers: each owns its vertex and pixel shader; Current() is the family's handler or
// null before the first Apply (and after the display released it).
class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

#define DSP_STANDARD_HANDLER(Name)           \
  class Name : public CDspMaterialHandler {  \
   public:                                   \
    Name();                                  \
    ~Name() override;                        \
    static Name* Current();                  \
    static Name* Acquire();                  \
    CDspGeneratedVertexShader* vertexShader; \
    CDspGeneratedPixelShader* pixelShader;   \
  };

#include "engine/display/CDspMaterialHandler.h"

DSP_STANDARD_HANDLER(CDspStdMaterialHandler)
DSP_STANDARD_HANDLER(CDspSingleColorMaterialHandler)
DSP_STANDARD_HANDLER(CDspMonoColorMaterialHandler)
DSP_STANDARD_HANDLER(CDspVertexColorMaterialHandler)
DSP_STANDARD_HANDLER(CDspTexturedMaterialHandler)
DSP_STANDARD_HANDLER(CDspDepthOnlyMaterialHandler)
DSP_STANDARD_HANDLER(CDspHeatHazeMaterialHandler)
#undef DSP_STANDARD_HANDLER
