/*
 * Binds a clip's tracks to a skeleton's bones and evaluates them at a phase. Bind resolves each
 * track to an output slot and fits a cubic segment at time 0. Sample then evaluates the cached
 * cubic of each track and calls Fit only when the phase lies outside the cached segment. Fit takes
 * the segment from the keys around the time, and beyond the first or last key from the clip's
 * mode. Bind borrows a scratch list whose lifetime is counted by the live clip states, so states
 * must not be created, bound or destroyed on several threads at once.
 */
#include "engine/scene/CAniClipState.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CAniSkeleton.h"

namespace {

struct AniBindPair {
  uint32_t track;
  uint32_t slot;
};

// The binding's scratch list, shared by every clip state while one lives.
uint32_t g_aniLiveClipStates = 0;
std::unique_ptr<CBaseAlignedArray<AniBindPair>> g_aniBindScratch;

void AniClipStateBorn() {
  if (g_aniLiveClipStates++ == 0) {
    g_aniBindScratch = std::make_unique<CBaseAlignedArray<AniBindPair>>();
    g_aniBindScratch->Reserve(100);
  }
}

// Held in a function so that Exists can test the pointer without creating the stack, which Get
// does on first use.
std::unique_ptr<CAniWorkStack>& AniWorkStackSlot() {
  static std::unique_ptr<CAniWorkStack> stack;
  return stack;
}

// Turns two keys into A u^3 + B u^2 + C u + D with u = (x - start) / span. Tangents are per unit
// of normalised time, so they are multiplied by span to become derivatives by u. Values 0 and 1
// with zero tangents give A = -2 and B = 3, so u = 0.5 yields -0.25 + 0.75 = 0.5.
void AniSetCubic(CAniTrackCache& c, float start, float end, const CAniAnimation::Key& k0,
                 const CAniAnimation::Key& k1) {
  const float span = end - start;
  c.start = start;
  // The negated test also catches a span that is NaN.
  if (!(span > 0.0f)) {
    // Two keys at one time: the segment holds the start value instead of dividing by nothing.
    c.inverseSpan = 1.0f;
    for (int i = 0; i < 4; ++i) {
      c.A[i] = c.B[i] = c.C[i] = 0.0f;
      c.D[i] = k0.value[i];
    }
    return;
  }
  c.inverseSpan = 1.0f / span;
  for (int i = 0; i < 4; ++i) {
    const float p0 = k0.value[i], p1 = k1.value[i];
    const float m0 = span * k0.tangent[i], m1 = span * k1.tangent[i];
    c.A[i] = 2.0f * (p0 - p1) + m0 + m1;
    c.B[i] = 3.0f * (p1 - p0) - 2.0f * m0 - m1;
    c.C[i] = m0;
    c.D[i] = p0;
  }
}

// Extends the key's value along its tangent. With an inverse span of 1, u is the plain time since
// the key, so the tangent needs no scaling.
void AniSetLinear(CAniTrackCache& c, float keyTime, const CAniAnimation::Key& k) {
  c.start = keyTime;
  c.inverseSpan = 1.0f;
  for (int i = 0; i < 4; ++i) {
    c.A[i] = c.B[i] = 0.0f;
    c.C[i] = k.tangent[i];
    c.D[i] = k.value[i];
  }
}

// Before the first key of a clamped track the value runs back along the key's tangent. The segment must
// end at the key: with a span of 1 from the key on, a later phase would still read the extension and never
// reach the keys. Phases are clamped to [0, 1], so the segment spans [0, key time).
void AniSetLinearBefore(CAniTrackCache& c, float keyTime, const CAniAnimation::Key& k) {
  // A key at 0 has no time before it to cover, and its time must not become a divisor.
  if (!(keyTime > 0.0f)) {
    AniSetLinear(c, keyTime, k);
    return;
  }
  c.start = 0.0f;
  c.inverseSpan = 1.0f / keyTime;
  for (int i = 0; i < 4; ++i) {
    c.A[i] = c.B[i] = 0.0f;
    // The line is restated from time 0: a key at 0.25 with value 3 and tangent 4 gives D = 2 and C
    // = 1, so u = 1 arrives at 3 again.
    c.C[i] = k.tangent[i] * keyTime;
    c.D[i] = k.value[i] - k.tangent[i] * keyTime;
  }
}

}  // namespace

CAniClipState::CAniClipState() { AniClipStateBorn(); }
CAniClipState::CAniClipState(const CAniClipState& other)
    : m_clip(other.m_clip),
      m_boundCount(other.m_boundCount),
      m_trackCaches(other.m_trackCaches),
      m_sampleCount(other.m_sampleCount),
      m_mode(other.m_mode) {
  // A copy has to be counted too, because its destructor counts down; otherwise the scratch list
  // would be freed while states still live.
  AniClipStateBorn();
}
CAniClipState::~CAniClipState() {
  if (--g_aniLiveClipStates == 0) g_aniBindScratch.reset();
}

uint32_t CAniClipState::GetLiveCount() { return g_aniLiveClipStates; }
bool CAniClipState::HasScratchList() { return g_aniBindScratch != nullptr; }

void CAniClipState::Bind(const CAniAnimation* clip, const CAniSkeleton& skeleton) {
  m_clip = clip;
  m_trackCaches.SetCount(0);
  m_boundCount = m_sampleCount = 0;
  if (!clip) return;
  m_mode = clip->GetMode();
  // Present here because this object itself counts as a live state. It still holds the pairs of
  // the previous Bind, hence the reset.
  CBaseAlignedArray<AniBindPair>& pairs = *g_aniBindScratch;
  pairs.SetCount(0);
  // The cache stores track and slot in 16 bits, so tracks from 65536 on and slots above 0xFFFF are
  // left out.
  for (uint32_t j = 0; j < clip->GetTrackCount() && j < 65536; ++j) {
    const CAniAnimation::Track& track = clip->GetTrack(j);
    const int32_t bone = skeleton.FindBone(track.boneChecksum);
    if (bone < 0 || track.channel + 2u * uint32_t(bone) > 0xFFFF) continue;
    // Each bone owns two neighbouring slots: the rotation (channel 1) of bone 3 goes to slot 7.
    pairs.Add({j, track.channel + 2u * uint32_t(bone)});
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const AniBindPair& a, const AniBindPair& b) { return a.track < b.track; });
  m_trackCaches.SetCount(pairs.GetCount());
  for (size_t i = 0; i < pairs.GetCount(); ++i) {
    CAniTrackCache& c = m_trackCaches[i];
    c = CAniTrackCache();
    c.slot = uint16_t(pairs[i].slot);
    c.track = uint16_t(pairs[i].track);
    c.keyHint = 0;
    Fit(*clip, c, 0.0f);
  }
  m_boundCount = uint32_t(pairs.GetCount());
  // Counts the slots of all bones, bound or not, since slot numbers follow the skeleton and not
  // the list of bound tracks.
  m_sampleCount = 2 * skeleton.GetBoneCount();
}

void CAniClipState::Fit(const CAniAnimation& clip, CAniTrackCache& c, float x) {
  const uint32_t mode = clip.GetMode();
  if (mode != CAniAnimation::kClamped && mode != CAniAnimation::kLooping) return;
  const CAniAnimation::Track& track = clip.GetTrack(c.track);
  const int32_t b = clip.FindKey(c.track, x, c.keyHint);
  c.keyHint = uint16_t(b);
  const float* t = clip.GetKeyTimes();
  const CAniAnimation::Key* k = clip.GetKeys();
  // FindKey answers relative to the track, while the key arrays are shared by all tracks, so
  // firstKey is added on each access.
  const uint32_t f = track.firstKey, n = track.keyCount, last = f + n - 1;
  if (b >= 0 && uint32_t(b) + 1 < n) {
    AniSetCubic(c, t[f + b], t[f + b + 1], k[f + b], k[f + b + 1]);
  } else if (mode == CAniAnimation::kLooping) {
    // The loop is closed by a segment from the last key to the first, with one of them moved by a
    // whole period. With keys at 0.1 and 0.8, x = 0.05 gets the segment from -0.2 to 0.1 and x =
    // 0.9 the one from 0.8 to 1.1.
    if (b < 0)
      AniSetCubic(c, t[last] - 1.0f, t[f], k[last], k[f]);
    else
      AniSetCubic(c, t[last], t[f] + 1.0f, k[last], k[f]);
  } else if (b < 0) {
    AniSetLinearBefore(c, t[f], k[f]);
  } else {
    AniSetLinear(c, t[last], k[last]);
  }
}

float CAniClipState::WrapPhase(uint32_t mode, float phase) {
  if (mode == CAniAnimation::kClamped) return std::clamp(phase, 0.0f, 1.0f);
  if (mode == CAniAnimation::kLooping) return WrapLooping(phase);
  return phase;
}

float CAniClipState::WrapLooping(float phase) {
  // fmod keeps the sign of its argument: -1.25 leaves -0.25, which the next line turns into 0.75.
  float x = std::fmod(phase, 1.0f);
  if (x < 0.0f) x += 1.0f;
  // -1e-9 + 1 rounds to 1, which is the start of the loop again.
  return x >= 1.0f ? 0.0f : x;
}

void CAniClipState::Sample(CAniSlot* slots, float phase) {
  if (!m_clip) return;
  const float x = WrapPhase(m_mode, phase);
  for (uint32_t i = 0; i < m_boundCount; ++i) {
    CAniTrackCache& c = m_trackCaches[i];
    float u = (x - c.start) * c.inverseSpan;
    // u = 1 already belongs to the next segment, so a key's time is read from the segment that
    // starts there. A NaN fails the test as well and is refitted. Fit changes start and span, so u
    // must be computed again.
    if (!(u >= 0.0f && u < 1.0f)) {
      Fit(*m_clip, c, x);
      u = (x - c.start) * c.inverseSpan;
    }
    float* out = slots[c.slot].v;
    for (int j = 0; j < 4; ++j) out[j] = ((c.A[j] * u + c.B[j]) * u + c.C[j]) * u + c.D[j];
    if ((c.slot & 1) == 0) out[3] = 1.0f;  // a translation
  }
}

CAniWorkStack& CAniWorkStack::Get() {
  std::unique_ptr<CAniWorkStack>& stack = AniWorkStackSlot();
  if (!stack) stack = std::make_unique<CAniWorkStack>();
  return *stack;
}

bool CAniWorkStack::Exists() { return AniWorkStackSlot() != nullptr; }

void SampleClipState(CAniClipState& state, CAniSlot* slots, float phase) {
  CAniRoutineSet::Current().sample(state, slots, phase);
}
