// One running effect of a template: its elements, clocks, transform, box, depth order and light inputs,
// and its state as a byte blob.
#pragma once

#include <cstdint>
#include <vector>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatVector3.h"
#include "glowcraft/math/CMatVector4.h"

namespace glowcraft {

class CGcxEffectElement;
class CGcxEffectTemplate;

class CGcxEffect : public GcxEffect {
 public:
  static constexpr uint32_t kFlagLit = 0x1;
  static constexpr uint32_t kFlagLoop = 0x2;
  static constexpr uint32_t kFlagPlaying = 0x4;
  static constexpr uint16_t kStateVersion = 1;
  static constexpr int kPointLights = 3;

  CGcxEffect(CGcxEffectTemplate* effectTemplate, GcxEffectResponder* responder);
  ~CGcxEffect() override;
  CGcxEffect(const CGcxEffect&) = delete;
  CGcxEffect& operator=(const CGcxEffect&) = delete;

  void Release() override;
  void Start(bool loop, float startTime) override;
  void Stop(float fadeSeconds) override;
  bool IsPlaying(bool includeFadeOut) override;
  void Update(float seconds) override;
  float GetSortDepth() override { return m_sortDepth; }
  int32_t GetElementCount() override;
  void SetTransform(const float position[3], const float rotation[9]) override;
  void SetPosition(const float position[3]) override;
  const float* GetPosition() override { return &m_transform.t.x; }
  void SetRotation(const float rotation[9]) override;
  const float* GetRotation() override { return &m_transform.r.m[0][0]; }
  const float* GetBoundingBox() override { return &m_box.min.x; }
  bool IsLit() override { return (m_flags & kFlagLit) != 0; }
  void SetAmbientLight(const float color[3]) override;
  void SetDirectionalLight(const float color[3], const float direction[3]) override;
  int32_t GetPointLightCount() override { return kPointLights; }
  void SetPointLight(uint32_t index, const float color[3], const float position[3], float radius) override;
  void SetColorModulation(const float scale[4], const float offset[4]) override;
  bool SaveState(void* buffer, uint32_t capacity, uint32_t* size) override;
  // A blob of another version changes nothing; counts are checked against what the blob holds.
  void LoadState(const void* data, uint32_t size) override;
  bool IsLooping() override { return (m_flags & kFlagLoop) != 0; }
  // No element kind uses these.
  void SetVelocity(const float[3]) override {}
  void SetEmissionVolume(const float[3], const float[3]) override {}

  // Ambient, directional colour and the direction turned into the view, each with w 0.
  void GetLightConstants(CMatVector4 out[3]) const;
  // Per point light: the position in the view with 1 / radius squared, then the colour with 1.
  void GetPointLightConstants(CMatVector4 out[6]) const;
  // Carries every element to the effect's transform, then gathers their boxes.
  void UpdateBounds();

  CGcxEffectTemplate* GetTemplate() const { return m_template; }
  GcxEffectResponder* GetResponder() const { return m_responder; }
  const std::vector<CGcxEffectElement*>& GetElements() const { return m_elements; }
  const CMatMatrix34& GetTransform() const { return m_transform; }
  const CMatBox& GetBox() const { return m_box; }
  float GetTime() const { return m_time; }
  float GetTotalTime() const { return m_totalTime; }
  float GetFadeRemaining() const { return m_fadeRemaining; }
  uint32_t GetFlags() const { return m_flags; }

 private:
  // The box around the elements' world boxes (a tiny box at the position without elements).
  void CombineElementBoxes();
  struct PointLight {
    CMatVector3 position{0, 0, 0};
    CMatVector3 color{0, 0, 0};
  };

  CGcxEffectTemplate* m_template;
  CMatMatrix34 m_transform = CMatMatrix34::Identity;
  CMatBox m_box;
  std::vector<CGcxEffectElement*> m_elements;
  float m_duration;
  float m_time = 0.0f;
  float m_totalTime = 0.0f;
  float m_sortDepth = 0.0f;
  float m_fadeRemaining = 0.0f;
  float m_fadeTime = 0.0f;
  CMatVector3 m_ambientLight{0, 0, 0};
  CMatVector3 m_directionalColor{0, 0, 0};
  CMatVector3 m_directionalDirection{0, 0, 0};
  PointLight m_pointLights[kPointLights];
  float m_pointLightInvRadiusSq[kPointLights] = {1, 1, 1};
  uint32_t m_flags = 0;
  GcxEffectResponder* m_responder;
};

}  // namespace glowcraft
