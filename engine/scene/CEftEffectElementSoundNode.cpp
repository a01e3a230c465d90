/*
 * Plays the sounds of a sound element when the library asks for it. The constructor registers the
 * node as the element's responder and creates one sound per template entry; from then on the
 * library drives it through SetPosition, Play and Stop, while Update moves the scene node itself.
 * The node holds a reference on its sounds and drops it in the destructor.
 */
#include "engine/scene/CEftEffectElementSoundNode.h"

#include "engine/scene/CEftManager.h"
#include "engine/sound/CSndMain.h"

namespace {

// The bit that marks a sound element's node among the scene's nodes.
constexpr uint32_t kEftSoundNodeFlag = 0x4;

}  // namespace

CEftEffectElementSoundNode::CEftEffectElementSoundNode(GcxEffectSoundElement* element)
    : CEftEffectElementNode(element), m_soundElement(element) {
  m_flags |= kScnNodeUnlit | kEftSoundNodeFlag;
  element->SetResponder(this);
  UpdateBounds();
  UpdateWorldBox();
  GcxEffectSoundElementTemplate* soundTemplate = element->GetTemplate();
  if (!soundTemplate) return;
  for (int i = 0; i < soundTemplate->GetSoundCount(); ++i) {
    const char* name = soundTemplate->GetSoundName(unsigned(i));
    CSndMain* sound = CSndMain::Get();
    // A sound that can't be created still takes a place as null, so that the index in m_sounds
    // stays equal to the template's entry number that Play receives.
    m_sounds.push_back(sound && name
                           ? sound->CreateSound(name, true, 1, soundTemplate->GetSoundFlags(unsigned(i)))
                           : nullptr);
  }
}

CEftEffectElementSoundNode::~CEftEffectElementSoundNode() {
  // The element may outlive the node for a moment: it must not call a node that is gone.
  m_soundElement->SetResponder(nullptr);
  // DropRef tells whether the sound is to be deleted here; otherwise it lives on.
  for (CSndSound* sound : m_sounds)
    if (sound && sound->DropRef()) delete sound;
  m_sounds.clear();
}

void CEftEffectElementSoundNode::Update(float) {
  m_transform = CMatMatrix43(CMatMatrix33(), ElementPosition());
  UpdateWorldBox();
  OnTransformChanged();
}

void CEftEffectElementSoundNode::UpdateBounds() { m_localBox = ElementBoxAround(m_transform.translation); }

// Unmuting restarts nothing: a stopped sound is heard again only after the next Play.
void CEftEffectElementSoundNode::SetMuted(bool on) {
  m_muted = on;
  if (!on) return;
  for (CSndSound* sound : m_sounds)
    if (sound && sound->IsPlaying()) sound->Stop(0);
}

void CEftEffectElementSoundNode::SetPosition(const float position[3]) {
  if (m_muted || !position) return;
  for (CSndSound* sound : m_sounds)
    if (sound) sound->SetPosition(CMatVector3(position[0], position[1], position[2]));
}

void CEftEffectElementSoundNode::Play(uint32_t entry, float volume, float pitch, bool loop) {
  if (m_muted || entry >= m_sounds.size()) return;
  CSndSound* sound = m_sounds[entry];
  if (!sound || sound->IsPlaying()) return;
  sound->SetVolume(volume);
  sound->m_pitch = pitch;
  sound->ApplyPitch();
  const CEftManager* bridge = CEftManager::Get();
  const float scale = bridge ? bridge->GetScale() : 1.0f;
  GcxEffectSoundElementTemplate* soundTemplate = m_soundElement->GetTemplate();
  if (soundTemplate) {
    // Distances are set anew at each start, so a start uses the scale the manager has then. A
    // scale of 0.5 turns a minimum distance of 10 into 5; without a manager the scale is 1.
    sound->m_minDistance = scale * soundTemplate->GetMinDistance();
    sound->m_maxDistance = scale * soundTemplate->GetMaxDistance();
    sound->ApplyDistances();
  }
  sound->SetPosition(ElementPosition());
  sound->Play(loop, true, 0);
}

void CEftEffectElementSoundNode::Stop() {
  for (CSndSound* sound : m_sounds)
    if (sound && sound->IsPlaying() && sound->IsLooping()) sound->Stop(0);
}
