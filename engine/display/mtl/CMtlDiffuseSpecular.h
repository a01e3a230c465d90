// A lit material for the packed 32-byte vertices: a diffuse map with an optional overlay over it, a
// specular map, an optional environment reflection and an optional two-sided mode.
#pragma once

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMaterialBase.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

// Owns its three textures and deletes them in the destructor. Shaders are not held here: Apply
// fetches them from the family's shared handler.
class CMtlDiffuseSpecular : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x6461;
  // Parameter flags.
  static constexpr uint32_t kTwoSided = 1;
  // Read once, in the constructor; afterwards a non-null m_overlay is what tells Apply to use the
  // overlay.
  static constexpr uint32_t kUseOverlay = 2;
  static constexpr uint32_t kReflection = 4;

  explicit CMtlDiffuseSpecular(CBaseStreamIn& stream);
  ~CMtlDiffuseSpecular() override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeFamily(CDspMaterialDescription& description);
  // The caller receives a new material and has to delete it.
  static CDspMaterial* CreateFromStream(CBaseStreamIn& stream) { return new CMtlDiffuseSpecular(stream); }

  // The texture getters lend pointers that are valid only as long as the material lives.
  CDspTexture* GetDiffuse() const { return m_diffuse; }
  // Null when the stream's flags lack kUseOverlay.
  CDspTexture* GetOverlay() const { return m_overlay; }
  CDspTexture* GetSpecularMap() const { return m_specularMap; }
  const float* GetSpecularColor() const { return m_specularColor; }
  float GetReflectionStrength() const { return m_reflectionStrength; }

 private:
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_overlay = nullptr;
  CDspTexture* m_specularMap = nullptr;
  float m_specularColor[3] = {1.0f, 0.0f, 1.0f};
  float m_reflectionStrength = 0.0f;
  // A copy of the parameter flags taken at construction, so that Apply can test them on each draw.
  uint32_t m_flags = 0;
};

// Holds the shaders for all materials of this family and deletes them when it goes.
class CMtlDiffuseSpecularHandler : public CDspMaterialHandler {
 public:
  CMtlDiffuseSpecularHandler();
  ~CMtlDiffuseSpecularHandler() override;
  static CMtlDiffuseSpecularHandler* Current();
  static CMtlDiffuseSpecularHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  // The pixel shaders cover the combinations of overlay and reflection, this one having neither.
  CDspGeneratedPixelShader* plain;
  CDspGeneratedPixelShader* overlay;
  CDspGeneratedPixelShader* reflection;
  CDspGeneratedPixelShader* reflectionOverlay;
};
