// The scene node that draws a soldier's body: the body type's pose, a shared skin material and one mesh
// per worn clothing part, all skinned to that pose, with the soldier's weapon and attachment drawn along.
// A material modifier shows soldiers inside see-through buildings; a replacement and an extra-pass
// material carry the highlights.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display/mtl/CMtlMaterialModifierParams.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnAnimatedMeshNode.h"
#include "engine/scene/CScnNode.h"

class CDspMaterial;
class CDspMaterialOverrides;
class CMtlMaterialModifier;
class CMtlSkinLayered;

namespace Game::BK {

class CCharacterResources;
struct CBodyPartRecord;
class CWeapon;
class CWeaponAttachment;

// What the body display reads of a character: body type, skin colour and the worn items by slot.
struct CPlayerLook {
  int bodyType = 0;
  int skinColour = 0;
  // Slots 0 to 6 ("Cap" to "Feet"); -1 for none.
  int32_t items[7] = {-1, -1, -1, -1, -1, -1, -1};
  // Slot 7: every body attachment.
  std::vector<int32_t> attachments;
};

class CPlayerDisplay : public CScnNode {
 public:
  class CPart {
   public:
    CPart(const CBodyPartRecord* record, CAniSkeletonPose& pose);
    ~CPart();
    CPart(const CPart&) = delete;
    CPart& operator=(const CPart&) = delete;
    // Active materials = base materials, each wrapped in a modifier of the parameters when given.
    void ApplyOverride(const CMtlMaterialModifierParams* params);

    const CBodyPartRecord* record;
    std::unique_ptr<CDspMaterialOverrides> base;
    // The part's own layered material (a skin for heads), made on first need.
    std::unique_ptr<CDspMaterial> own;
    std::vector<CScnBonePalette> bindings;
    std::unique_ptr<CDspMaterialOverrides> active;
    std::vector<std::unique_ptr<CMtlMaterialModifier>> modifiers;
  };

  static constexpr int kSlots = 8;

  CPlayerDisplay(const CCharacterResources* resources, const CPlayerLook& look);
  ~CPlayerDisplay() override;

  // Slots other than 7 replace what they hold; slot 7 adds one more. -1 or an unknown part only empties.
  void SetPart(int slot, int32_t itemId);
  // Nothing when the same parameters (same object, same contents) are in force.
  void SetMaterialOverride(const CMtlMaterialModifierParams* params);

  CScnResource* GetResource() override;
  CAniSkeletonPose* GetSkeletonPose() override { return &m_pose; }
  void UpdateBounds() override {}
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;

  const std::vector<CPart*>& GetParts(int slot) const { return m_parts[slot & 7]; }
  CMtlSkinLayered* GetSkinMaterial() const { return m_skin.get(); }

  // Written by the soldier presentation; not owned.
  CDspMaterial* replacementMaterial = nullptr;
  CDspMaterial* extraPassMaterial = nullptr;
  CWeapon* weapon = nullptr;
  CWeaponAttachment* attachment = nullptr;

 private:
  void AddParts(CScnList& list, CScnObjectRecord* record, CDspMaterial* forced);

  const CCharacterResources* m_resources;
  CPlayerLook m_look;
  const CMtlMaterialModifierParams* m_params = nullptr;
  CMtlMaterialModifierParams m_paramsInForce;
  CAniSkeletonPose m_pose;
  std::unique_ptr<CMtlSkinLayered> m_skin;
  std::vector<CPart*> m_parts[kSlots];
};

}  // namespace Game::BK
