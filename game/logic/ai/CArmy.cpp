/*
 * Keeps a control for each soldier of the army and steps them all. Soldiers of side 0 get local
 * controls, held here as raw owning pointers, while those of other sides are handed to the AI
 * controller. The squads and the command links also point at the local controls, so a control must
 * be taken out of both before it is deleted. An update first drops soldiers that have left, then
 * steps links, local controls and squads, and last the AI.
 */
#include "game/logic/ai/CArmy.h"

#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

CArmy::~CArmy() {
  // The list holds raw pointers, so destroying the members alone would leak the local controls.
  ClearLocalControls();
  m_controller.Clear();
}

void CArmy::ClearLocalControls() {
  m_squads.Clear();
  m_links.Clear();
  m_links.ClearControls();
  for (CPlayerControlLocal* c : m_controls) delete c;
  m_controls.clear();
}

void CArmy::Update(bool paused, float dt, CCombat* level) {
  // Works on a copy of the pointers, because RemoveControl erases from the very containers being
  // walked.
  std::vector<CPlayerControl*> all(m_controls.begin(), m_controls.end());
  for (const auto& [id, control] : m_controller.GetControls()) all.push_back(control.get());
  for (CPlayerControl* c : all) {
    if (!c->HasLeft()) continue;
    // The id is read first, since RemoveControl deletes the control it comes from.
    const int32_t id = c->GetPlayer().GetId();
    RemoveControl(id);
    if (level) level->RemovePlayer(id);
  }
  UpdateControls(paused, dt, level);
  if (!paused) m_controller.Update(dt, level);
}

void CArmy::UpdateControls(bool paused, float dt, CCombat* level) {
  // Planning is switched only on the update where the pause state changes, and before the early
  // return, so that the controls also learn of a pause that begins.
  if (paused != (m_paused != 0)) {
    m_paused = paused ? 1 : 0;
    for (CPlayerControlLocal* c : m_controls) c->SetPlanning(paused);
  }
  if (paused) return;
  m_links.Update(level);
  // Group moves place soldiers on the mesh of the level being run.
  if (level) m_squads.SetNavMesh(level->GetNavMesh());
  if (level)
    for (CPlayerControlLocal* c : m_controls)
      if (c->GetPlayer().IsActive()) c->Update(dt, *level);
  m_squads.Update(dt, level);
}

void CArmy::RebuildIndex() {
  const std::vector<CPlayerControl*> controls(m_controls.begin(), m_controls.end());
  m_squads.AssignToSquads(controls);
  m_squads.CreateSquadsForUnassigned(controls);
  for (CPlayerControlLocal* c : m_controls) m_links.SetControl(c->GetPlayer().GetId(), c);
}

// Only adds to the list: squads and links learn of the control through RebuildIndex or the further
// steps of GiveLocalControl.
CPlayerControlLocal* CArmy::AddLocalControl(CPlayer& player, CCombat& level, int32_t squadIndex) {
  auto* c = new CPlayerControlLocal(level, player);
  c->SetSquadIndex(squadIndex);
  m_controls.push_back(c);
  return c;
}

void CArmy::AssignControl(CPlayer& player, CCombat& level, const CAIOrder& order,
                          const CAIOrderTarget& target) {
  if (player.GetSide() != 0) {
    m_controller.AddControl(player, level, order, target);
    return;
  }
  AddLocalControl(player, level, order.first.id);
}

CPlayerControlLocal* CArmy::GiveLocalControl(CPlayer& player, CCombat& level, int32_t squadIndex) {
  player.CancelAction(0);
  // The old control goes first, so that the list never holds two for one id; lookups stop at the
  // first match.
  RemoveControl(player.GetId());
  CPlayerControlLocal* control = AddLocalControl(player, level, squadIndex);
  m_links.SetControl(player.GetId(), control);
  if (CPlayerSquad* squad = m_squads.GetSquad(squadIndex)) {
    if (squad->members.GetCount() < CPlayerSquadManager::kSquadSize) squad->members.Append(control);
    return control;
  }
  const std::vector<CPlayerControl*> one{control};
  // Reached when no squad has this index: -1 asks for a new squad, while 2 is passed on through
  // the control's own squad index. The list of one leaves the other controls out of it.
  if (squadIndex < 0)
    m_squads.CreateSquadsForUnassigned(one);
  else
    m_squads.AssignToSquads(one);
  return control;
}

void CArmy::RemoveControl(int32_t characterId) {
  if (CPlayerControlLocal* local = FindLocalControl(characterId)) {
    // Nothing may keep the deleted control: its formation, its squad and the command links.
    m_squads.RemovePlayer(local);
    if (CPlayerSquad* squad = m_squads.FindSquadOfPlayer(characterId)) {
      squad->members.Remove(local);
      squad->selection.Remove(local);
    }
    m_links.SetControl(characterId, nullptr);
    // RemoveLocalControl only unlinks the pointer, so the delete here is what frees it.
    delete RemoveLocalControl(characterId);
    return;
  }
  delete m_controller.RemoveControl(characterId);
}

CPlayerControl* CArmy::FindControl(int32_t characterId) {
  if (CPlayerControlLocal* local = FindLocalControl(characterId)) return local;
  return m_controller.GetControl(characterId);
}

CPlayerControlLocal* CArmy::RemoveLocalControl(int32_t characterId) {
  for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
    if ((*it)->GetPlayer().GetId() == characterId) {
      CPlayerControlLocal* c = *it;
      m_controls.erase(it);
      return c;
    }
  }
  return nullptr;
}

CPlayerControlLocal* CArmy::FindLocalControl(int32_t characterId) {
  for (CPlayerControlLocal* c : m_controls)
    if (c->GetPlayer().GetId() == characterId) return c;
  return nullptr;
}

const CPlayerControlLocal* CArmy::FindLocalControlConst(int32_t characterId) const {
  for (const CPlayerControlLocal* c : m_controls)
    if (c->GetPlayer().GetId() == characterId) return c;
  return nullptr;
}

}  // namespace Logic::BK
