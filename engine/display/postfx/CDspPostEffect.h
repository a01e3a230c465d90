// A full-screen pass that reads the picture drawn so far and draws over it; the element of a post-effect
// sequence. Kinds derive from it; a view runs the effects its owner collects (CDspPostRender).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/CDspVertices.h"

class CBaseStreamOut;
class CDspTexture;

// What the slide show and events kinds list of their timeline.
struct TimelineItem {
  float start = 0.0f;     // seconds
  float duration = 0.0f;  // seconds
  std::string label;
};

// Told of the events an effect passes while it is updated.
class CDspPostEffectEventListener {
 public:
  virtual ~CDspPostEffectEventListener() = default;
};

class CDspPostEffect {
 public:
  // Creation flag bit of kinds that own a full-screen quad.
  static constexpr uint32_t kOwnsQuad = 2;

  virtual ~CDspPostEffect() { delete m_quad; }
  // texelWidth, texelHeight: 1 / the source's width and height.
  virtual void Render(CDspTexture* source, float texelWidth, float texelHeight) = 0;
  virtual void Prepare(CDspTexture*, float, float) {}
  virtual uint32_t GetTypeCode() const = 0;
  virtual void Write(CBaseStreamOut& out) = 0;
  virtual void ListTimelineItems(std::vector<TimelineItem>*) {}
  virtual void Update(float, CDspPostEffectEventListener*) {}

  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }
  float GetLocalTime() const { return m_localTime; }
  uint32_t GetCreationFlags() const { return m_creationFlags; }

 protected:
  explicit CDspPostEffect(uint32_t creationFlags) : m_creationFlags(creationFlags) {}

  CDspUVVertices* m_quad = nullptr;
  int m_declaration = -1;
  float m_lastDelta = 0.0f;
  float m_localTime = 0.0f;
  uint32_t m_creationFlags;
  float m_weight = 1.0f;
};
