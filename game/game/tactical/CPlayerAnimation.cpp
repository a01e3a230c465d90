/*
 * Plays one soldier's clips and then its fall. A Start call only records a kind and queues a clip;
 * Update begins it once the start delay has run out, advances it, and evaluates the pose on some
 * frames only. StartDeathRagdoll ends that path: the ragdoll then drives the pose until it lies
 * still, and m_settled stops both for good. During the fall FollowRagdoll must run each frame too,
 * since it keeps a moving body from counting as still.
 */
#include "game/game/tactical/CPlayerAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "game/game/tactical/CAnimationSetTable.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/visual/CAnimation.h"

namespace Game::BK {

// The position in this table is the kind's number, which the functions below use as plain
// literals, so entries must keep their places. Kinds may share a name, such as 13 and 14.
const char* const CPlayerAnimation::kKindNames[kKindCount] = {
    "",
    "idle",
    "idle_wounded",
    "idle_relaxed",
    "idle_scared",
    "idle_stunned",
    "idle_hit",
    "begging",
    "walk",
    "walk_wounded",
    "run",
    "patrol",
    "singleshoot",
    "autoshoot",
    "autoshoot",
    "weapon_jam",
    "reload",
    "from_lower_stance",
    "from_higher_stance",
    "throw_close",
    "throw_far",
    "death",
    "ladder_fall",
    "ladder_fall_impact",
    "ladder_fall_to_dying",
    "ladder_fall_to_stunned",
    "death_loop",
    "show_weapon",
    "hide_weapon",
    "disarm_mine",
    "command_go",
    "repair_heal_self",
    "repair_heal",
    "door_open_kick",
    "door_open_push",
    "door_open_pull",
    "door_close_push",
    "door_close_pull",
    "door_slide_left",
    "door_slide_right",
    "door_slide_up",
    "door_slide_down",
    "pick_lock",
    "crowbar",
    "pick_lock",
    "melee",
    "melee_low",
    "climb_up",
    "climb_down",
    "ladder_to_neutral",
    "neutral_to_ladder",
};

const float CPlayerAnimation::kMoveSpeeds[4][7] = {
    {0.25f, 0.25f, 0.25f, 0.19f, 0.25f, 0.0f, 0.0f},
    {0.3f, 0.3f, 0.3f, 0.19f, 0.3f, 0.0f, 0.0f},
    {1.2f, 0.4f, 0.25f, 0.19f, 1.2f, 0.0f, 0.0f},
    {0.35f, 0.35f, 0.25f, 0.19f, 0.35f, 0.0f, 0.0f},
};

namespace {
constexpr float kEpsilon = 1.1920929e-7f;
// The ragdoll bodies a hit zone pushes.
const char* const kZoneBodies[4] = {"head", "torso", "lowLeg_Lf", "lowLeg_Rt"};
}  // namespace

int CPlayerAnimation::AttackKind(int fireMode) {
  static const int kinds[3] = {12, 13, 14};
  return fireMode >= 0 && fireMode < 3 ? kinds[fireMode] : -1;
}
int CPlayerAnimation::LocomotionKind(int state) {
  static const int kinds[5] = {1, 8, 9, 10, 11};
  return state >= 0 && state < 5 ? kinds[state] : -1;
}
int CPlayerAnimation::IdleKind(int pose) {
  static const int kinds[5] = {1, 3, 4, 5, 26};
  return pose >= 0 && pose < 5 ? kinds[pose] : -1;
}

CPlayerAnimation::CPlayerAnimation(Visual::CAnimation* const* sets, const CCharacterResources* resources,
                                   CPskRagdollBlend* aliveRagdoll, int bodyType)
    : m_sets(sets), m_resources(resources), m_aliveRagdoll(aliveRagdoll), m_bodyType(bodyType) {}

CPlayerAnimation::~CPlayerAnimation() = default;

const CAniAnimation* CPlayerAnimation::PickAnimation(int kind, Visual::CAnimation* const* sets, int slot,
                                                     int stance, int bodyType) {
  if (!sets || kind < 0 || kind >= kKindCount) return nullptr;
  const int index = CAnimationSetTable::Index(slot, stance, bodyType);
  if (index < 0 || !sets[index]) return nullptr;
  return sets[index]->PickAnimation(kKindNames[kind]);
}

const CAniAnimation* CPlayerAnimation::Pick(int kind) const {
  return PickAnimation(kind, m_sets, m_slot, m_stance, m_bodyType);
}

// Queues the clip even when the same kind is current, so repeated shots each restart it. With no
// clip for the kind, m_kind still changes but the running clip goes on in its old mode. By default
// a 0.6 second clip fades over 0.3 seconds, a 3 second one over 0.5.
void CPlayerAnimation::StartAction(int kind, int mode, float blendTime, bool keepDelay) {
  m_kind = kind;
  m_pending = Pick(kind);
  if (m_pending) {
    m_mode = mode;
    m_blendTime = blendTime >= 0.0f ? blendTime : std::min(0.5f, 0.5f * m_pending->GetClipDuration());
    // Clearing the delay lets the action cut into a fade still running instead of waiting for its
    // end.
    if (!keepDelay) m_startDelay = 0.0f;
  }
  m_restart = false;
}

void CPlayerAnimation::StartAttack(int fireMode) {
  const int kind = AttackKind(fireMode);
  if (kind >= 0) StartAction(kind);
}

// May be called every frame: the current kind is left running unless SetRestart asked for it
// again. Unlike StartAction it leaves m_startDelay alone, so a walk requested during an action's
// fade waits until that fade is over.
void CPlayerAnimation::StartBase(int kind, int mode, float maxBlend) {
  if (kind < 0) return;
  if (kind == m_kind && !m_restart) return;
  m_kind = kind;
  m_pending = Pick(kind);
  if (m_pending) {
    m_mode = mode;
    m_blendTime = std::min(maxBlend, 0.5f * m_pending->GetClipDuration());
  }
  m_restart = false;
}

void CPlayerAnimation::StartLocomotion(int state) { StartBase(LocomotionKind(state), kModeLoop, 0.3f); }
// Idle mode plays a clip once and lets Update pick the next variant, where locomotion loops a
// single clip.
void CPlayerAnimation::StartIdle(int pose) { StartBase(IdleKind(pose), kModeIdle, 0.3f); }

void CPlayerAnimation::SetLocomotionRate(int state, float speed) {
  if (m_kind > 11) return;
  if (m_stance < 0 || m_stance > 3) return;
  int column = 0;
  float factor = 1.0f;
  switch (state) {
    case 1:
      column = 1;
      factor = 0.5f;
      break;
    case 2:
      column = 3;
      factor = 1.2f;
      break;
    case 4:
      column = 2;
      factor = 1.0f;
      break;
    default:
      break;
  }
  // Walking (state 1) in stance 2 gives 0.4 * 0.5 * 36 = 7.2 as the speed for rate 1. A speed of 9
  // would be rate 1.25 and is held to 1.2; 3.6 would be 0.5 and is raised to 0.6.
  const float nominal = kMoveSpeeds[m_stance][column] * factor * 36.0f;
  const float rate = speed / nominal;
  // A speed that is not a number keeps the nominal rate.
  m_playback.speed = std::isfinite(rate) ? std::min(std::max(rate, 0.6f), 1.2f) : 1.0f;
}

// Kind 0 matches no base request, so the next StartIdle or StartLocomotion is accepted even for
// the kind that was running. A queued clip is kept and still starts.
void CPlayerAnimation::Reset() {
  for (CAniBlendNode& node : m_playback.nodes) node = CAniBlendNode();
  m_playback.root = &m_playback.nodes[0];
  m_playback.fadeTime = 0.0f;
  m_playback.fadeRemaining = 0.0f;
  m_playback.fading = false;
  m_playback.treeChanged = true;
  m_kind = 0;
}

void CPlayerAnimation::StartDeathRagdoll(const CMatVector3& impulse, int zone, CAniSkeletonPose* pose,
                                         const CMatMatrix43& transform) {
  const CRagdollResource* resource = m_resources ? m_resources->GetDeathRagdoll() : nullptr;
  m_deathRagdoll.reset();
  if (!pose || !resource || !resource->layout || !resource->boneMap || !resource->binding) {
    // Without a death ragdoll the body keeps its last animated pose.
    m_settled = true;
    return;
  }
  auto blend = std::make_unique<CPskRagdollBlend>();
  if (!blend->Init(pose, *resource->layout, *resource->binding, *resource->boneMap, transform, 0.1f, true) ||
      !blend->m_ragdoll) {
    m_settled = true;
    return;
  }
  blend->Update(transform, 0.0f, true, true);
  // With a threshold of zero the bodies cannot fall asleep at the start of the fall; Update raises
  // it to 1 when these 1.2 seconds are over.
  m_sleepCountdown = 1.2f;
  blend->m_ragdoll->SetSleepEnergyThreshold(0.0f);
  const std::vector<CPskActor*>& bodies = blend->m_ragdoll->GetBodies();
  int target = 0;
  // A zone out of range, or a layout without that body, sends the impulse to body 0.
  if (zone >= 0 && zone < 4) target = std::max(0, resource->layout->FindBodyIndex(kZoneBodies[zone]));
  if (size_t(target) < bodies.size() && bodies[size_t(target)]) bodies[size_t(target)]->AddForce(impulse);
  m_bodyPositions.clear();
  for (CPskActor* body : bodies) {
    if (body) body->SetGravity(true);
    // Missing bodies get an entry too, so that the indices match the body list in MeasureMovement.
    m_bodyPositions.push_back(body ? body->m_pose.translation : CMatVector3(0, 0, 0));
  }
  m_ragdollTime = 0.0f;
  m_stillTime = 0.0f;
  m_deathRagdoll = std::move(blend);
}

// The caller must have checked that the ragdoll exists. Missing bodies add no distance but count
// in the mean: of two bodies, one moving 0.02 gives 0.01.
float CPlayerAnimation::MeasureMovement() {
  const std::vector<CPskActor*>& bodies = m_deathRagdoll->m_ragdoll->GetBodies();
  m_bodyPositions.resize(bodies.size());
  if (bodies.empty()) return 0.0f;
  float sum = 0.0f;
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i]) continue;
    const CMatVector3 p = bodies[i]->m_pose.translation;
    const CMatVector3 d = p - m_bodyPositions[i];
    sum += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    m_bodyPositions[i] = p;
  }
  return sum / float(bodies.size());
}

void CPlayerAnimation::FollowRagdoll(CMatMatrix43& transform) {
  if (!m_deathRagdoll || !m_deathRagdoll->m_ragdoll || m_ragdollTime <= 0.1f) return;
  // The limit is a distance per call, not per second. Update adds to m_stillTime each frame, so
  // without this reset a body would count as still after 0.3 seconds while falling.
  if (MeasureMovement() > 0.008f) m_stillTime = 0.0f;
  const int torso = m_deathRagdoll->m_layout ? m_deathRagdoll->m_layout->FindBodyIndex("torso") : -1;
  const std::vector<CPskActor*>& bodies = m_deathRagdoll->m_ragdoll->GetBodies();
  if (torso >= 0 && size_t(torso) < bodies.size() && bodies[size_t(torso)]) {
    transform.translation = bodies[size_t(torso)]->m_pose.translation;
    m_deathRagdoll->m_rootPose = transform;
  }
}

bool CPlayerAnimation::Update(float s, bool visible, CAniSkeletonPose* pose, const CMatMatrix43& transform,
                              CAniSkeletonPose* shadowPose, uint32_t id, uint32_t frame) {
  const float d = m_startDelay;
  m_startDelay -= s;
  bool stepped = false;
  if (!m_deathRagdoll && !m_settled) {
    stepped = true;
    // The delay holds the fade time of the clip started before, so a base request does not break
    // into a running fade.
    if (m_pending && d - s <= 0.0f) {
      m_playback.speed = 1.0f;
      m_current = m_pending;
      m_playback.Play(m_current, m_blendTime > 0.0f, m_blendTime, false);
      m_startDelay = m_blendTime;
      m_pending = nullptr;
      m_playback.SetLoop(m_mode == kModeLoop);
    } else if (!m_pending && !m_playback.playing && m_mode == kModeIdle) {
      // Idle variants follow each other at random.
      m_pending = Pick(m_kind);
    }
    m_playback.Advance(s);
  }
  // Only the pose skips frames; the clip's time advances on each one. Visible soldier 7 is
  // refreshed on frames 2, 5 and 8, and a step of zero seconds refreshes at once.
  const bool refresh = s < kEpsilon || (id + frame) % (visible ? 3u : 5u) == 0;
  bool posed = false;
  if (m_deathRagdoll) {
    m_ragdollTime += s;
    m_stillTime += s;
    const float before = m_sleepCountdown;
    m_sleepCountdown -= s;
    CPskRagdoll* ragdoll = m_deathRagdoll->m_ragdoll.get();
    if (before > 0.0f && m_sleepCountdown <= 0.0f && ragdoll) ragdoll->SetSleepEnergyThreshold(1.0f);
    const bool still =
        !ragdoll || ragdoll->AreBodiesSleeping(int(ragdoll->GetBodies().size())) || m_stillTime > 0.3f;
    m_deathRagdoll->Update(transform, s, true, true);
    // Dropped only after a last update, so the body keeps the pose of this frame.
    if (still) {
      m_deathRagdoll.reset();
      m_settled = true;
    }
    posed = true;
  } else if (stepped && refresh && pose) {
    // Staggered by id: visible soldiers every third frame, the others every fifth.
    if (m_playback.treeChanged) {
      pose->SetBlendTree(m_playback.root);
      m_playback.treeChanged = false;
    }
    pose->Evaluate();
    pose->BuildPalette();
    posed = true;
  }
  if (!m_settled && refresh && m_aliveRagdoll) m_aliveRagdoll->Update(transform, s, false, false);
  if (posed && pose && shadowPose) {
    // Bone transforms (entry 0 the root), model transforms and the skin palette, bone for bone.
    const uint32_t bones =
        std::min(pose->GetSkeleton().GetBoneCount(), shadowPose->GetSkeleton().GetBoneCount());
    // The root entry makes m_boneTransforms one longer than the bone count, hence the strict
    // comparison: 40 bones copy 41 entries. If one array is too short, nothing is copied.
    if (bones > 0 && pose->m_boneTransforms.GetCount() > bones &&
        shadowPose->m_boneTransforms.GetCount() > bones && pose->m_skinTransforms.GetCount() >= bones &&
        shadowPose->m_skinTransforms.GetCount() >= bones && pose->m_palette.GetCount() >= bones &&
        shadowPose->m_palette.GetCount() >= bones) {
      std::memcpy(shadowPose->m_boneTransforms.GetData(), pose->m_boneTransforms.GetData(),
                  sizeof(CMatMatrix44) * (bones + 1));
      std::memcpy(shadowPose->m_skinTransforms.GetData(), pose->m_skinTransforms.GetData(),
                  sizeof(CMatMatrix44) * bones);
      std::memcpy(shadowPose->m_palette.GetData(), pose->m_palette.GetData(),
                  sizeof(CAniSkeletonPose::PaletteEntry) * bones);
    }
  }
  return posed;
}

// Reports the clip last started, not a queued one. The phase is a fraction of the clip: 0.25 of 2
// seconds gives 0.5.
bool CPlayerAnimation::GetCurrent(const CAniAnimation*& animation, float& time) const {
  if (!m_current) {
    animation = nullptr;
    time = 0.0f;
    return false;
  }
  animation = m_current;
  time = m_playback.phase * m_playback.duration;
  return true;
}

}  // namespace Game::BK
