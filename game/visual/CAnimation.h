// The instance of an animation template: one playback, with a clip of a named part picked at random.
#pragma once

#include <string>

#include "engine/scene/CAniPlayback.h"
#include "game/visual/CTemplateInstance.h"

class CAniAnimation;

namespace Visual {

class CAnimationTemplate;

class CAnimation : public CTemplateInstance {
 public:
  explicit CAnimation(CAnimationTemplate* animationTemplate);

  void SetPartVisible(const std::string& /*part*/, bool /*visible*/) override {}
  void ShowOnlyPart(const std::string& /*part*/) override {}
  void Update(float seconds) override;

  // One clip of the part chosen with the C library generator; null for an unknown part or one without clips.
  const CAniAnimation* PickAnimation(const std::string& part);
  // fadeSeconds: the cross-fade time. With randomStart the playback begins at a random hundredth of the
  // clip. False, with the playback untouched, when no clip is picked.
  bool PlayPart(const std::string& part, bool crossFade, float fadeSeconds, bool randomStart);

  CAniPlayback& GetPlayback() { return m_playback; }

 private:
  CAnimationTemplate* m_animationTemplate;
  CAniPlayback m_playback;
};

}  // namespace Visual
