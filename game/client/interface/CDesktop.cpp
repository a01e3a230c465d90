#include "game/client/interface/CDesktop.h"

#include "game/game/tactical/CSystem.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/ui/UIFormat.h"
#include "platform/win32/WinMessageBox.h"

namespace Client::Interface {

namespace {

const char* const kFontNames[] = {"universe", "fixed", "courier", "verdana_bold"};
const char* const kContextNames[kTextContexts] = {"EMainTextID",      "EHelpTextID",  "EMailTextID",
                                                  "EEquipmentTextID", "ECharTextID", "EQuestTextID"};
const char* const kContextFiles[kTextContexts] = {"main", "help", "mail", "equipment", "character", "quests"};

constexpr int32_t kSquadFormatText = 793;
constexpr int32_t kSquadLetterText = 796;

// The cast's mugshots: sheet and top-left corner of each 96 x 96 cell.
struct SMugshot {
  const char* key;
  int sheet;
  int16_t x, y;
};
const SMugshot kMugshots[] = {
    {"Ansel Brook", 0, 0, 0},           {"Corra Fenn", 0, 100, 0},          {"Dorran Pike", 0, 200, 0},
    {"Wren Calloway", 0, 300, 0},       {"Tamsin Oake", 0, 400, 0},         {"Wenna Harrow", 0, 500, 0},
    {"Edric Vell", 0, 600, 0},          {"Garrison Soldier", 0, 700, 0},    {"Garrison Corporal", 0, 0, 100},
    {"Garrison Sergeant", 0, 100, 100}, {"Garrison Veteran", 0, 200, 100}, {"Garrison Captain", 0, 300, 100},
    {"Militia Volunteer", 0, 400, 100}, {nullptr, 0, 0, 0},
};

const std::u16string kNoText;

}  // namespace

void CopyViewSnapshot(CViewSnapshot& destination, const CViewSnapshot& source) { destination = source; }

void CDesktop::PostRender(CUIDisplay& display) {
  if (m_game != nullptr && m_module == kModuleCombat) m_game->DrawInterfaceOverlay(display);
}

CDesktop::CDesktop(const std::string& gameFolder, const std::string& dataFolder, Game::BK::CSystem* game,
                   CInterfaceHost* host, const CDesktopRect& rect, Game::BK::CCursor* cursor, CFadeQuad* fadeQuad,
                   CDesktopCallbacks* callbacks)
    : CUIDesktop(CUIRect{int16_t(rect.left), int16_t(rect.top), int16_t(rect.right), int16_t(rect.bottom)}, 20000,
                 2000, 1500, 3200),
      m_gameFolder(gameFolder),
      m_dataFolder(dataFolder),
      m_game(game),
      m_host(host),
      m_cursor(cursor),
      m_fadeQuad(fadeQuad),
      m_callbacks(callbacks) {
  const std::string folder = dataFolder + "interface\\";
  if (!CFsFileSystem::Instance().FileExists(folder + "interface.cui")) return;
  for (const char* name : kFontNames) LoadFont(name, folder + name + ".jff");
  m_templates = std::make_unique<CUITemplates>(folder + "interface.cui");
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  const std::string language = GetLanguageCode(info ? info->GetLanguageIndex() : 0, true);
  for (int i = 0; i < kTextContexts; ++i) {
    m_textContexts[i] = m_templates->FindIdByName(kContextNames[i]);
    LoadTextTable(folder + kContextFiles[i] + ".ctx", language, m_textContexts[i]);
  }
}

CDesktop::~CDesktop() = default;

void CDesktop::CreateScreens(CBaseProgress* progress) {
  if (progress != nullptr) {
    progress->BeginStep(0.5f, "Interface");
    Win32::OutputDebugStringA("Loading: Interface\n");
  }
  if (m_templates)
    m_templates->CreateResources(progress, *this, m_dataFolder + "interface\\");
  else if (progress != nullptr)
    progress->Advance(1.0f, true);
  if (progress != nullptr) progress->EndStep();
  m_screensCreated = true;
}

void CDesktop::SwitchModule(int module) {
  if (module < 0 || module > kModuleNone) return;
  m_module = module;
  ++m_switches;
}

const std::u16string& CDesktop::GetText(int context, int32_t id) const {
  const CUIText* table = GetTextTable(GetTextContextId(context));
  return table ? table->GetText(uint32_t(id)) : kNoText;
}

std::u16string CDesktop::GetSquadName(int32_t squad) const {
  const int32_t letter = kSquadLetterText + (squad < 27 ? squad : squad % 26);
  std::u16string name = FormatWideText200(GetText(kTextMain, kSquadFormatText), GetText(kTextMain, letter));
  if (squad >= 27) {
    const std::string suffix = FormatText200("#%d", squad / 26 + 1);
    name.append(suffix.begin(), suffix.end());
  }
  return name;
}

CDspTexture* CDesktop::GetSquadIcon(int32_t squad, bool first, bool second, CUIRect& source) const {
  const int16_t row = first ? (second ? 212 : 235) : (second ? 468 : 491);
  const int16_t column = int16_t((squad % 26 + 26) % 26 * 20);
  source = {column, row, int16_t(column + 20), int16_t(row + 20)};
  return FindTexture("ui_icons_worldmap");
}

CDspTexture* CDesktop::GetCharacterMugshot(const std::string& key, CUIRect& source) const {
  for (const SMugshot* row = kMugshots; row->key; ++row) {
    if (strcasecmp(row->key, key.c_str()) != 0) continue;
    source = {row->x, row->y, int16_t(row->x + 96), int16_t(row->y + 96)};
    return FindTexture(FormatText200("ui_character_mugshots_%2.2d", row->sheet));
  }
  return nullptr;
}

CUIPoint CDesktop::WorldToScreen(const CMatVector3& point) const {
  const CUIPoint p = ProjectToScreen(m_view.viewProjection, point, *this);
  return {std::clamp<int16_t>(p.x, -15000, 15000), std::clamp<int16_t>(p.y, -15000, 15000)};
}

}  // namespace Client::Interface
