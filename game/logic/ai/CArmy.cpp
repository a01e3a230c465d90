#include "game/logic/ai/CArmy.h"

#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

CArmy::~CArmy() { ClearLocalControls(); }

void CArmy::ClearLocalControls() {
  m_squads.Clear();
  m_links.Clear();
  m_links.ClearControls();
  for (CPlayerControlLocal* c : m_controls) delete c;
  m_controls.clear();
}

void CArmy::Update(bool paused, float dt, CCombat* level) {
  for (size_t i = 0; i < m_controls.size();) {
    CPlayerControlLocal* c = m_controls[i];
    if (!c->HasLeft()) {
      ++i;
      continue;
    }
    const int32_t id = c->GetPlayer().GetId();
    m_controls.erase(m_controls.begin() + static_cast<std::ptrdiff_t>(i));
    delete c;
    if (level) level->RemovePlayer(id);
  }
  UpdateControls(paused, dt, level);
  if (!paused) m_controller.Update(dt, level);
}

void CArmy::UpdateControls(bool paused, float dt, CCombat* level) {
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

CPlayerControlLocal* CArmy::AddLocalControl(CPlayer& player, CCombat& level, int32_t squadIndex) {
  auto* c = new CPlayerControlLocal(level, player);
  c->SetSquadIndex(squadIndex);
  m_controls.push_back(c);
  return c;
}

void CArmy::AssignControl(CPlayer& player, CCombat& level, const CAIOrder& order) {
  if (player.GetSide() == 0) {
    AddLocalControl(player, level, order.first.id);
    return;
  }
  auto* control = new CPlayerControlAI(level, player, &m_controller);
  m_controller.AddControl(player.GetId(), control);
  m_controller.SetupBrain(*control, order, CAIOrderTarget());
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
