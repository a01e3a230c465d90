// The combat screen's module: what of it the desktop and the transitions use.
#include "game/client/interface/combat/CCombatHUD.h"

#include "engine/display/CDspMain.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {

// Messages of the transitions carry no icon.
constexpr int32_t kNoIcon = -1;

}  // namespace

CCombatHUD::CCombatHUD(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game) {
  m_eventLog = CEventLog::CreateForModule(desktop, rect);
  AddChild(m_eventLog);
  m_status = new CGlobal(desktop);
  m_status->Move(int16_t(rect.right - 272), int16_t(rect.top + 10));
  AddChild(m_status);
}

CCombatHUD::~CCombatHUD() = default;

void CCombatHUD::SetPortraits() {
  m_portraitCount = 0;
  Logic::BK::CSystem* rules = m_game ? m_game->GetRules() : nullptr;
  Logic::BK::CSystemLevelInstance* level = rules ? rules->GetLevelInstance() : nullptr;
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  Game::BK::CCharacterResources* resources = m_game ? m_game->GetCharacterResources() : nullptr;
  if (level == nullptr || world == nullptr || resources == nullptr || CDspMain::Get() == nullptr) return;
  std::vector<Logic::BK::CPlayer*> own;
  level->GetCombat().GetOwnPlayers(own);
  for (Logic::BK::CPlayer* player : own) {
    if (m_portraitCount == kPortraits) break;
    std::unique_ptr<CPortraitRenderer>& portrait = m_portraits[m_portraitCount];
    if (!portrait) portrait = std::make_unique<CPortraitRenderer>(kPortraitSize, kPortraitSize);
    portrait->SetCharacter(*resources, CPortraitCharacter::From(player->GetCharacter(), world->GetConfig()), false);
    ++m_portraitCount;
  }
}

void CCombatHUD::RenderOffscreen(float seconds) {
  Game::BK::CCharacterResources* resources = m_game ? m_game->GetCharacterResources() : nullptr;
  if (resources == nullptr) return;
  for (int i = 0; i < m_portraitCount; ++i) {
    m_portraits[i]->Render(*resources, seconds);
    ++m_portraitRenders;
  }
}

void CCombatHUD::ShowMessage(int kind, const std::u16string& text, int value) {
  m_messages.push_back({kind, text, value});
  m_eventLog->AddEntry(kNoIcon, text, kind);
}

bool CCombatHUD::Update(CUIControls& input, float seconds) {
  m_eventLog->Update(seconds);
  if (m_desktop != nullptr) m_status->Update(m_desktop->GetRules());
  return CModule::Update(input, seconds);
}

}  // namespace Client::Interface
