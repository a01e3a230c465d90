// A full-screen pass that reads the picture drawn so far and draws over it; the element of a post-effect
// sequence. Kinds derive from it; a view runs the effects its owner collects (CDspPostRender).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/CDspVertices.h"

class CBaseStreamIn;
class CBaseStreamOut;
class CDspTexture;

// What the slide show and events kinds list of their timeline.
struct TimelineItem {
  float start = 0.0f;     // seconds
  float duration = 0.0f;  // seconds
  std::string label;
};

// What an event hands its listener besides its kind; the meaning belongs to the listener of the kind.
struct PostEffectEventData {
  uint32_t values[4] = {};
  uint32_t moreValues[2] = {};
  std::string strings[2];
};

// Told of the events an effect passes while it is updated.
class PostEffectEventListener {
 public:
  virtual ~PostEffectEventListener() = default;
  virtual void OnPostEffectEvent(uint32_t kind, const PostEffectEventData& data) = 0;
};

// Four-character kind codes, most significant byte first.
namespace DspPostEffectCode {
constexpr uint32_t kOverlay = 0x6F766C79;      // 'ovly'
constexpr uint32_t kGlow = 0x676C6F77;         // 'glow'
constexpr uint32_t kBlur = 0x626C7572;         // 'blur'
constexpr uint32_t kColorMatrix = 0x636F6D78;  // 'comx'
constexpr uint32_t kGammaRamp = 0x67617261;    // 'gara'
constexpr uint32_t kSlideShow = 0x736C7368;    // 'slsh'
constexpr uint32_t kEvents = 0x65766E74;       // 'evnt'
}  // namespace DspPostEffectCode

class CDspPostEffect {
 public:
  // Creation flag bit of kinds that own a full-screen quad.
  static constexpr uint32_t kOwnsQuad = 2;
  // The quad: six vertices of position and one coordinate pair, two triangles over clip space.
  static constexpr uint32_t kQuadFormat = 0x20001;
  static constexpr uint32_t kQuadVertices = 6;
  static const float kQuadCorners[kQuadVertices][5];

  virtual ~CDspPostEffect();
  CDspPostEffect(const CDspPostEffect&) = delete;
  CDspPostEffect& operator=(const CDspPostEffect&) = delete;
  // texelWidth, texelHeight: 1 / the source's width and height.
  virtual void Render(CDspTexture* source, float texelWidth, float texelHeight) = 0;
  virtual void Prepare(CDspTexture*, float, float) {}
  virtual uint32_t GetTypeCode() const = 0;
  virtual void Write(CBaseStreamOut& out) = 0;
  virtual void ListTimelineItems(std::vector<TimelineItem>*) {}
  virtual void Update(float, PostEffectEventListener*) {}

  // Draws the quad's two triangles; bind sets its declaration and stream first. Nothing without a quad.
  void DrawQuad(bool bind);

  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }
  float GetLocalTime() const { return m_localTime; }
  void SetLocalTime(float seconds) { m_localTime = seconds; }
  float GetLastDelta() const { return m_lastDelta; }
  // What the sequence does before it updates the effect: the frame time and the local clock.
  void Advance(float seconds) {
    m_lastDelta = seconds;
    m_localTime += seconds;
  }
  uint32_t GetCreationFlags() const { return m_creationFlags; }
  const CDspUVVertices* GetQuad() const { return m_quad; }
  int GetDeclaration() const { return m_declaration; }

 protected:
  explicit CDspPostEffect(uint32_t creationFlags);

  CDspUVVertices* m_quad = nullptr;
  int m_declaration = -1;
  float m_lastDelta = 0.0f;
  float m_localTime = 0.0f;
  uint32_t m_creationFlags;
  float m_weight = 1.0f;
};
