// A timeline of post effects read from a ".pfx" file: every element carries keys saying when its effect is
// active and how strongly, faded in and out along easing curves. The owner advances it every frame and
// collects the active effects for the view.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/EvaluateEasing.h"
#include "engine/display/postfx/CDspPostEffect.h"

class CBaseStreamIn;
class CBaseStreamOut;

struct PostEffectFade {
  float duration = 0.0f;  // seconds
  CUIEasing easing;
};

struct PostEffectKey {
  float start = 0.0f;   // seconds from the sequence's start
  float length = 0.0f;  // seconds
  PostEffectFade fadeIn;
  PostEffectFade fadeOut;
};

struct PostEffectElement {
  bool enabled = true;
  std::unique_ptr<CDspPostEffect> effect;
  std::vector<PostEffectKey> keys;
};

class CDspPostEffectSequence {
 public:
  // Files before this version carry no duration and last kDefaultDuration seconds.
  static constexpr uint32_t kVersion = 2;
  static constexpr float kDefaultDuration = 100.0f;
  // Bytes of one key in the file.
  static constexpr uint32_t kKeyBytes = 32;

  CDspPostEffectSequence() = default;
  CDspPostEffectSequence(const CDspPostEffectSequence&) = delete;
  CDspPostEffectSequence& operator=(const CDspPostEffectSequence&) = delete;

  // Reads a whole sequence. An unknown kind code, a refused block, a count or length beyond the data or a
  // short read answers false and leaves the sequence empty: no element is ever without its effect.
  bool Read(CBaseStreamIn& in);
  // The framing of the newest version with every element's block.
  void Write(CBaseStreamOut& out) const;

  void Play();
  void Stop();
  void Update(float seconds);
  // When playing: the effects of enabled elements with a weight above 0, in element order.
  void CollectActive(std::vector<CDspPostEffect*>& list) const;

  // The weight at time of the first key covering it; matched tells whether any did.
  static float KeyWeight(const std::vector<PostEffectKey>& keys, float time, bool* matched);
  // The kind named by code, read from the stream; null for a code no kind has. An overlay makes at most
  // maxOverlayLayers layers; a glow or a blur takes its targets' bytes from targetBytesLeft (in/out; null: a
  // budget of its own).
  static std::unique_ptr<CDspPostEffect> CreateEffect(uint32_t code, CBaseStreamIn& in,
                                                      int32_t maxOverlayLayers,
                                                      uint64_t* targetBytesLeft = nullptr);

  float GetTime() const { return m_time; }
  float GetDuration() const { return m_duration; }
  bool IsPlaying() const { return m_playing; }
  bool IsLooping() const { return m_looping; }
  void SetLooping(bool looping) { m_looping = looping; }
  const std::vector<PostEffectElement>& GetElements() const { return m_elements; }

 private:
  void ResetLocalTimes();

  float m_time = 0.0f;
  float m_duration = 0.0f;
  bool m_playing = false;
  bool m_looping = false;
  std::vector<PostEffectElement> m_elements;
};
