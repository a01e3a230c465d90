// A soldier's visible weapon and its mounted attachment as scene nodes: their meshes and five muzzle-flash
// effects each, made from the equipment descriptions. The soldier presentation places the weapon in the
// hands every frame, the attachment at the weapon's muzzle, and fires their effects on shots.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnNode.h"

class CAniSkeletonPose;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CResource;
}  // namespace Visual

namespace Game::BK {

class CWeaponDescription;
class CWeaponAttachmentDescription;

// Each row normalised on its own (a zero row stays zero); the translation kept.
CMatMatrix43 OrthonormalizeRotation(const CMatMatrix43& m);
// Every rotation row of m turned about the unit axis by the angle.
void RotateRows(CMatMatrix43& m, const CMatVector3& axis, float angle);

class CWeapon : public CScnNode {
 public:
  static constexpr int kEffects = 5;
  explicit CWeapon(const CWeaponDescription* description);
  ~CWeapon() override;

  // The main mesh's "default" and the shadow mesh's "shadow" parts made and flagged; the effects' parts.
  void PrepareResources();
  // "upgradable" with an attachment when the model has such a part, else "default".
  void SelectVariant(bool hasAttachment);
  // In the hands of the pose (between its finger bones), in the soldier's space; nothing changes when a
  // finger bone is missing.
  void AttachToHands(const CAniSkeletonPose* pose, const CMatMatrix43* soldier);
  // The first idle effect: kinds 1 and 2 show "burst", the others "default".
  void Fire(int shotKind);
  void UpdateEffects(float seconds);
  void AddEffectsToRenderList(CScnList& list);
  void UpdateBounds() override {}
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;

  const CWeaponDescription* GetDescription() const { return m_description; }
  Visual::CResource* GetMainMesh() const { return m_mainMesh; }
  Visual::CResource* GetShadowMesh() const { return m_shadowMesh; }
  Visual::CEffect* GetEffect(int i) const { return i >= 0 && i < kEffects ? m_effects[i] : nullptr; }
  const CMatMatrix43& GetWorldTransform() const { return m_world; }
  const CMatMatrix43& GetMuzzleTransform() const { return m_muzzle; }

  // Set by the soldier presentation while the animation holds the weapon with both hands.
  bool twoHanded = false;

 private:
  const CWeaponDescription* m_description;
  CMatMatrix43 m_muzzle;
  CScnObjectRecord m_record;
  Visual::CResource* m_mainMesh = nullptr;
  Visual::CResource* m_shadowMesh = nullptr;
  Visual::CEffect* m_effects[kEffects] = {};
  CMatMatrix43 m_world;
};

class CWeaponAttachment : public CScnNode {
 public:
  static constexpr int kEffects = 5;
  explicit CWeaponAttachment(const CWeaponAttachmentDescription* description);
  ~CWeaponAttachment() override;

  void PrepareResources();
  // The mesh and every effect, playing or not.
  void SetTransform(const CMatMatrix43& transform);
  // As the weapon's, but the effect already follows SetTransform.
  void Fire(int shotKind);
  void UpdateEffects(float seconds);
  void AddEffectsToRenderList(CScnList& list);
  void UpdateBounds() override {}
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;

  const CWeaponAttachmentDescription* GetDescription() const { return m_description; }
  Visual::CResource* GetMesh() const { return m_mesh; }
  Visual::CEffect* GetEffect(int i) const { return i >= 0 && i < kEffects ? m_effects[i] : nullptr; }

 private:
  const CWeaponAttachmentDescription* m_description;
  CScnObjectRecord m_record;
  Visual::CResource* m_mesh = nullptr;
  Visual::CEffect* m_effects[kEffects] = {};
};

}  // namespace Game::BK
