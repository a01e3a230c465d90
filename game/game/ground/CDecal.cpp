/*
 * Carries one ground mark from its delay through fade-in, life and fade-out to its removal. The
 * constructor settles the item, animation and first frame; Update then moves the state on, turns
 * it into an opacity and passes that to one or two terrain decals. Handle 0 means no terrain
 * decal, and the helpers accept it as well as a null world, so a detached mark still runs its
 * timers. Update uses the item and animation unchecked, which holds because the constructor sets
 * kDead whenever either is missing.
 */
#include "game/game/ground/CDecal.h"

#include <algorithm>
#include <cmath>

#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CGroundMaterials.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/win32/WinCrt.h"

namespace Game::Ground::DynamicDecal {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// How far a change of the given length has come after elapsed seconds, 0 to 1. A change of no length is
// complete once its time has come, so no division by zero reaches the opacity.
float Progress(float elapsed, float duration) {
  // Written as a negated test so that a duration that is not a number also takes this branch
  // instead of reaching the division.
  if (!(duration > 0.0f)) return elapsed >= 0.0f ? 1.0f : 0.0f;
  return Clamp01(elapsed / duration);
}

}  // namespace

// Half a sine wave from p to q, flat at both ends: with p 0 and q 1, x 0.25 gives about 0.146 and
// x 0.5 gives 0.5. x is not clamped here; Update passes it through Progress first.
float CDecal::Ease(float p, float q, float x) {
  return p + (std::sin(x * 3.14159265f - 1.5707964f) * 0.5f + 0.5f) * (q - p);
}

CDecal::CDecal(const CDynamicDecalTemplate& decalTemplate, PatchGround::CWorld* world, float x, float z,
               float angle, float minHeight, float maxHeight, float opacityScale, float delay,
               int32_t sortOffset, uint32_t id, bool skipFadeIn, float timeOffset)
    : m_template(decalTemplate),
      m_world(world),
      m_opacityScale(opacityScale),
      m_angle(angle),
      m_sortOffset(sortOffset),
      m_id(id),
      m_delay(delay),
      m_x(x),
      m_z(z),
      m_minHeight(minHeight),
      m_maxHeight(maxHeight) {
  m_state = delay > 0.0f ? kDelay : kFadeIn;
  if (m_template.items.empty()) {
    m_state = kDead;
    return;
  }
  const float r = float(Game::BK::PresentationRand()) / 32767.0f;
  m_lifetime = m_template.minLifetime + r * (m_template.maxLifetime - m_template.minLifetime);
  // A negative maxLifetime means the mark doesn't expire by age. Update tests the sign as well,
  // but fadeEarly can still end such a mark once minLifetime has passed.
  if (m_template.maxLifetime < 0.0f) m_lifetime = 3.4028235e38f;
  // Template order is priority: the first item whose placement test passes is taken. Without a
  // world the first item is taken untested; if none fits, m_item stays null and the mark is dead
  // below.
  for (size_t i = 0; i < m_template.items.size() && m_item == nullptr; ++i) {
    CDynamicDecalItem* item = m_template.items[i];
    if (m_world != nullptr && !item->TestPlacement(*m_world, x, z, minHeight, maxHeight)) continue;
    m_item = item;
    m_itemIndex = uint32_t(i);
    // Dividing by 32768, not 32767 as for the lifetime, keeps the index below the count: with 3
    // animations a draw of 32767 gives 2.9999, so 2.
    m_animationIndex = uint32_t(
        std::floor(double(item->animations.size()) * double(Game::BK::PresentationRand()) / 32768.0));
  }
  const CDynamicDecalAnimation* animation = Animation();
  if (animation == nullptr || animation->frames.empty()) {
    m_state = kDead;
    return;
  }
  m_fadeIn = skipFadeIn ? 0.0f : m_item->fadeIn;
  // Skip the frames the offset has already passed; a looping animation passes whole cycles at once, so
  // neither a long offset nor frames of no duration make this walk long.
  float remaining = timeOffset;
  if (animation->looping) {
    float cycle = 0.0f;
    for (const CDynamicDecalFrame& f : animation->frames) cycle += f.duration;
    if (cycle > 0.0f && std::isfinite(cycle) && remaining > cycle) remaining = std::fmod(remaining, cycle);
  }
  // With three frames of 1 second and an offset of 2.5, the walk leaves 1.5, then 0.5, and stops
  // on frame 2. An animation that doesn't loop stops at its last frame.
  for (size_t steps = 0; steps <= animation->frames.size(); ++steps) {
    const uint32_t next = NextFrame(m_frameIndex);
    const float duration = animation->frames[m_frameIndex].duration;
    if (next == m_frameIndex || !(duration < remaining)) break;
    remaining -= duration;
    m_frameIndex = next;
  }
  // m_opacity is still 0, so the terrain decal exists but stays invisible until Update sets an
  // opacity, also through the whole delay.
  m_current = AddTerrainDecal(m_frameIndex, m_opacity);
}

CDecal::~CDecal() {
  // A dead mark holds no handles: the constructor died before adding one, or Update removed both.
  if (m_state == kDead) return;
  RemoveTerrainDecal(m_current);
  RemoveTerrainDecal(m_next);
}

void CDecal::Detach() {
  // Removal must come before m_world is cleared, since without a world the helper only zeroes the
  // handle and the terrain would keep the decal.
  RemoveTerrainDecal(m_current);
  RemoveTerrainDecal(m_next);
  m_world = nullptr;
}

const CDynamicDecalAnimation* CDecal::Animation() const {
  if (m_item == nullptr || m_animationIndex >= m_item->animations.size()) return nullptr;
  return &m_item->animations[m_animationIndex];
}

// Returning the same frame means there is nothing to move on to: the last frame without looping,
// or a looping animation of one frame. Callers compare against it to skip blending.
uint32_t CDecal::NextFrame(uint32_t frame) const {
  const CDynamicDecalAnimation* a = Animation();
  if (a == nullptr) return frame;
  if (frame + 1 < a->frames.size()) return frame + 1;
  return a->looping ? 0 : frame;
}

uint32_t CDecal::AddTerrainDecal(uint32_t frame, float opacity) {
  const CDynamicDecalAnimation* a = Animation();
  if (m_world == nullptr || a == nullptr || frame >= a->frames.size() || a->frames[frame].material == nullptr)
    return 0;
  return m_world->GetDynamicDecals().Add(a->frames[frame].material->index, m_x, m_z, m_angle, m_item->scaleX,
                                         m_item->scaleZ, m_minHeight, m_maxHeight, opacity,
                                         m_sortOffset + m_template.sortKeyBase, m_id, 0.0f,
                                         m_item->progressFadeLength, m_template.persistent);
}

void CDecal::RemoveTerrainDecal(uint32_t& handle) {
  if (handle != 0 && m_world != nullptr) m_world->GetDynamicDecals().Remove(handle);
  handle = 0;
}

void CDecal::SetTerrainOpacity(uint32_t handle, float opacity) {
  if (handle != 0 && m_world != nullptr) m_world->GetDynamicDecals().SetOpacity(handle, opacity);
}

// The states are tested in sequence, not as alternatives, so one call can pass through several: a
// delay that runs out with no fade-in reaches kAlive at once. The timer advances after the factor
// is taken, so with a fade-in of 1 and steps of 0.25 the factors are 0, 0.25, 0.5, 0.75 and 1.
bool CDecal::Update(float seconds, bool fadeEarly) {
  if (m_state == kDead) return false;
  float factor = 0.0f;
  if (m_state == kDelay) {
    m_delay -= seconds;
    if (m_delay <= 0.0f) {
      m_stateTimer = 0.0f;
      m_state = kFadeIn;
    }
  }
  if (m_state == kFadeIn) {
    factor = m_fadeIn > 0.0f ? Clamp01(m_stateTimer / m_fadeIn) : 1.0f;
    if (m_fadeIn <= m_stateTimer) {
      m_state = kAlive;
      m_stateTimer = 0.0f;
    }
  }
  if (m_state == kAlive) {
    factor = 1.0f;
    if ((m_stateTimer > m_lifetime && m_template.maxLifetime >= 0.0f) ||
        (fadeEarly && m_template.minLifetime < m_stateTimer)) {
      m_stateTimer = 0.0f;
      m_state = kFadeOut;
    }
  }
  if (m_state == kFadeOut) {
    const float fadeOut = m_item->fadeOut;
    factor = fadeOut > 0.0f ? Clamp01(1.0f - m_stateTimer / fadeOut) : 0.0f;
    if (fadeOut <= m_stateTimer) {
      // Both terrain decals go: a decal that dies while blending leaves no frame behind.
      RemoveTerrainDecal(m_current);
      RemoveTerrainDecal(m_next);
      m_state = kDead;
      return false;
    }
  }
  if (m_state == kDelay) return true;
  const CDynamicDecalAnimation& a = *Animation();
  m_opacity = m_opacityScale * factor * m_item->opacity;
  m_stateTimer += seconds;
  m_frameTimer += seconds;
  float current = m_opacity, next = 0.0f;
  const uint32_t n = NextFrame(m_frameIndex);
  if (n != m_frameIndex) {
    const float d = a.frames[m_frameIndex].duration;
    // The longer blend opens the window. With d 1, blendIn 0.4 and blendOut 0.2, the next frame
    // starts to appear at 0.6, the current one starts to fade at 0.8, and both finish at 1.
    const float t = std::max(a.blendIn, a.blendOut);
    if (d - t <= m_frameTimer) {
      if (m_next == 0) m_next = AddTerrainDecal(n, 0.0f);
      current = m_opacity * Clamp01(Ease(1.0f, 0.0f, Progress(m_frameTimer - (d - a.blendOut), a.blendOut)));
      next = m_opacity * Clamp01(Ease(0.0f, 1.0f, Progress(m_frameTimer - (d - t), a.blendIn)));
      if (d <= m_frameTimer) {
        // The incoming decal takes over as the current one with its handle intact, so it isn't
        // added twice. The frame timer restarts at 0, so one call passes at most one frame,
        // however large seconds is.
        RemoveTerrainDecal(m_current);
        m_current = m_next;
        m_next = 0;
        current = m_opacity;
        m_frameTimer = 0.0f;
        m_frameIndex = n;
      }
    }
  }
  SetTerrainOpacity(m_current, current);
  if (m_next != 0) SetTerrainOpacity(m_next, next);
  return true;
}

}  // namespace Game::Ground::DynamicDecal
