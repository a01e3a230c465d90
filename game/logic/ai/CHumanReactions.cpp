#include "game/logic/ai/CHumanReactions.h"

#include <vector>

#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

CMercenaryRecord* CHumanReactions::FindRecord(const std::string& name) {
  auto it = m_records.find(name);
  return it == m_records.end() ? nullptr : &it->second;
}

namespace {

void NotifyComradesOf(CWorldCharacter& character, CCombat& level, int32_t kind) {
  std::vector<CPlayer*> own;
  level.GetOwnPlayers(own);
  for (CPlayer* p : own)
    if (&p->GetCharacter() != &character) p->GetCharacter().NotifyRelation(character, kind);
}

}  // namespace

void PostCharacterEvent(CWorldCharacter& character, CHumanReactions* reactions, CCombat* level,
                        const CCharacterEvent& event) {
  if (character.GetSide() != 0 || !level) {
    character.events.Post(event);
    return;
  }
  if (event.type == 4 || event.type == 45) {
    character.events.Post(event);
    NotifyComradesOf(character, *level, event.type == 4 ? 3 : 4);
    return;
  }
  if (event.type == 8) {
    if (CMercenaryRecord* record = reactions ? reactions->FindRecord(character.name) : nullptr) {
      if (!record->commented) {
        record->commented = true;
        CCharacterEvent comment;
        InitCharacterEvent(comment, 61, event.position, 0.2f);
        character.events.Post(comment);
      }
    }
    const CKnowledgePlayer* seen = level->GetHumanKnowledge().FindPlayer(event.value);
    if (seen && seen->kind == PERCEIVED_SEEN && seen->age <= 40.0f) return;
  }
  character.events.Post(event);
}

CPskActorLayout* CreateCombatItemLayout(int32_t kind) {
  if (!g_pPskMain || (kind != 2 && kind != 6)) return nullptr;
  const bool smoke = kind == 2;
  CPskMaterial* material = g_pPskMain->CreateMaterial(smoke ? "smokesphere" : "grenade");
  material->SetStaticFriction(smoke ? 0.0f : 0.3f, -1);
  material->SetDynamicFriction(smoke ? 0.0f : 0.1f, -1);
  material->SetRestitution(smoke ? 0.0f : 0.2f);
  material->Apply();
  CPskActorLayout* layout =
      g_pPskMain->CreateActorLayout(smoke ? "smokesphere" : "grenade", smoke, false, smoke ? 5 : 1);
  if (!layout) return nullptr;
  if (smoke) {
    layout->AddSphere(material, 8.0f, CMatMatrix43());
    layout->SetMass(0.0001f);
  } else {
    layout->AddCapsule(material, 0.5f, 1.0f, CMatMatrix43());
    layout->SetMass(10.0f);
  }
  return layout;
}

}  // namespace Logic::BK
