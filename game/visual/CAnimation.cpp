/*
 * Plays a randomly chosen clip of a named template part. PlayPart gets the clip from PickAnimation
 * and hands it to the one playback, which Update then moves on by the seconds given.
 */
#include "game/visual/CAnimation.h"

#include <vector>

#include "engine/scene/CAniAnimation.h"
#include "game/visual/CAnimationTemplate.h"
#include "platform/win32/WinCrt.h"

namespace Visual {

CAnimation::CAnimation(CAnimationTemplate* animationTemplate)
    : CTemplateInstance(animationTemplate), m_animationTemplate(animationTemplate) {}

void CAnimation::Update(float seconds) { m_playback.Advance(seconds); }

const CAniAnimation* CAnimation::PickAnimation(const std::string& part) {
  const uint16_t index = m_animationTemplate->FindPartIndex(part);
  if (index == CTemplate::kNoPart) return nullptr;
  const uint32_t selector = uint32_t(Win32::rand());
  std::vector<CAniAnimation*> clips;
  if (m_animationTemplate->GetPartAnimation(index, clips, selector) == 0 || clips.empty()) return nullptr;
  // This can still be null, as a null slot is appended too; PlayPart treats it as no clip.
  return clips.back();
}

bool CAnimation::PlayPart(const std::string& part, bool crossFade, float fadeSeconds, bool randomStart) {
  const CAniAnimation* clip = PickAnimation(part);
  if (!clip) return false;
  m_playback.Play(clip, crossFade, fadeSeconds, false);
  // Follows Play because it advances the clip just started. The remainder is 0 to 99, so a 2
  // second clip with 50 starts near 1 second and never at its end.
  if (randomStart) m_playback.Advance(clip->GetClipDuration() * float(Win32::rand() % 100) * 0.0099999998f);
  return true;
}

}  // namespace Visual
