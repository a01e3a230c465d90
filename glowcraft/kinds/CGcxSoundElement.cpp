/*
 * Drives one sound through the game's responder: IsVisible, called at each update, decides when an
 * entry starts, while transform changes and Stop are passed straight on. m_playing and
 * m_lastFraction carry the state between updates, and Start clears both so that the next update
 * plays.
 */
#include "glowcraft/kinds/CGcxSoundElement.h"

#include "glowcraft/kinds/CGcxSoundTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

CGcxSoundElement::CGcxSoundElement(CGcxEffect* effect, CGcxSoundTemplate* soundTemplate)
    : CGcxEffectElement(effect, soundTemplate), m_soundTemplate(soundTemplate) {
  RefreshBounds();
}

void CGcxSoundElement::UpdateBounds() {
  const float m = m_soundTemplate->GetBlock().maxDistance;
  SetLocalBox(CMatBox({-m, -m, -m}, {m, m, m}));
}

GcxEffectSoundElementTemplate* CGcxSoundElement::GetTemplate() { return m_soundTemplate; }

// m_sequence is kept, so in ordered mode a restarted element goes on with the next entry.
void CGcxSoundElement::Start() {
  m_playing = false;
  m_lastFraction = 0.0f;
}

void CGcxSoundElement::Stop() {
  if (m_responder) m_responder->Stop();
}

bool CGcxSoundElement::IsVisible(float, float cycleFraction, float) {
  // Fractions of 0.9 and then 0.1 mean a wrap: this update only clears the flag.
  if (m_playing) {
    // The cycle began again: the next update plays.
    if (m_lastFraction > cycleFraction) m_playing = false;
    m_lastFraction = cycleFraction;
    return true;
  }
  // Set before the early return, so an element without a responder or entries waits for the next
  // wrap instead of retrying at each update.
  m_playing = true;
  const GcxSoundBlock& block = m_soundTemplate->GetBlock();
  const uint32_t count = uint32_t(block.entries.size());
  if (!m_responder || count == 0) return true;
  CGcxManager* manager = GetManager();
  uint32_t index;
  if (block.selectionMode == 1)
    index = m_sequence++ % count;
  else
    index = manager ? manager->GetRandom().Next32() % count : 0;
  const float pitchDraw = manager ? manager->GetRandom().Float01() : 0.0f;
  const float volumeDraw = manager ? manager->GetRandom().Float01() : 0.0f;
  const GcxSoundEntry& entry = block.entries[index];
  // A draw of 0.5 with a variation of 0.2 gives a pitch of 1.1.
  const float pitch = 1.0f + pitchDraw * block.pitchVariation;
  const float volume = entry.volume + volumeDraw * block.volumeVariation;
  SetPeriod(entry.duration);
  m_responder->Play(index, volume, pitch, m_soundTemplate->HasFlag(CGcxEffectElementTemplate::kFlagRepeat));
  return true;
}

void CGcxSoundElement::OnTransformChanged() {
  if (m_responder) m_responder->SetPosition(GetPosition());
}

}  // namespace glowcraft
