// The library's manager: what every effect shares (the game's layer, the normalised flag word, the shared
// particle buffers and their random records, the texture cache, counted shaders, the frame's camera, the
// distance fades and the fog).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatMatrix44.h"
#include "glowcraft/math/CMatRandom.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"

namespace glowcraft {

// One random record of the shared buffers: a packed colour (alpha in the top byte, then red, green, blue),
// an offset in [-0.5, 0.5)^3, a weight in [0, 1) and a unit direction.
struct GcxRandomEntry {
  uint32_t color;
  CMatVector3 offset;
  float weight;
  CMatVector3 direction;
};

// A cached texture: how many holders it has and the layer's handle (-1 when the load failed).
struct GcxTextureRef {
  int32_t references;
  int32_t handle;
};

class CGcxManager : public GcxManager {
 public:
  static constexpr int kRandomEntries = 2000;
  static constexpr int kFileBufferSize = 0x40000;
  static constexpr int kParticleVertices = 8000;
  static constexpr int kRampVertices = 2000;
  static constexpr int kIndexCount = 12000;
  // Flag bits the manager itself reads.
  static constexpr uint32_t kFlagCompactVertices = 0x1;
  static constexpr uint32_t kFlagConvertAxes = 0x100000;
  // Model 2.0 and 3.0 programs converted to GLSL: refused by GcxManager::Create.
  static constexpr uint32_t kFlagGlslPrograms = 0x400;

  // Runs the whole construction: nothing else is needed before the manager is used.
  CGcxManager(GcxSystemLayer& layer, uint32_t flags, float scale);
  ~CGcxManager() override;

  void Release() override;
  GcxEffectTemplate* CreateEffectTemplate(const char* name, GcxEffectTemplateResponder* responder) override;
  void SetCamera(const float translation[3], const float rotation[9], const float projection[16]) override;
  void SetFadeDistances(float start, float end, float intensity) override;
  void SetNearFadeDistances(float start, float end) override;
  void SetFog(float start, float end, float red, float green, float blue) override;
  void GetStatistics(GcxStatistics* out) override;
  // A template for any name; a missing file gives one without elements.
  virtual GcxEffectTemplate* CreateEffectTemplateFromString(const std::string& name,
                                                            GcxEffectTemplateResponder* responder);

  // Counted before the layer is called, so a refused shader (-1) is counted too.
  int32_t CreateVertexShader(uint16_t model, const char* text, int32_t length);
  void ReleaseVertexShader(int32_t handle);
  int32_t CreatePixelShader(uint16_t model, const char* text, int32_t length);
  void ReleasePixelShader(int32_t handle);

  // One load per lower-cased name; a failed load is cached as -1 and never retried.
  int32_t AcquireTexture(const char* name, int32_t mode);
  // -1 and handles the cache does not hold are ignored.
  void ReleaseTexture(int32_t handle);

  // With flag 0x100000, Y and Z exchange (angles also change sign); the vector forms always scale by factor.
  void ConvertVector(CMatVector3& v, float factor) const;
  void ConvertVector4(CMatVector4& v, float factor) const;
  void SwapIfConverted(float& a, float& b) const;
  void ConvertAngles(CMatVector3& angles) const;

  // The lower-cased cache key of a texture name.
  static std::string TextureKey(const char* name);

  uint32_t GetFlags() const { return m_flags; }
  float GetScale() const { return m_scale; }
  GcxSystemLayer& GetLayer() const { return m_layer; }
  unsigned char* GetFileBuffer() const { return m_fileBuffer.get(); }
  const int32_t* GetSharedVertexBuffers() const { return m_sharedVertexBuffers; }
  const int32_t* GetSharedIndexBuffers() const { return m_sharedIndexBuffers; }
  const int32_t* GetStrides() const { return m_strides; }
  const GcxRandomEntry* GetRandomTable() const { return m_randomTable; }
  CMatRandom& GetRandom() { return m_random; }
  const CMatMatrix34& GetCamera() const { return m_camera; }
  const CMatVector3& GetEyePosition() const { return m_eyePosition; }
  const CMatMatrix44& GetProjection() const { return m_projection; }
  const CMatVector4& GetFogFactors() const { return m_fogFactors; }
  const CMatVector4& GetFogColor() const { return m_fogColor; }
  const CMatVector4& GetNearFade() const { return m_nearFade; }
  float GetFadeStart() const { return m_fadeStart; }
  float GetFadeEnd() const { return m_fadeEnd; }
  float GetFadeInvRange() const { return m_fadeInvRange; }
  float GetFadeIntensity() const { return m_fadeIntensity; }
  float GetFogStart() const { return m_fogStart; }
  float GetFogEnd() const { return m_fogEnd; }
  const std::map<std::string, GcxTextureRef>& GetTextureCache() const { return m_textureCache; }

  // The flag word as the manager keeps it.
  static uint32_t NormaliseFlags(uint32_t flags);

 protected:
  // For tests of the kinds that read flag words the game never passes.
  void OverrideFlags(uint32_t flags) { m_flags = flags; }

 private:
  void FillRandomTable();
  void CreateSharedVertexBuffers();
  void CreateSharedIndexBuffers();

  GcxStatistics m_statistics;
  uint32_t m_flags;
  float m_scale;
  float m_fadeStart = 200.0f;
  float m_fadeEnd = 1000.0f;
  float m_fadeInvRange = 1.0f / 800.0f;
  float m_fogStart = 250.0f;
  float m_fogEnd = 1000.0f;
  CMatVector4 m_fogFactors{0, 0, 0, 0};
  CMatVector4 m_fogColor{0, 0, 0, 0};
  CMatVector4 m_nearFade{1000.0f, 1000.0f, 0, 0};
  float m_fadeIntensity = 1.0f;
  GcxSystemLayer& m_layer;
  CMatMatrix34 m_camera = CMatMatrix34::Identity;
  CMatVector3 m_eyePosition = CMatVector3::Zero;
  CMatMatrix44 m_projection = CMatMatrix44::Identity;
  CMatRandom m_random;
  int32_t m_strides[4] = {16, 16, 12, 4};
  GcxRandomEntry m_randomTable[kRandomEntries];
  int32_t m_sharedVertexBuffers[4] = {-1, -1, -1, -1};
  int32_t m_sharedIndexBuffers[2] = {-1, -1};
  std::unique_ptr<unsigned char[]> m_fileBuffer;
  std::map<std::string, GcxTextureRef> m_textureCache;
};

}  // namespace glowcraft
