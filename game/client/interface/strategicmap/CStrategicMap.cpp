// The strategic map's module: what of it the desktop and the transitions use.
#include "game/client/interface/strategicmap/CStrategicMap.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {

const char* const kFinanceNames[] = {"FIN_Balance", "FIN_Income"};
// Messages of the transitions carry no icon.
constexpr int32_t kNoIcon = -1;

}  // namespace

CStrategicMap::CStrategicMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game), m_finances(kFinanceNames, 2) {
  m_eventLog = CEventLog::CreateForModule(desktop, rect);
  AddChild(m_eventLog);
  m_status = new CGlobal(desktop);
  m_status->Move(int16_t(rect.right - 272), int16_t(rect.top + 10));
  AddChild(m_status);
  // Last among the children: the panels above take the pointer first.
  m_satellite = new CStrategicMapSatellite(desktop, rect, game, CStrategicMapSatellite::kStrategicFlags);
  AddChild(m_satellite);
}

void CStrategicMap::CenterOn(const CMatVector2& position) {
  m_centre = position;
  ++m_centrings;
  m_satellite->SetCentre(position);
}

void CStrategicMap::RenderOffscreen(float) { m_satellite->RenderOffscreen(); }

CStrategicMap::~CStrategicMap() = default;

void CStrategicMap::ShowMessage(int kind, const std::u16string& text) {
  m_messages.push_back({kind, text, 0});
  m_eventLog->AddEntry(kNoIcon, text, kind);
}

bool CStrategicMap::Update(CUIControls& input, float seconds) {
  m_eventLog->Update(seconds);
  Logic::BK::CSystem* rules = m_game != nullptr ? m_game->GetRules() : nullptr;
  Logic::BK::CWorld* world = rules != nullptr ? rules->GetWorld() : nullptr;
  if (world != nullptr && world != m_mapWorld) {
    // A new or loaded world: its map variant's tiles and limits, centred on the first squad in the field.
    m_mapWorld = world;
    const float side = world->GetMapSize();
    m_satellite->SetBounds({side, side}, {side, side}, {side, side});
    if (world->mode == 1)
      m_satellite->SetZoomLimits(1.2f, 3.0f);
    else
      m_satellite->SetZoomLimits(1.5f, 5.0f);
    m_satellite->LoadTiles(world->mode == 1 ? 1 : 0);
    CMatVector2 centre{side * 0.5f, side * 0.5f};
    for (const auto& squad : world->GetTroops().GetPlayerSquads())
      if (squad && squad->GetMemberCount() > 0) {
        centre = squad->position;
        break;
      }
    if (m_centrings > 0) centre = m_centre;
    m_satellite->SetZoom(m_satellite->GetMinimumZoom());
    m_satellite->SetCentre(centre);
    m_satellite->SnapToTarget();
  }
  return CModule::Update(input, seconds);
}

}  // namespace Client::Interface
