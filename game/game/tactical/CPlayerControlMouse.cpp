#include "game/game/tactical/CPlayerControlMouse.h"

namespace Game::BK {

CPlayerControlMouse::CPlayerControlMouse(Logic::BK::CPlayerSquadManager* squads, CCameraController* camera,
                                         CAudio* audio, CCursor* cursor)
    : m_squads(squads), m_camera(camera), m_audio(audio), m_cursor(cursor) {}

CPlayerControlMouse::~CPlayerControlMouse() = default;

void CPlayerControlMouse::CreateMarkers(Visual::CTemplateManager*) {}
void CPlayerControlMouse::Reset() { m_current = nullptr; }

bool CPlayerControlMouse::Update(const std::map<int32_t, std::unique_ptr<CPlayer>>&, float, const CCamBase*,
                                 Logic::BK::CSystem*, bool, bool) {
  return false;
}

void CPlayerControlMouse::UpdateMarkers(float, float) {}
void CPlayerControlMouse::UpdateSeeThroughGroups(Visual::BK::CSystem*, const std::vector<Logic::BK::CPlayer*>&) {}
void CPlayerControlMouse::CollectPreviews(std::vector<Game::CWorldViewItem*>&) {}
void CPlayerControlMouse::CollectMarkers(std::vector<Game::CWorldViewItem*>&) {}
int32_t CPlayerControlMouse::GetCurrentCharacterId() const { return -1; }

}  // namespace Game::BK
