/*
 * Feeds a soldier's movement to the water and move effects. The constructor draws the effect keys
 * and looks up the two toe bones; each Update reports the whole body to the water, then samples
 * the current clip for each toe, builds the toe's world transform and passes it to the move
 * effects. The sampled transforms live in one buffer shared by all instances, so its contents hold
 * only until the next toe is sampled.
 */
#include "game/game/tactical/CPlayerFootEffects.h"

#include <cmath>
#include <vector>

#include "code_shared/base/CBaseAlignedArray.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/tactical/CPlayerAnimation.h"
#include "game/game/tactical/CWeapon.h"

namespace Game::BK {

namespace {

// The local transforms every soldier samples its toes into (main thread only), with its users.
CBaseAlignedArray<CAniSlot>* s_buffer = nullptr;
// The buffer exists exactly while this is above 0.
int32_t s_users = 0;

// Each bone has two slots, translation then rotation. The one value (0, 0, 0, 1) suits both, as a
// zero translation and as the identity quaternion.
void ResetSlots(CBaseAlignedArray<CAniSlot>& slots) {
  // Tracks the clip lacks stay at rest: no translation, the identity rotation.
  for (size_t i = 0; i < slots.GetCount(); ++i) slots[i] = CAniSlot{{0.0f, 0.0f, 0.0f, 1.0f}};
}

}  // namespace

int32_t CPlayerFootEffects::GetBufferUsers() { return s_users; }
bool CPlayerFootEffects::HasBuffer() { return s_buffer != nullptr; }

CPlayerFootEffects::CPlayerFootEffects(const CAniSkeleton* skeleton, const CPlayerAnimation* animation,
                                       CWaterManager* water, CMoveEffectManager* move,
                                       const CMoveEffectRules* moveRules)
    : m_skeleton(skeleton), m_animation(animation), m_water(water), m_move(move) {
  if (!s_buffer) s_buffer = new CBaseAlignedArray<CAniSlot>();
  ++s_users;
  if (m_water) m_waterKey = m_water->NextKey() + 1;
  if (moveRules) m_moveType = moveRules->GetMoveType("HumanStanding");
  for (int k = 0; k < 2; ++k) {
    if (m_move) m_toeKeys[k] = m_move->NextKey();
    // Update skips a toe whose bone index is negative.
    if (m_skeleton) m_toeBones[k] = m_skeleton->FindBone(CAniSkeleton::NameChecksum(kToeBones[k]));
  }
}

CPlayerFootEffects::~CPlayerFootEffects() {
  // The buffer is shared: only the last soldier frees it.
  if (--s_users == 0) {
    delete s_buffer;
    // Back to null, so that the next constructor allocates a new buffer.
    s_buffer = nullptr;
  }
}

// Reads the shared buffer, so it must follow the sampling for the same skeleton directly.
CMatMatrix43 CPlayerFootEffects::ToeModelTransform(int32_t bone) const {
  const CBaseAlignedArray<CAniSlot>& slots = *s_buffer;
  // The chain from the toe to its root, bounded by the bone count so that a looped parent table ends.
  std::vector<int32_t> chain;
  const int32_t count = int32_t(m_skeleton->GetBoneCount());
  for (int32_t b = bone; b >= 0 && b < count && int32_t(chain.size()) < count;
       b = m_skeleton->GetBoneRecord(uint32_t(b)).Parent())
    chain.push_back(b);
  CMatMatrix44 model = CMatMatrix44::Identity();
  // Walks the chain backwards, from root to toe, because each bone's local transform is composed
  // with its parent's finished model transform.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const size_t i = size_t(*it);
    // Bone 5 uses slots 10 and 11; a buffer too short for a bone ends the walk with what has been
    // composed so far.
    if (2 * i + 1 >= slots.GetCount()) break;
    float r[3][3];
    QuaternionToMatrix(slots[2 * i + 1].v, r);
    CMatMatrix44 next;
    ComposeWithParent(r, slots[2 * i].v, model, next);
    model = next;
  }
  CMatMatrix43 out;
  for (int row = 0; row < 3; ++row)
    out.rotation.row[row] = CMatVector3(model.m[row][0], model.m[row][1], model.m[row][2]);
  // The translation is in the fourth row of the 4x4 matrix.
  out.translation = CMatVector3(model.m[3][0], model.m[3][1], model.m[3][2]);
  return out;
}

void CPlayerFootEffects::Update(float seconds, const CMatBox& box, const CMatMatrix43& transform,
                                float heading, const CMatVector3& velocity, bool seeThrough) {
  const CMatVector3 displacement = velocity * seconds;
  const float speed = velocity.Length();
  // Comes before the early return below, so the water is served even when no clip is playing.
  if (m_water) m_water->Evaluate(m_waterKey, 0, box, transform, displacement, speed, -1.5707964f);

  const CAniAnimation* clip = nullptr;
  float time = 0.0f;
  if (!m_animation || !m_skeleton || !m_animation->GetCurrent(clip, time) || !clip) return;
  CBaseAlignedArray<CAniSlot>& slots = *s_buffer;
  const size_t needed = size_t(m_skeleton->GetBoneCount()) * 2;
  const float duration = clip->GetClipDuration();
  // The samplers take a fraction of the clip: 0.5 seconds into a 2 second clip is 0.25. A clip
  // without length stays at its start.
  const float phase = duration > 0.0f ? time / duration : 0.0f;
  for (int k = 0; k < 2; ++k) {
    if (m_toeBones[k] < 0) continue;
    // Each toe keeps its own sampler and binds it again only when the clip changes.
    if (m_toeSamplers[k].GetClip() != clip) m_toeSamplers[k].Bind(clip, *m_skeleton);
    // Grows to the largest skeleton seen and is not shrunk for a smaller one.
    if (slots.GetCount() < needed) slots.SetCount(needed);
    // Without this, values left by the other toe or another soldier would show through in bones
    // the clip does not move.
    ResetSlots(slots);
    m_toeSamplers[k].Sample(&slots[0], phase);
    // The rotation is made orthonormal in model space, before the soldier's transform places the
    // toe in the world.
    m_toeWorld[k] = transform * OrthonormalizeRotation(ToeModelTransform(m_toeBones[k]));
    if (m_move)
      m_move->Evaluate(m_moveType, m_toeKeys[k], k, m_toeWorld[k], box, transform, heading, displacement,
                       speed, seeThrough ? 1u : 0u);
  }
}

}  // namespace Game::BK
