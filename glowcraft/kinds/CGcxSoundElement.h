// A running sound element: it starts an entry at its first update and again one update after each wrap of
// its cycle, whose length is the last entry's duration, and tells the game's player where the effect is.
#pragma once

#include <cstdint>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElement.h"

namespace glowcraft {

class CGcxSoundTemplate;

class CGcxSoundElement : public CGcxEffectElement, public GcxEffectSoundElement {
 public:
  CGcxSoundElement(CGcxEffect* effect, CGcxSoundTemplate* soundTemplate);

  void UpdateBounds() override;
  void Start() override;
  void Stop() override;
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void OnTransformChanged() override;

  GcxEffectSoundElementTemplate* GetTemplate() override;
  // Calls nothing on the new responder.
  void SetResponder(GcxEffectSoundElementResponder* responder) override { m_responder = responder; }

  GcxEffectSoundElementResponder* GetResponder() const { return m_responder; }
  uint32_t GetSequence() const { return m_sequence; }
  bool IsPlayingFlagSet() const { return m_playing; }

 private:
  GcxEffectSoundElementResponder* m_responder = nullptr;
  CGcxSoundTemplate* m_soundTemplate;
  uint32_t m_sequence = 0;
  float m_lastFraction = 0.0f;
  bool m_playing = false;
};

}  // namespace glowcraft
