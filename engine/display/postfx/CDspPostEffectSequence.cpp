/*
 * Turns a stream into a list of effects with their keys and runs them along one clock. Read builds
 * each effect through CreateEffect and keeps the list only when the whole stream was good; Write
 * emits the same fields in the same order. While playing, Update moves the clock, works out a
 * weight for each effect from its keys and updates it. CollectActive only looks at the weights
 * Update left, so Update has to run first in a frame.
 */
#include "engine/display/postfx/CDspPostEffectSequence.h"

#include "code_shared/base/CBaseStream.h"
#include "engine/display/postfx/CDspPostEffectBlur.h"
#include "engine/display/postfx/CDspPostEffectColorMatrix.h"
#include "engine/display/postfx/CDspPostEffectEvents.h"
#include "engine/display/postfx/CDspPostEffectGammaRamp.h"
#include "engine/display/postfx/CDspPostEffectGlow.h"
#include "engine/display/postfx/CDspPostEffectOverlay.h"
#include "engine/display/postfx/CDspPostEffectSlideShow.h"
#include "engine/display/postfx/DspPostEffectStream.h"

namespace {

// The smallest element: its code and its key count, the block being at least a version word.
constexpr uint32_t kPostFxMinElementBytes = 12;

// The file holds type, parameter and duration, not the order of the struct. That is 12 bytes, so a
// key takes 4 + 4 + 12 + 12 = 32, which kKeyBytes must match.
void ReadPostFxFade(CBaseStreamIn& in, PostEffectFade& fade) {
  fade.easing.type = DspPostFxStream::ReadI32(in);
  fade.easing.parameter = DspPostFxStream::ReadF32(in);
  fade.duration = DspPostFxStream::ReadF32(in);
}

void WritePostFxFade(CBaseStreamOut& out, const PostEffectFade& fade) {
  out << fade.easing.type << fade.easing.parameter << fade.duration;
}

}  // namespace

// Each constructor reads its own block from the stream. A block that fails can still give a
// non-null effect, so the caller has to check HasFailed as well as null.
std::unique_ptr<CDspPostEffect> CDspPostEffectSequence::CreateEffect(uint32_t code, CBaseStreamIn& in,
                                                                     int32_t maxOverlayLayers,
                                                                     uint64_t* targetBytesLeft) {
  switch (code) {
    case DspPostEffectCode::kOverlay:
      return std::make_unique<CDspPostEffectOverlay>(in, maxOverlayLayers);
    case DspPostEffectCode::kGlow:
      return std::make_unique<CDspPostEffectGlow>(in, targetBytesLeft);
    case DspPostEffectCode::kBlur:
      return std::make_unique<CDspPostEffectBlur>(in, targetBytesLeft);
    case DspPostEffectCode::kColorMatrix:
      return std::make_unique<CDspPostEffectColorMatrix>(in);
    case DspPostEffectCode::kGammaRamp:
      return std::make_unique<CDspPostEffectGammaRamp>(in);
    case DspPostEffectCode::kSlideShow:
      return std::make_unique<CDspPostEffectSlideShow>(in);
    case DspPostEffectCode::kEvents:
      return std::make_unique<CDspPostEffectEvents>(in);
    default:
      return nullptr;
  }
}

bool CDspPostEffectSequence::Read(CBaseStreamIn& in) {
  using namespace DspPostFxStream;
  m_elements.clear();
  m_time = 0.0f;
  const uint32_t version = ReadU32(in);
  m_duration = version >= 2 ? ReadF32(in) : kDefaultDuration;
  std::vector<PostEffectElement> elements;
  const uint32_t count = ReadCount(in, kPostFxMinElementBytes);
  // Overlay layers are made, not read: the file's overlays share one bound so a small file cannot ask
  // for millions of them.
  int32_t layersLeft = CDspPostEffectOverlay::kMaxLayers;
  // The render targets of all glows and blurs of one file share one byte budget the same way.
  uint64_t targetBytesLeft = DspPostFxShared::kMaxTargetBytesPerFile;
  for (uint32_t i = 0; i < count && !in.HasFailed(); ++i) {
    const uint32_t code = ReadU32(in);
    if (in.HasFailed()) break;
    PostEffectElement element;
    // A block has no length: past a kind we do not know nothing more can be read.
    element.effect = CreateEffect(code, in, layersLeft, &targetBytesLeft);
    // The cast holds because this code just made an overlay. If the first overlay makes 6000
    // layers, the next may make at most 4000.
    if (code == DspPostEffectCode::kOverlay && element.effect)
      layersLeft -= int32_t(static_cast<CDspPostEffectOverlay&>(*element.effect).GetLayers().size());
    if (!element.effect) {
      in.MarkFailed();
      break;
    }
    const uint32_t keys = ReadCount(in, kKeyBytes);
    for (uint32_t k = 0; k < keys && !in.HasFailed(); ++k) {
      PostEffectKey key;
      key.start = ReadF32(in);
      key.length = ReadF32(in);
      ReadPostFxFade(in, key.fadeIn);
      ReadPostFxFade(in, key.fadeOut);
      element.keys.push_back(key);
    }
    elements.push_back(std::move(element));
  }
  if (in.HasFailed()) {
    m_duration = 0.0f;
    return false;
  }
  m_elements = std::move(elements);
  return true;
}

void CDspPostEffectSequence::Write(CBaseStreamOut& out) const {
  // The newest version is written whatever was read, so a file that had no duration gets its 100
  // seconds spelled out.
  out << kVersion << m_duration << uint32_t(m_elements.size());
  for (const PostEffectElement& element : m_elements) {
    out << element.effect->GetTypeCode();
    element.effect->Write(out);
    out << uint32_t(element.keys.size());
    for (const PostEffectKey& key : element.keys) {
      out << key.start << key.length;
      WritePostFxFade(out, key.fadeIn);
      WritePostFxFade(out, key.fadeOut);
    }
  }
}

void CDspPostEffectSequence::ResetLocalTimes() {
  for (PostEffectElement& element : m_elements) element.effect->SetLocalTime(0.0f);
}

// Resumes from the current time; only a clock at or past the end is rewound. Update relies on this
// to loop.
void CDspPostEffectSequence::Play() {
  m_playing = true;
  if (m_time >= m_duration) {
    m_time = 0.0f;
    ResetLocalTimes();
  }
}

void CDspPostEffectSequence::Stop() {
  m_playing = false;
  m_time = 0.0f;
  ResetLocalTimes();
}

float CDspPostEffectSequence::KeyWeight(const std::vector<PostEffectKey>& keys, float time, bool* matched) {
  *matched = false;
  // Take a key with start 2, length 4, fade-in 1 and fade-out 2: time 2.5 gives the fade-in curve
  // at 0.5, time 3.5 gives 1, and time 5 gives the fade-out curve at (4 - 3) / 2 = 0.5.
  for (const PostEffectKey& key : keys) {
    if (!(key.start <= time && time < key.start + key.length)) continue;
    *matched = true;
    const float local = time - key.start;
    // Tested first, so it wins where the two fades overlap. local is at least 0 here, so a
    // duration of 0 skips the division.
    if (key.fadeIn.duration > local) return EvaluateEasing(key.fadeIn.easing, local / key.fadeIn.duration);
    if (local > key.length - key.fadeOut.duration)
      return EvaluateEasing(key.fadeOut.easing, (key.length - local) / key.fadeOut.duration);
    return 1.0f;
  }
  return 0.0f;
}

void CDspPostEffectSequence::Update(float seconds) {
  if (!m_playing) return;
  m_time += seconds;
  if (m_time >= m_duration) {
    // What passes the end is dropped.
    if (m_looping) {
      Play();
    } else {
      Stop();
    }
  }
  if (!m_playing) return;
  for (PostEffectElement& element : m_elements) {
    bool matched = false;
    const float weight = KeyWeight(element.keys, m_time, &matched);
    CDspPostEffect& effect = *element.effect;
    effect.Advance(seconds);
    effect.SetWeight(weight);
    effect.Update(seconds, nullptr);
    // KeyWeight already gave 0 here; repeating it after Update keeps an effect without a covering
    // key out of CollectActive even if its Update changed the weight.
    if (!matched) effect.SetWeight(0.0f);
  }
}

void CDspPostEffectSequence::CollectActive(std::vector<CDspPostEffect*>& list) const {
  // Stop leaves the weights as they were, so the flag has to be checked too. The pointers handed
  // out belong to the elements and die with the next Read.
  if (!m_playing) return;
  for (const PostEffectElement& element : m_elements) {
    if (element.enabled && element.effect->GetWeight() > 0.0f) list.push_back(element.effect.get());
  }
}
