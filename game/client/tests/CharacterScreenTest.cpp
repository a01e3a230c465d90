// The character screen over the sample: every text its pages show exists in English and German, and on the
// strategic map a click on a squad member's row opens the sheet of that mercenary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/inventory/CPlayerCharacterStats.h"
#include "game/client/interface/strategicmap/CStrategicMap.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadMemberItem.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapWindow.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/StrategicScreenWorld.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"

namespace {

using namespace Client::Interface;
using SampleNewGameTesting::ReadSampleSource;

// The texts each language of a text source gives a line of its own, by id.
std::map<std::string, std::map<int32_t, std::string>> TextLines(const std::string& file) {
  std::map<std::string, std::map<int32_t, std::string>> lines;
  std::istringstream in(ReadSampleSource("ui/" + file));
  static const std::regex line("^([a-z]+) ([0-9]+) (.*)");
  std::smatch m;
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, m, line)) lines[m[1]][std::stoi(m[2])] = m[3];
  return lines;
}

// The texts the named templates of the overlays' interface source show.
std::set<int32_t> TemplateTexts(const std::set<int32_t>& templates) {
  std::set<int32_t> ids;
  std::istringstream in(ReadSampleSource("ui/interface/overlays.txt"));
  static const std::regex head("^template ([0-9]+) .*"), text("text=([0-9]+),");
  bool inside = false;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, m, head)) inside = templates.count(std::stoi(m[1])) != 0;
    if (!inside) continue;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), text); it != std::sregex_iterator(); ++it)
      ids.insert(std::stoi((*it)[1]));
  }
  return ids;
}

TEST(CharacterScreenTexts, EveryTextThePagesShowHasAnEnglishAndAGermanLine) {
  const auto main = TextLines("main.txt"), help = TextLines("help.txt");
  ASSERT_FALSE(main.empty()) << "the sample's text sources are read from EF_SOURCE_DIR";
  // The sheet, the attribute page, the list's entries and the statistics page.
  std::set<int32_t> mainIds = TemplateTexts({15, 147, 155, 156}), helpIds = {620, 621, 622, 623};
  ASSERT_GT(mainIds.size(), 20u);
  // The morale's five words and the squad's name.
  for (int32_t id : {726, 727, 728, 729, 730, 793}) mainIds.insert(id);
  // Every trait's name and tooltip, and those of a code no trait has.
  for (int32_t code = -1; code <= 36; ++code) {
    const STraitTexts t = GetTraitTexts(code);
    mainIds.insert(t.name);
    helpIds.insert(t.tooltip);
  }
  for (const auto& [file, sources, ids] :
       {std::tuple{"main.txt", &main, &mainIds}, std::tuple{"help.txt", &help, &helpIds}}) {
    const auto english = sources->find("eng"), german = sources->find("ger");
    ASSERT_TRUE(english != sources->end() && german != sources->end()) << file;
    for (int32_t id : *ids) {
      const auto text = english->second.find(id);
      ASSERT_TRUE(text != english->second.end()) << file << ": no English line for text " << id;
      // A sign ("<", "+", the "v" of a down arrow) reads the same in German.
      if (text->second.size() <= 1 ||
          std::none_of(text->second.begin(), text->second.end(), [](char c) { return std::isalpha(c); }))
        continue;
      EXPECT_EQ(german->second.count(id), 1u) << file << ": no German line for text " << id;
    }
  }
}

class CharacterScreenFromMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    ASSERT_TRUE(world.Create("character-screen-from-map"));
    desktop = std::make_unique<CDesktop>("", nullptr, "bin_win32\\", CDesktopRect{0, 0, 1280, 800}, nullptr,
                                         nullptr, nullptr);
    CMetaGame meta;
    meta.rules = world.rules.get();
    desktop->SetMetaGame(meta);
    desktop->CreateScreens(nullptr);
    desktop->SwitchModule(kModuleStrategicMap);
    map = desktop->GetStrategicMap().GetWindow();
    ASSERT_NE(map, nullptr);
  }
  void TearDown() override {
    desktop.reset();
    world.Destroy();
    archives.Unmount();
    if (CDspMain::Get()) CDspMain::Get()->Release();
    CBaseSystemInfo::Destroy();
  }
  void Frame() {
    CUIControls input(&device);
    input.Update();
    desktop->Update(input, 1.0f / 60.0f);
    for (int32_t& button : device.m_buttons) button = CCntrlMain::AdvanceCounter(button, button > 0);
  }
  // A left click at the screen point as a player's: the pointer over it, pressed a frame, released.
  void Click(const CUIRect& r) {
    device.m_cursorX = (r.left + r.right) / 2;
    device.m_cursorY = (r.top + r.bottom) / 2;
    Frame();
    device.m_buttons[0] = 1;
    Frame();
    device.m_buttons[0] = -1;
    Frame();
    device.m_buttons[0] = 0;
    Frame();
  }

  SampleArchivesTesting::CSampleArchives archives;
  StrategicScreenTesting::CStrategicWorld world;
  CScriptedInput device;
  std::unique_ptr<CDesktop> desktop;
  CStrategicMapWindow* map = nullptr;
};

TEST_F(CharacterScreenFromMap, AMemberRowsClickOpensTheSheetOfThatMercenary) {
  Logic::BK::CWorldObjectPlayerSquad& squad =
      world.Squad({"Ansel Brook", "Corra Fenn", "Dorran Pike"}, {2100, 1300});
  ASSERT_EQ(squad.members.size(), 3u);
  map->SelectWorldObject(&squad);
  for (int frame = 0; frame < 5; ++frame) Frame();
  CStrategicMapSquadWindow* panel = map->GetSquadWindow();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->IsVisible());
  for (size_t row : {size_t(2), size_t(0)}) {
    SCOPED_TRACE(squad.members[row]->character.name);
    CStrategicMapSquadMemberItem* item = panel->GetRow(int(row));
    ASSERT_NE(item, nullptr);
    const CUIWindowElement* button =
        item->GetTable().GetWindow(CStrategicMapSquadMemberItem::kInventoryButton);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsVisible());
    Click(button->GetRect());
    ASSERT_EQ(desktop->GetOverlayNumber(), kOverlayCharacter);
    const CPlayerCharacter* sheet = desktop->GetCharacterOverlay();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetCharacter(), &squad.members[row]->character);
    desktop->CloseOverlay();
    for (int frame = 0; frame < 5; ++frame) Frame();
  }
}

}  // namespace
