// An element kind for tests and fuzzing while the real kinds are elsewhere: its record is an int16 version,
// the common block, then its duration and, from version 2, how far its elements' boxes drift each step. It
// announces itself, and reports its elements, as a point light, and keeps the scale it was read with. Its
// elements count their starts and stops, hold a box of a settable half size about their position (which they
// can move on a step) and save that size as state.
#pragma once

#include <string>

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElement.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"

namespace glowcraft {

class CBaseStreamIn;

class CGcxTestElementKind : public CGcxEffectElementTemplate, public GcxEffectLightElementTemplate {
 public:
  CGcxTestElementKind(uint32_t code, CGcxEffectTemplate* owner, const std::string& name, CBaseStreamIn& in,
                      float scale);
  int32_t Announce(GcxEffectTemplateResponder& responder) override;
  CGcxEffectElement* CreateElement(CGcxEffect* effect) override;
  // The reading constructor the effect template's kind table takes, for the code "ptem".
  static CGcxEffectElementTemplate* Read(CGcxEffectTemplate* owner, const std::string& name,
                                         CBaseStreamIn& in, float scale);
  // The same kind under a code of its own, "tstk", as the test build of the library registers it.
  static constexpr uint32_t kTestCode = 0x7473746B;
  static CGcxEffectElementTemplate* ReadTestCode(CGcxEffectTemplate* owner, const std::string& name,
                                                 CBaseStreamIn& in, float scale);

  float readScale;
  float drift = 0.0f;
};

class CGcxTestElement : public CGcxEffectElement, public GcxEffectLightElement {
 public:
  CGcxTestElement(CGcxEffect* effect, CGcxEffectElementTemplate* elementTemplate)
      : CGcxEffectElement(effect, elementTemplate) {}
  void UpdateBounds() override;
  void Start() override { ++starts; }
  void Stop() override { ++stops; }
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SaveState(CBaseStreamOut& out) override;
  void LoadState(CBaseStreamIn& in) override;
  // A box in world coordinates moves with the element, as the kinds' boxes do.
  void OnTransformChanged() override { UpdateBounds(); }
  const float* GetColor() override { return color; }
  float GetRadius() override { return halfSize; }

  // The element's box is its own (template flag 0x10 carries it by the transform) or in the world.
  float halfSize = 1.0f;
  float drift = 0.0f;  // added to the box's x on every visible step, as a kind whose points move
  float offsetX = 0.0f;
  float lastFraction = -1.0f;
  float lastFade = -1.0f;
  int starts = 0;
  int stops = 0;
  float color[3] = {1, 1, 1};
};

}  // namespace glowcraft
