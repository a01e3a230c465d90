/*
 * Builds a weapon and its attachment from their descriptions, places them and plays their shot
 * effects. PrepareResources has to run before the first shot, since it makes the effect parts that
 * firing switches between. AttachToHands turns two finger bones into the weapon's world transform
 * and the muzzle transform, and Fire starts an idle effect at the transform stored there. Both
 * classes share the helpers for the pool of five effects and for adding mesh nodes to the render
 * list.
 */
#include "game/game/tactical/CWeapon.h"

#include <cmath>

#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "game/game/CEquipmentBase.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/visual/CEffect.h"
#include "game/visual/CResource.h"

namespace Game::BK {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kEffectNodeFlag = 0x100;

// The bone's skin matrix (its bind space into its posed model space) as a row-vector placement.
CMatMatrix43 SkinMatrix(const CAniSkeletonPose& pose, uint32_t bone) {
  // With row vectors the left factor acts first: out of the bind pose, then into the posed one.
  // For a bone still in its bind pose the two cancel to the identity.
  const CMatMatrix44 skin = pose.GetSkeleton().GetBone(bone).inverseBind * pose.m_skinTransforms[bone];
  CMatMatrix43 out;
  for (int r = 0; r < 3; ++r) out.rotation.row[r] = CMatVector3(skin.m[r][0], skin.m[r][1], skin.m[r][2]);
  out.translation = CMatVector3(skin.m[3][0], skin.m[3][1], skin.m[3][2]);
  return out;
}

void MakeEffects(Visual::CEffectTemplate* t, Visual::CEffect* (&effects)[5]) {
  // Without a template all five entries stay null, which is why every loop over the effects tests
  // each one.
  if (!t) return;
  for (Visual::CEffect*& e : effects) {
    e = new Visual::CEffect(t, 0);
    e->SetNodeFlags(kEffectNodeFlag, true);
  }
}

void PrepareEffects(Visual::CEffect* (&effects)[5]) {
  for (Visual::CEffect* e : effects) {
    if (!e) continue;
    // Both parts are made up front, so that one effect can serve either kind of shot by visibility
    // alone.
    e->ActivatePart("default");
    e->CreatePart("burst");
    // The parts' nodes exist now: they carry the effect-element flag too.
    e->SetNodeFlags(kEffectNodeFlag, true);
  }
}

// The first effect that exists and does not play; null when all are busy or absent.
Visual::CEffect* IdleEffect(Visual::CEffect* (&effects)[5], int shotKind) {
  for (Visual::CEffect* e : effects) {
    // Playing effects are passed over, so up to five flashes can overlap; a shot that finds none
    // idle gets no flash.
    if (!e || e->IsPlaying()) continue;
    const bool burst = shotKind == 1 || shotKind == 2;
    e->SetPartVisible("default", !burst);
    e->SetPartVisible("burst", burst);
    return e;
  }
  return nullptr;
}

void UpdateAll(Visual::CEffect* (&effects)[5], float seconds) {
  for (Visual::CEffect* e : effects)
    if (e) e->Update(seconds);
}

void AddAllToRenderList(Visual::CEffect* (&effects)[5], CScnList& list) {
  for (Visual::CEffect* e : effects)
    if (e) e->AddShadowCasters(list, false);
}

// The mesh's drawable, shown nodes, each with its own transform in the node's copy of the record.
void AddMeshNodes(Visual::CResource* mesh, CScnObjectRecord& own, CScnList& list, CDspContext* context,
                  const CScnObjectRecord* given) {
  if (!mesh) return;
  // Without a given record, everything but the transform stays as the last call left it in the
  // caller's member.
  if (given) own = *given;
  for (CScnNode* node : mesh->GetAllNodes()) {
    const uint32_t flags = node->GetFlags();
    if ((flags & kScnNodeHidden) || !(flags & kScnNodeDrawable)) continue;
    own.transform = node->GetTransform();
    node->AddToRenderList(list, context, &own);
  }
}

}  // namespace

CMatMatrix43 OrthonormalizeRotation(const CMatMatrix43& m) {
  CMatMatrix43 out = m;
  for (CMatVector3& row : out.rotation.row) {
    const float length = row.Length();
    // Takes out scale only: (0, 2, 0) becomes (0, 1, 0), but the rows are not made perpendicular
    // to each other. The test keeps a zero row from dividing by zero.
    row = length > 0.0f ? row * (1.0f / length) : CMatVector3(0, 0, 0);
  }
  return out;
}

void RotateRows(CMatMatrix43& m, const CMatVector3& k, float a) {
  const float c = std::cos(a), s = std::sin(a);
  for (CMatVector3& v : m.rotation.row) {
    // This is v x k, not k x v, and it sets the sense of a positive angle: a quarter turn about +y
    // takes +x to +z. The axis must have length 1, or the last term scales the row.
    const CMatVector3 cross(v.y * k.z - v.z * k.y, v.z * k.x - v.x * k.z, v.x * k.y - v.y * k.x);
    v = v * c + cross * s + k * (k.Dot(v) * (1.0f - c));
  }
}

CWeapon::CWeapon(const CWeaponDescription* description) : m_description(description) {
  if (description && description->resourceTemplate) {
    // Two instances of one template, because the drawn mesh and the shadow mesh activate different
    // parts and carry different flags.
    m_mainMesh = new Visual::CResource(description->resourceTemplate, 0);
    m_shadowMesh = new Visual::CResource(description->resourceTemplate, 0);
  }
  if (description) MakeEffects(description->shotEffectTemplate, m_effects);
}

CWeapon::~CWeapon() {
  delete m_mainMesh;
  delete m_shadowMesh;
  for (Visual::CEffect* e : m_effects) delete e;
}

void CWeapon::PrepareResources() {
  if (m_mainMesh) {
    m_mainMesh->ActivatePart("default");
    m_mainMesh->SetNodeFlags(kScnNodeNotShadowed, true);
  }
  if (m_shadowMesh) {
    m_shadowMesh->ActivatePart("shadow");
    m_shadowMesh->SetNodeFlags(kScnNodeNotShadowed | kScnNodeShadowCaster, true);
    // The shadow mesh only casts; AddMeshNodes would skip its nodes without the drawable flag.
    m_shadowMesh->SetNodeFlags(kScnNodeDrawable, false);
  }
  PrepareEffects(m_effects);
}

void CWeapon::SelectVariant(bool hasAttachment) {
  if (!m_mainMesh) return;
  if (hasAttachment && m_mainMesh->CountPartNodes("upgradable") > 0)
    m_mainMesh->ShowOnlyPart("upgradable");
  else
    m_mainMesh->ShowOnlyPart("default");
}

void CWeapon::AttachToHands(const CAniSkeletonPose* pose, const CMatMatrix43* soldier) {
  if (!pose || !soldier) return;
  const CAniSkeleton& skeleton = pose->GetSkeleton();
  const int32_t right = skeleton.FindBone(CAniSkeleton::NameChecksum("Bone01_R_Finger1"));
  const int32_t left = skeleton.FindBone(CAniSkeleton::NameChecksum("Bone01_L_Finger1"));
  // Both indices are checked before they reach the bone and skin arrays; on a return the previous
  // placement stays.
  if (right < 0 || left < 0 || uint32_t(right) >= skeleton.GetBoneCount() ||
      uint32_t(left) >= skeleton.GetBoneCount())
    return;
  const CMatMatrix43 r = OrthonormalizeRotation(SkinMatrix(*pose, uint32_t(right)));
  const CMatMatrix43 l = OrthonormalizeRotation(SkinMatrix(*pose, uint32_t(left)));
  CMatMatrix43 w = r;
  w.translation.x += 0.1f;
  // The axis is copied because RotateRows overwrites the rows while it still reads the axis. The
  // translation is not turned, so the shift of 0.1 stays along the model's x.
  RotateRows(w, CMatVector3(w.rotation.row[1]), kHalfPi);
  if (m_description && m_description->GetDatabase()) {
    const Logic::BK::CItemDescription* record =
        m_description->GetDatabase()->FindItemDescription(int16_t(m_description->itemId));
    // A launcher lies turned by a further quarter.
    if (record && record->GetKind() == Logic::BK::ITEM_KIND_WEAPON && record->GetWeapon().weaponClass == 0)
      RotateRows(w, CMatVector3(w.rotation.row[1]), kHalfPi);
  }
  // Turns about row 2 as the steps above left it, so the order matters. For an identity hand and
  // no extra quarter, the rows are +z, +y, -x before this step and +y, -z, -x after it.
  RotateRows(w, CMatVector3(w.rotation.row[2]), -kHalfPi);
  if (twoHanded) {
    const CMatVector3 d = w.translation - l.translation;
    // Hands that meet give no direction: the weapon keeps the right hand's turn.
    if (d.Length() >= 1e-6f) {
      const CMatVector3 z = d.Normalized();
      const CMatVector3 x = Cross(CMatVector3(0, 1, 0), z).Normalized();
      const CMatVector3 y = Cross(z, x);
      // Hands exactly above each other leave no horizontal axis; the rotation from the right hand
      // then stays. Otherwise row 2 points from the left hand to the weapon's origin and row 0 is
      // level.
      if (x.LengthSquared() > 0.0f) {
        w.rotation.row[0] = x;
        w.rotation.row[1] = y;
        w.rotation.row[2] = z;
      }
    }
  }
  CMatMatrix43 world;
  for (int i = 0; i < 3; ++i) world.rotation.row[i] = soldier->rotation.Transform(w.rotation.row[i]);
  world.translation = soldier->rotation.Transform(w.translation) + soldier->translation;
  m_world = world;
  if (m_mainMesh) m_mainMesh->SetTransform(world);
  if (m_shadowMesh) m_shadowMesh->SetTransform(world);
  for (Visual::CEffect* e : m_effects)
    if (e && e->IsPlaying()) e->SetTransform(world);
  m_muzzle.rotation = world.rotation;
  // The anchor point is in the weapon's own space; without a description the muzzle is the
  // weapon's origin.
  m_muzzle.translation =
      world.TransformPoint(m_description ? m_description->anchorPoint : CMatVector3(0, 0, 0));
}

void CWeapon::Fire(int shotKind) {
  Visual::CEffect* e = IdleEffect(m_effects, shotKind);
  if (!e) return;
  e->SetTransform(m_world);
  e->Play(false);
}

void CWeapon::UpdateEffects(float seconds) { UpdateAll(m_effects, seconds); }

void CWeapon::AddEffectsToRenderList(CScnList& list) { AddAllToRenderList(m_effects, list); }

void CWeapon::AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) {
  if (!m_mainMesh) return;
  AddMeshNodes(m_mainMesh, m_record, list, context, record);
}

CWeaponAttachment::CWeaponAttachment(const CWeaponAttachmentDescription* description)
    : m_description(description) {
  if (description && description->resourceTemplate)
    m_mesh = new Visual::CResource(description->resourceTemplate, 0);
  if (description) MakeEffects(description->shotEffectTemplate, m_effects);
}

CWeaponAttachment::~CWeaponAttachment() {
  delete m_mesh;
  for (Visual::CEffect* e : m_effects) delete e;
}

void CWeaponAttachment::PrepareResources() {
  if (m_mesh) {
    m_mesh->ActivatePart("default");
    m_mesh->SetNodeFlags(kScnNodeNotShadowed, true);
  }
  PrepareEffects(m_effects);
}

void CWeaponAttachment::SetTransform(const CMatMatrix43& transform) {
  if (m_mesh) m_mesh->SetTransform(transform);
  // Idle effects move too, since Fire below sets no transform. The placement must therefore be
  // current before a shot.
  for (Visual::CEffect* e : m_effects)
    if (e) e->SetTransform(transform);
}

void CWeaponAttachment::Fire(int shotKind) {
  if (Visual::CEffect* e = IdleEffect(m_effects, shotKind)) e->Play(false);
}

void CWeaponAttachment::UpdateEffects(float seconds) { UpdateAll(m_effects, seconds); }

void CWeaponAttachment::AddEffectsToRenderList(CScnList& list) { AddAllToRenderList(m_effects, list); }

void CWeaponAttachment::AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) {
  if (!m_mesh) return;
  AddMeshNodes(m_mesh, m_record, list, context, record);
}

}  // namespace Game::BK
