// The strategic map's module: what of it the desktop and the transitions use.
#include "game/client/interface/strategicmap/CStrategicMap.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/combat/CEventLog.h"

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
}

CStrategicMap::~CStrategicMap() = default;

void CStrategicMap::ShowMessage(int kind, const std::u16string& text) {
  m_messages.push_back({kind, text, 0});
  m_eventLog->AddEntry(kNoIcon, text, kind);
}

bool CStrategicMap::Update(CUIControls& input, float seconds) {
  m_eventLog->Update(seconds);
  return CModule::Update(input, seconds);
}

}  // namespace Client::Interface
