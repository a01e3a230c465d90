// The scene node of a sound element: it plays the element's sounds as the library asks, at the element's
// position, with the template's distances times the bridge's scale. It draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/CEftEffectElementNode.h"

class CSndSound;

class CEftEffectElementSoundNode : public CEftEffectElementNode, public GcxEffectSoundElementResponder {
 public:
  explicit CEftEffectElementSoundNode(GcxEffectSoundElement* element);
  // Releases every sound.
  ~CEftEffectElementSoundNode() override;

  void Update(float seconds) override;
  void UpdateBounds() override;
  void AddToRenderList(CScnList&, CDspContext*, CScnObjectRecord*) override {}
  // Muting stops every playing sound; while muted, position and play requests are ignored.
  void SetMuted(bool on) override;

  void SetPosition(const float position[3]) override;
  // An entry past the sounds, without a sound or still playing is left alone.
  void Play(uint32_t entry, float volume, float pitch, bool loop) override;
  // Looping sounds stop at once; one-shot sounds play to their end.
  void Stop() override;

  bool IsMuted() const { return m_muted; }
  const std::vector<CSndSound*>& GetSounds() const { return m_sounds; }

 private:
  bool m_muted = false;
  std::vector<CSndSound*> m_sounds;
  GcxEffectSoundElement* m_soundElement;
};
