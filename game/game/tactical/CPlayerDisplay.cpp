/*
 * Assembles a character from separate body part meshes that share one skeleton pose, and submits
 * them for drawing with the weapon and attachment. The constructor prepares the pose and the
 * common skin material first, because each part made by SetPart binds to the pose and may use that
 * skin. A part keeps two material lists: the base one chosen by SetPart, and the active one, which
 * ApplyOverride derives from it and AddParts draws. Changing the override therefore rebuilds only
 * the active lists.
 */
#include "game/game/tactical/CPlayerDisplay.h"

#include <strings.h>

#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnSkinning.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CWeapon.h"
#include "game/visual/CResource.h"

namespace Game::BK {

namespace {

// Returns a reference in every case: without a valid body skeleton it is the static one with no
// bones, so the pose can still be constructed.
const CAniSkeleton& BodySkeleton(const CCharacterResources* resources, int bodyType) {
  static const CAniSkeleton kNoBones{std::vector<int32_t>{}};
  const CScnResource* body = resources ? resources->GetBodyMesh(bodyType) : nullptr;
  const CAniSkeleton* s = body ? body->GetSkeleton() : nullptr;
  return s && s->IsValid() ? *s : kNoBones;
}

// The name field may fill its array with no terminator, so it is copied into a zeroed buffer one
// byte longer before the comparison, which ignores case.
bool NamedAs(const CDspMaterialGroup& group, const char* name) {
  char own[sizeof(group.name) + 1] = {};
  for (size_t i = 0; i < sizeof(group.name) && group.name[i]; ++i) own[i] = group.name[i];
  return strcasecmp(own, name) == 0;
}

}  // namespace

// The record must not be null. A resource without a mesh file gives empty material lists and no
// bindings, so such a part draws nothing.
CPlayerDisplay::CPart::CPart(const CBodyPartRecord* record, CAniSkeletonPose& pose) : record(record) {
  const CScnResource* resource = record->resource;
  const CDspMeshFile* file = resource ? resource->GetMeshFile() : nullptr;
  if (file) {
    base = std::make_unique<CDspMaterialOverrides>(*file);
    active = std::make_unique<CDspMaterialOverrides>(*file);
  } else {
    base = std::make_unique<CDspMaterialOverrides>(std::span<CDspMaterial* const>());
    active = std::make_unique<CDspMaterialOverrides>(std::span<CDspMaterial* const>());
  }
  // One binding per sub-mesh: the mesh's joint list over the display's pose.
  bindings.resize(file ? file->GetSubMeshCount() : 0);
  BindBonePalettes(bindings.data(), uint32_t(bindings.size()), resource, pose);
}

CPlayerDisplay::CPart::~CPart() = default;

// Starts again from the base materials each time, so overrides never stack. Null parameters leave
// the plain base list. Since the modifiers wrap base materials, this must run again after the base
// list changes, as SetPart does.
void CPlayerDisplay::CPart::ApplyOverride(const CMtlMaterialModifierParams* params) {
  modifiers.clear();
  for (uint32_t i = 0; i < base->GetCount(); ++i) active->Set(i, base->Get(i));
  if (!params) return;
  for (uint32_t i = 0; i < base->GetCount(); ++i) {
    if (!base->Get(i)) continue;
    modifiers.push_back(std::make_unique<CMtlMaterialModifier>(base->Get(i), *params));
    active->Set(i, modifiers.back().get());
  }
}

CPlayerDisplay::CPlayerDisplay(const CCharacterResources* resources, const CPlayerLook& look)
    : m_resources(resources), m_look(look), m_pose(BodySkeleton(resources, look.bodyType)) {
  SetBounds(CMatBox(CMatVector3(-15, -20, -15), CMatVector3(15, 20, 15)));
  m_flags |= kScnNodeDrawable | kScnNodeNotShadowed;
  m_pose.Evaluate();
  m_pose.BuildPalette();
  CDspTexture* diffuse = resources ? resources->GetSkinDiffuse(look.bodyType, look.skinColour) : nullptr;
  CDspTexture* normal = resources ? resources->GetSkinNormal(look.bodyType) : nullptr;
  CDspTexture* third = resources ? resources->GetSkinThird(look.bodyType) : nullptr;
  // A bare torso wears a skin of its own: arms and neck match it.
  if (resources && look.items[3] != -1) {
    // The torso is recognised by its resource name. All three textures are taken from its record
    // together, so the skin never mixes two sources.
    const CBodyPartRecord* torso = resources->FindPart(3, look.items[3], look.bodyType);
    if (torso && torso->resource && torso->resource->GetName().find("torso_naked") != std::string::npos) {
      diffuse = torso->diffuse.get();
      normal = torso->normal.get();
      third = torso->third.get();
    }
  }
  // Must exist before the first SetPart, which hands this one material to the skin groups of all
  // slots but slot 1.
  m_skin = std::make_unique<CMtlSkinLayered>(diffuse, normal, third);
  for (int slot = 0; slot < 7; ++slot)
    if (look.items[slot] != -1) SetPart(slot, look.items[slot]);
  for (int32_t item : look.attachments) SetPart(7, item);
  RefreshBounds();
}

// The slots own their parts through plain pointers. They are deleted here, while the pose and the
// common skin they refer to still exist.
CPlayerDisplay::~CPlayerDisplay() {
  for (std::vector<CPart*>& slot : m_parts) {
    for (CPart* part : slot) delete part;
    slot.clear();
  }
}

// Slots 0 to 6 hold at most one part, and the old one goes even if the new item is -1 or has no
// record, which leaves the slot empty. Slot 7 collects attachments: each call adds one, and -1
// does nothing there.
void CPlayerDisplay::SetPart(int slot, int32_t itemId) {
  if (slot < 0 || slot >= kSlots) return;
  if (slot != 7) {
    for (CPart* part : m_parts[slot]) delete part;
    m_parts[slot].clear();
  }
  if (itemId == -1 || !m_resources) return;
  const CBodyPartRecord* record = m_resources->FindPart(slot, itemId, m_look.bodyType);
  if (!record || !record->resource) return;
  auto part = std::make_unique<CPart>(record, m_pose);
  const CDspMeshFile* file = record->resource->GetMeshFile();
  const uint32_t groups = file ? file->GetMaterialGroupCount() : 0;
  for (uint32_t g = 0; g < groups; ++g) {
    const CDspMaterialGroup& group = file->GetMaterialGroup(g);
    CDspMaterial* chosen = nullptr;
    if (slot == 1) {
      if (NamedAs(group, "m_eyes_sh")) continue;  // the eyes keep the mesh's own material
      // Created at the first group that needs it and shared by the part's later groups.
      if (!part->own) {
        auto skin = std::make_unique<CMtlSkinLayered>(record->diffuse.get(), record->normal.get(),
                                                      record->third.get());
        if (record->fourth) skin->SetLayer(CMtlSkinLayeredParameter::kOverlayA, record->fourth.get());
        part->own = std::move(skin);
      }
      chosen = part->own.get();
    } else if (NamedAs(group, "m_skin_sh")) {
      chosen = m_skin.get();
    } else {
      if (!part->own)
        part->own = std::make_unique<CMtlTangentNormalLayered>(record->diffuse.get(), record->normal.get(),
                                                               record->third.get());
      chosen = part->own.get();
    }
    // A group covers a run of sub-meshes: first 2 and count 3 means 2, 3 and 4. The run is cut off
    // at the end of the material list.
    for (uint32_t i = group.firstSubMesh; i < uint32_t(group.firstSubMesh) + group.subMeshCount; ++i) {
      if (i >= part->base->GetCount()) break;
      part->base->Set(i, chosen);
      part->active->Set(i, chosen);
    }
  }
  // A part put on while an override is in force takes it on at once. The parameters are read
  // through the stored pointer, so they must outlive their use here.
  part->ApplyOverride(m_params);
  m_parts[slot].push_back(part.release());
}

void CPlayerDisplay::SetMaterialOverride(const CMtlMaterialModifierParams* params) {
  // The caller may change the same parameter object in place, which the pointer alone would not
  // reveal; the values are therefore compared with the copy from the last change. Passing null
  // twice does nothing.
  if (params == m_params && (!params || *params == m_paramsInForce)) return;
  m_params = params;
  if (params) m_paramsInForce = *params;
  for (std::vector<CPart*>& slot : m_parts)
    for (CPart* part : slot) part->ApplyOverride(params);
}

CScnResource* CPlayerDisplay::GetResource() {
  return m_resources ? m_resources->GetBodyMesh(m_look.bodyType) : nullptr;
}

// A forced material replaces those of all sub-meshes; null means each part's active list. The
// resource needs no null check, since SetPart refuses records without one.
void CPlayerDisplay::AddParts(CScnList& list, CScnObjectRecord* record, CDspMaterial* forced) {
  for (std::vector<CPart*>& slot : m_parts)
    for (CPart* part : slot) {
      const CDspMeshFile* file = part->record->resource->GetMeshFile();
      if (!file) continue;
      for (uint32_t i = 0; i < file->GetSubMeshCount() && i < part->bindings.size(); ++i) {
        CScnBonePalette& palette = part->bindings[i];
        // The pointer is renewed on every submission, because a remade palette would leave the one
        // stored at binding pointing to old memory.
        palette.matrices =
            reinterpret_cast<const float*>(m_pose.m_palette.GetData());  // may have been remade
        const CScnItemData data{palette.valid ? &palette : nullptr, 0, nullptr};
        list.AddRenderItem(forced ? forced : part->active->Get(i), record, file->GetSubMesh(i).mesh, nullptr,
                           &data);
      }
    }
}

// With an extra pass material the figure is submitted twice: 12 sub-meshes make 24 items, the
// extra ones first. The replacement material affects only the body parts, not the weapon or
// attachment.
void CPlayerDisplay::AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) {
  if (extraPassMaterial) {
    AddParts(list, record, extraPassMaterial);
    if (weapon && weapon->GetMainMesh()) {
      weapon->GetMainMesh()->SetMaterialOverride(extraPassMaterial);
      weapon->AddToRenderList(list, context, record);
      // Cleared before the normal submission below, which would otherwise draw the weapon with the
      // extra pass material again.
      weapon->GetMainMesh()->SetMaterialOverride(nullptr);
    }
    if (attachment && attachment->GetMesh()) {
      attachment->GetMesh()->SetMaterialOverride(extraPassMaterial);
      attachment->AddToRenderList(list, context, record);
      attachment->GetMesh()->SetMaterialOverride(nullptr);
    }
  }
  AddParts(list, record, replacementMaterial);
  if (weapon) weapon->AddToRenderList(list, context, record);
  if (attachment) attachment->AddToRenderList(list, context, record);
}

}  // namespace Game::BK
