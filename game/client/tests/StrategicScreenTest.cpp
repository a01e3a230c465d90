// The strategic map's windows over the built sample interface and the world of a new campaign on the
// sample configuration: the time and route commands, keys, selection and panels, world events, the squad
// list and panel, entering a sector, and the location and troop panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/CUIWindowElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CDesktopCallbacks.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/combat/CEventLogWindow.h"
#include "game/client/interface/inventory/CPlayerCharacter.h"
#include "game/client/interface/strategicmap/CStrategicMap.h"
#include "game/client/interface/strategicmap/CStrategicMapLocationWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadList.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadMemberItem.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapTroopWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapWindow.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/StrategicScreenWorld.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace {

using namespace Client::Interface;

// What the desktop asks of the client system, in order.
class StrategicCallbacks : public CDesktopCallbacks {
 public:
  // Only notes the call; no level is loaded. The exact texts matter, since the sector test
  // compares the whole list, including the order of saving and starting.
  void StartLevel(const std::string& level, CBaseStreamIn*) override { calls.push_back("start " + level); }
  void LoadSavegame(int) override {}
  // Reports success, so the entry into a sector goes on after the save.
  bool SaveSavegame(int slotKey, int number) override {
    calls.push_back("save " + std::to_string(slotKey) + " " + std::to_string(number));
    return true;
  }
  void EnterPendingLevel() override {}
  std::vector<std::string> calls;
};

// The game's desktop, hearing the interface sounds the screens ask for.
class StrategicDesktop : public CDesktop {
 public:
  using CDesktop::CDesktop;
  // Notes the number and passes it on, so the desktop behaves as it does without the test. Tests
  // clear the list before the step they check, because earlier steps may have added sounds.
  void PlaySound(int32_t sound) override {
    sounds.push_back(sound);
    CDesktop::PlaySound(sound);
  }
  std::vector<int32_t> sounds;
};

// Runs the real desktop over a real world: tests change the world or send commands and keys, call
// Frame to let the screens follow, and read the windows back. Commands given to OnCommand act at
// once, while much of the text and the panels are brought up to date in the next frame.
class StrategicScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    // The test's own name goes into the world's, so no two tests of this fixture share one.
    ASSERT_TRUE(world.Create(std::string("strategic-screen-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    rules = world.rules.get();
    desktop = std::make_unique<StrategicDesktop>("", nullptr, "bin_win32\\", CDesktopRect{0, 0, 1280, 800},
                                                 nullptr, nullptr, &callbacks);
    // The desktop gets the rules of the new campaign before its screens are made. The map window
    // exists only after CreateScreens, so its pointer is fetched last.
    CMetaGame meta;
    meta.rules = rules;
    desktop->SetMetaGame(meta);
    desktop->CreateScreens(nullptr);
    desktop->GetControls().m_device = &input;
    map = desktop->GetStrategicMap().GetWindow();
  }
  // Undoes SetUp from the end: the desktop holds pointers into the world's rules, so it has to go
  // before the world, and the display outlives both.
  void TearDown() override {
    desktop.reset();
    world.Destroy();
    archives.Unmount();
    CDspMain::Get()->Release();
    CBaseSystemInfo::Destroy();
  }

  Logic::BK::CWorld& World() { return world.World(); }
  Logic::BK::CWorldObjectPlayerSquad& Squad(const std::vector<std::string>& names, CMatVector2 at) {
    return world.Squad(names, at);
  }
  void ShowMap() { desktop->SwitchModule(kModuleStrategicMap); }
  // Runs one desktop update. The handled mark of the last frame is cleared, or input taken then
  // would still count as taken, and the cursor is put back into the bottom left corner of the 1280
  // x 800 desktop so that its place is the same in each frame.
  void Frame(float seconds = 0.02f) {
    CUIControls& controls = desktop->GetControls();
    controls.m_handled = false;
    controls.m_cursor = {1, 799};
    desktop->Update(controls, seconds);
  }
  // Dereferences the result of the search, so the id has to exist in the sample configuration. The
  // tests use 1 for Saltmere and 3 for Hollins Farm.
  Logic::BK::CWorldObjectLocation& Location(int32_t id) {
    return *World().GetWorldMap().GetLocations().FindLocationById(id);
  }
  std::u16string Text(const CElementTable& table, uint32_t n) const {
    const CUIWindowElement* element = table.GetWindow(n);
    return element ? element->m_text : u"<none>";
  }
  // A missing element counts as not shown.
  bool Shown(const CElementTable& table, uint32_t n) const {
    const CUIWindowElement* element = table.GetWindow(n);
    return element != nullptr && element->IsVisible();
  }
  // Whether the element shows the library's image of that id.
  bool ShowsImage(const CElementTable& table, uint32_t n, int32_t id) const {
    const CUIStyleImage* image = CUITemplatesLookup::GetImage(id, *desktop->GetTemplates());
    const CUIWindowElement* element = table.GetWindow(n);
    if (image == nullptr || element == nullptr) return false;
    // Several images can lie on one texture, so the same texture is not enough: the source
    // rectangles have to agree on all four sides as well.
    const CUIRect a = element->m_imageSource, b = image->source;
    return element->m_image == image->texture && a.left == b.left && a.top == b.top && a.right == b.right &&
           a.bottom == b.bottom;
  }
  // Widens byte by byte, which is right for plain ASCII only.
  static std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  const std::vector<std::string> kFour{"Ansel Brook", "Corra Fenn", "Dorran Pike", "Wren Calloway"};
  SampleArchivesTesting::CSampleArchives archives;
  StrategicScreenTesting::CStrategicWorld world;
  Logic::BK::CSystem* rules = nullptr;
  // Tests write key states straight into m_keys: 1 for the first frame down, higher values for the
  // frames it stays down, -1 for the release and 0 for up. The input and the callbacks are
  // declared before the desktop, which keeps their addresses, so they are destroyed after it.
  CScriptedInput input;
  StrategicCallbacks callbacks;
  std::unique_ptr<StrategicDesktop> desktop;
  // Belongs to the desktop and is valid only as long as that lives.
  CStrategicMapWindow* map = nullptr;
};

TEST_F(StrategicScreenTest, TimeCommandsStepPauseAndRememberTheCompression) {
  ShowMap();
  struct Case {
    uint32_t compression, saved;
    int32_t command;
    uint32_t after, savedAfter;
  };
  // Faster doubles, stops at 64 and starts a paused clock at 1. Slower halves; from 1 it goes to 0
  // and stores 1, and on a clock already paused it stores 1 even over a saved 5. Pause moves the
  // current value into the saved one, 16 to 0 and 16, and a second press moves it back. The other
  // three commands set 1, 8 and 24 directly.
  const Case cases[] = {
      {64, 0, CStrategicMapWindow::kFasterCommand, 64, 0}, {0, 0, CStrategicMapWindow::kFasterCommand, 1, 0},
      {8, 0, CStrategicMapWindow::kFasterCommand, 16, 0},  {8, 0, CStrategicMapWindow::kSlowerCommand, 4, 0},
      {1, 0, CStrategicMapWindow::kSlowerCommand, 0, 1},   {0, 5, CStrategicMapWindow::kSlowerCommand, 0, 1},
      {16, 0, CStrategicMapWindow::kPauseCommand, 0, 16},  {0, 16, CStrategicMapWindow::kPauseCommand, 16, 0},
      {4, 0, CStrategicMapWindow::kNormalCommand, 1, 0},   {4, 0, CStrategicMapWindow::kFastCommand, 8, 0},
      {4, 0, CStrategicMapWindow::kFastestCommand, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.compression) + " " + std::to_string(c.command));
    // Both values are written for each row, so no row depends on the one before it.
    World().compression = c.compression;
    World().savedCompression = c.saved;
    EXPECT_TRUE(map->OnCommand(true, c.command, 0));
    EXPECT_EQ(World().compression, c.after);
    EXPECT_EQ(World().savedCompression, c.savedAfter);
  }
  // Slowed from 1 to the pause, the pause button brings 1 back; the buttons follow.
  World().compression = 1;
  map->OnCommand(true, CStrategicMapWindow::kSlowerCommand, 0);
  CElementTable& table = map->GetTable();
  // The checked button already follows the command itself; the text beside it changes only in the
  // next frame, hence the Frame before it is read.
  EXPECT_TRUE(table.GetWindow(CStrategicMapWindow::kTimePause)->GetFlags() & kUIChecked);
  Frame();
  EXPECT_EQ(Text(table, CStrategicMapWindow::kTimeProgression), u"Paused");
  map->OnCommand(true, CStrategicMapWindow::kPauseCommand, 0);
  EXPECT_EQ(World().compression, 1u);
  EXPECT_TRUE(table.GetWindow(CStrategicMapWindow::kTimeNormal)->GetFlags() & kUIChecked);
  EXPECT_FALSE(table.GetWindow(CStrategicMapWindow::kTimePause)->GetFlags() & kUIChecked);
  map->OnCommand(true, CStrategicMapWindow::kFastestCommand, 0);
  Frame();
  EXPECT_EQ(Text(table, CStrategicMapWindow::kTimeProgression), u"24 x");
  EXPECT_TRUE(table.GetWindow(CStrategicMapWindow::kTimeFastest)->GetFlags() & kUIChecked);
}

TEST_F(StrategicScreenTest, RouteModesAreSetAndTheLastWaypointGoes) {
  Logic::BK::CWorldObjectPlayerSquad& squad = Squad(kFour, {2031, 471});
  ShowMap();
  Frame();
  CElementTable& table = map->GetTable();
  // The buttons set the view's mode, which plans and previews the routes; Alt in the view toggles it
  // back, and the buttons follow.
  map->OnCommand(true, CStrategicMapWindow::kFastRouteCommand, 0);
  // The frame carries the mode between the window and the satellite view, so both are read after
  // it.
  Frame();
  EXPECT_EQ(map->GetRouteMode(), 1);
  EXPECT_EQ(map->GetSatellite()->GetRouteMode(), 1);
  EXPECT_TRUE(table.GetWindow(CStrategicMapWindow::kPathFast)->GetFlags() & kUIChecked);
  EXPECT_FALSE(table.GetWindow(CStrategicMapWindow::kPathDirect)->GetFlags() & kUIChecked);
  map->OnCommand(true, CStrategicMapWindow::kDirectRouteCommand, 0);
  Frame();
  EXPECT_EQ(map->GetRouteMode(), 0);
  EXPECT_EQ(map->GetSatellite()->GetRouteMode(), 0);
  EXPECT_TRUE(table.GetWindow(CStrategicMapWindow::kPathDirect)->GetFlags() & kUIChecked);
  input.m_keys[75] = 1;  // left Alt, first frame down
  Frame();
  // The key is put back to 0 for the second frame; left at 1 it would count as a new press and
  // toggle the mode back. That frame also gives the window time to take the mode over from the
  // view.
  input.m_keys[75] = 0;
  Frame();
  EXPECT_EQ(map->GetSatellite()->GetRouteMode(), 1);
  EXPECT_EQ(map->GetRouteMode(), 1);
  EXPECT_TRUE(table.GetWindow(CStrategicMapWindow::kPathFast)->GetFlags() & kUIChecked);
  map->OnCommand(true, CStrategicMapWindow::kDirectRouteCommand, 0);

  // The map view's objects are the game's: an object index it does not have orders and selects nothing.
  map->OnCommand(false, CStrategicMapWindow::kTravelCommand, 0);
  map->OnCommand(true, CStrategicMapWindow::kTravelCommand, 0);
  EXPECT_EQ(map->GetSelected(), nullptr);
  EXPECT_TRUE(squad.route.empty());
  // The route is given to the squad directly, without a click on the map, and has a single
  // waypoint to lose.
  ASSERT_TRUE(squad.SetTarget(&Location(1), 0, false));
  ASSERT_FALSE(squad.route.empty());
  // The last waypoint goes with 2226.
  map->OnCommand(true, CStrategicMapWindow::kRemoveWaypointCommand, squad.index);
  EXPECT_TRUE(squad.route.empty());
}

TEST_F(StrategicScreenTest, KeysSelectSquadsAndEscapeClosesThePanels) {
  Logic::BK::CWorldObjectPlayerSquad& first = Squad({"Ansel Brook"}, {2031, 471});
  Logic::BK::CWorldObjectPlayerSquad& second = Squad({"Corra Fenn"}, {2100, 1300});
  // The keys choose by index, key n taking squad n - 1, so the order of creation is made sure of
  // first.
  ASSERT_EQ(first.index, 0);
  ASSERT_EQ(second.index, 1);
  ShowMap();
  Frame();
  desktop->sounds.clear();
  // Key 3: no squad numbered 2.
  input.m_keys[3] = 1;
  Frame();
  input.m_keys[3] = 0;
  Frame();
  EXPECT_EQ(map->GetSelected(), nullptr);
  EXPECT_TRUE(desktop->sounds.empty());
  // Key 2 selects squad 1: sound 12 and its panel, the list highlights it.
  input.m_keys[2] = 1;
  Frame();
  input.m_keys[2] = 0;
  EXPECT_EQ(map->GetSelected(), &second);
  EXPECT_TRUE(map->GetSquadWindow()->IsVisible());
  EXPECT_EQ(map->GetSquadWindow()->GetSquad(), &second);
  EXPECT_EQ(map->GetSquadList()->GetHighlight(), &second);
  EXPECT_EQ(desktop->sounds, std::vector<int32_t>{12});
  // A location opens its panel and closes the squad's.
  map->SelectWorldObject(&Location(3));
  Frame();
  EXPECT_FALSE(map->GetSquadWindow()->IsVisible());
  EXPECT_TRUE(map->GetLocationWindow()->IsVisible());
  EXPECT_EQ(map->GetLocationWindow()->GetLocation(), &Location(3));
  EXPECT_EQ(map->GetSquadList()->GetHighlight(), nullptr);
  // A troop: the garrison of Saltmere.
  Logic::BK::CWorldObjectNPCSquad* garrison = Location(1).garrison;
  ASSERT_NE(garrison, nullptr);
  map->SelectWorldObject(garrison);
  Frame();
  EXPECT_FALSE(map->GetLocationWindow()->IsVisible());
  EXPECT_TRUE(map->GetTroopWindow()->IsVisible());
  EXPECT_EQ(map->GetTroopWindow()->GetTroop(), garrison);
  // Escape's release: sound 11, nothing selected, every panel closed.
  desktop->sounds.clear();
  // The map acts on the release, so a single frame with -1 is enough; no press has to come before
  // it.
  input.m_keys[48] = -1;
  Frame();
  input.m_keys[48] = 0;
  EXPECT_EQ(map->GetSelected(), nullptr);
  EXPECT_FALSE(map->GetTroopWindow()->IsVisible());
  EXPECT_FALSE(map->GetSquadWindow()->IsVisible());
  EXPECT_FALSE(map->GetLocationWindow()->IsVisible());
  ASSERT_FALSE(desktop->sounds.empty());
  // Only the first sound is checked, so sounds that follow from closing the panels do not matter.
  EXPECT_EQ(desktop->sounds.front(), 11);
}

// Escape over an overlay closes the overlay and nothing more: the map under it keeps its selection and
// panel, whether the key was held for one frame or several.
TEST_F(StrategicScreenTest, EscapeThatClosesAnOverlayLeavesTheMapsSelection) {
  ShowMap();
  Logic::BK::CWorldObjectNPCSquad* garrison = Location(1).garrison;
  ASSERT_NE(garrison, nullptr);
  // One frame and four frames held differ in the values the key runs through: 1, -1 against 1, 2,
  // 3, 4, -1. The overlay must keep the whole run from the map, not just the first press.
  for (const int held : {1, 4}) {
    SCOPED_TRACE(held);
    map->SelectWorldObject(garrison);
    Frame();
    ASSERT_TRUE(map->GetTroopWindow()->IsVisible());
    for (const int overlay : {kOverlayLaptop, kOverlayOptions}) {
      SCOPED_TRACE(overlay);
      desktop->OpenOverlay(overlay);
      // 30 frames of 0.02 s are 0.6 s, which lets the overlay finish opening before the key comes.
      for (int i = 0; i < 30; ++i) {
        desktop->m_worldInput[0] = true;  // as the host sets it each frame
        Frame();
      }
      desktop->sounds.clear();
      // One frame more than the key is held: the last one carries the release, the very value that
      // clears the map's selection when no overlay is open.
      for (int frame = 1; frame <= held + 1; ++frame) {
        input.m_keys[48] = frame <= held ? frame : -1;
        desktop->m_worldInput[0] = true;
        Frame();
      }
      input.m_keys[48] = 0;
      desktop->m_worldInput[0] = true;
      // One more frame with the key up and the overlay gone, so that a release reaching the map
      // late would show as a lost selection.
      Frame();
      EXPECT_EQ(desktop->GetOverlay(), nullptr);
      EXPECT_EQ(map->GetSelected(), garrison);
      EXPECT_TRUE(map->GetTroopWindow()->IsVisible());
      EXPECT_EQ(desktop->sounds, std::vector<int32_t>{11});  // the overlay's closing, once
    }
  }
  // The next Escape is the map's own again.
  input.m_keys[48] = -1;
  Frame();
  input.m_keys[48] = 0;
  EXPECT_EQ(map->GetSelected(), nullptr);
  EXPECT_FALSE(map->GetTroopWindow()->IsVisible());
}

TEST_F(StrategicScreenTest, ATroopThatDisbandsLosesSelectionAndPanelInTheSameFrame) {
  ShowMap();
  Logic::BK::CWorldObjectNPCSquad* garrison = Location(1).garrison;
  ASSERT_NE(garrison, nullptr);
  map->SelectWorldObject(garrison);
  Frame();
  ASSERT_TRUE(map->GetTroopWindow()->IsVisible());
  // Without members the troop is no longer active. The panel keeps a pointer to it, so selection
  // and panel have to let go in the very next frame, before the troop can disappear from the
  // world.
  garrison->members.clear();
  ASSERT_FALSE(garrison->IsActive());
  Frame();
  EXPECT_EQ(map->GetSelected(), nullptr);
  EXPECT_FALSE(map->GetTroopWindow()->IsVisible());
}

TEST_F(StrategicScreenTest, TheTroopPanelCountsSoldiersByLevel) {
  ShowMap();
  Logic::BK::CWorldObjectNPCSquad* garrison = Location(1).garrison;
  ASSERT_NE(garrison, nullptr);
  CStrategicMapTroopWindow& troop = *map->GetTroopWindow();
  CElementTable& table = troop.GetTable();
  // Twelve and nine cover both widths of the number: a count below ten gets a leading blank, " 9 x
  // Level 2" under "12 x Level 2", which keeps the columns aligned.
  for (int count : {12, 9}) {
    SCOPED_TRACE(count);
    // The same name repeated stands for that many soldiers of level 2. They fill the second row,
    // kAtt1 + 1, and the other four rows show "-".
    garrison->members.assign(size_t(count), "Garrison Corporal");
    garrison->state = Logic::BK::SQUAD_TRAVELLING;
    // The selection is dropped and set again so that the panel is filled anew for the second
    // count.
    map->SelectWorldObject(nullptr);
    Frame();
    map->SelectWorldObject(garrison);
    Frame();
    const std::u16string expected = (count < 10 ? u" " : u"") + U(std::to_string(count)) + u" x Level 2";
    EXPECT_EQ(Text(table, CStrategicMapTroopWindow::kAtt1 + 1), expected);
    for (uint32_t k : {0u, 2u, 3u, 4u}) EXPECT_EQ(Text(table, CStrategicMapTroopWindow::kAtt1 + k), u"-");
    EXPECT_EQ(Text(table, CStrategicMapTroopWindow::kCount), U(std::to_string(count)));
    EXPECT_EQ(Text(table, CStrategicMapTroopWindow::kOccupation), u"Travelling");
    EXPECT_TRUE(ShowsImage(table, CStrategicMapTroopWindow::kOrderIcon, 300));
  }
  garrison->state = Logic::BK::SQUAD_IDLE;
  // The garrison stays selected here: the order icon follows the state in each frame and not only
  // when a troop is chosen.
  Frame();
  EXPECT_FALSE(Shown(table, CStrategicMapTroopWindow::kOrderIcon));
}

TEST_F(StrategicScreenTest, WorldEventsBecomeLogLinesAndTheListIsEmptied) {
  ShowMap();
  Frame();
  desktop->sounds.clear();
  CEventLog& log = *map->GetEventLog();
  // An entry holds the time, the kind of event and the location it concerns: kind 6 at Saltmere,
  // then 13 and 10 at Hollins Farm.
  World().GetEventLog().Add({World().seconds, 6, 1});
  World().GetEventLog().Add({World().seconds, 13, 3});
  World().GetEventLog().Add({World().seconds, 10, 3});
  // This frame empties the world's list into the map's log. Two sounds come from three events: 46
  // for the loss of Saltmere and 45 for Hollins Farm taken, while the gathering, kind 10, adds
  // none to the list.
  Frame(0.0f);
  EXPECT_TRUE(World().GetEventLog().GetEntries().empty());
  EXPECT_EQ(desktop->sounds, (std::vector<int32_t>{46, 45}));
  // Hollins Farm is no town: 45. The log takes them on its next frame: the text of 528 + kind with the place,
  // hostile ones in colour 18.
  Frame(0.0f);
  struct Line {
    std::u16string text;
    int32_t colour;
  };
  const Line expected[] = {{u"Saltmere fell to the enemy", 18},
                           {u"We took Hollins Farm", 17},
                           {u"The team has gathered at Hollins Farm", 17}};
  // Searches all the lines for the text, so the order in which the log shows them is left open.
  // For the kinds used, 528 + kind gives the texts 534, 541 and 538.
  for (const Line& line : expected) {
    const CUIWindowElement* found = nullptr;
    for (int i = 0; i < CEventLog::kLines && found == nullptr; ++i)
      if (CEventLogWindow* window = log.GetLine(i))
        if (const CUIWindowElement* text = window->GetElements().GetWindow(1);
            text && text->m_text == line.text)
          found = text;
    ASSERT_NE(found, nullptr) << std::string(line.text.begin(), line.text.end());
    // The expected colour is looked up in the templates by its number, so a change of the colour
    // itself does not break the test.
    EXPECT_EQ(found->m_textColour.first,
              CUITemplatesLookup::GetTextColor(line.colour, *desktop->GetTemplates()).first);
  }
  // The narrator speaks for these kinds; 6 (a location lost) has only its sound.
  const std::pair<int32_t, int32_t> narrator[] = {{10, 0}, {9, 1}, {8, 2},  {1, 3},   {3, 4}, {5, 6},
                                                  {12, 7}, {2, 8}, {6, -1}, {13, -1}, {0, -1}};
  for (const auto& [kind, message] : narrator)
    EXPECT_EQ(CStrategicMapWindow::GetNarratorMessage(kind), message) << kind;
}

TEST_F(StrategicScreenTest, FittingTheViewUsesTheSquadsBoxAndAtLeastFiveHundred) {
  // Opening the map already fits the view, so the zoom is read without a command. The box is 1000
  // wide and 500 is added: 2880 / 1500 = 1.92, and the centre lies halfway between the squads,
  // near 1700.
  Logic::BK::CWorldObjectPlayerSquad& a = Squad({"Ansel Brook"}, {1200, 800});
  Squad({"Corra Fenn"}, {2200, 1400});
  ShowMap();
  // Two squads 1000 apart across: 2880 / 1500.
  EXPECT_NEAR(map->GetZoom(), 2880.0f / 1500.0f, 1e-4f);
  EXPECT_NEAR(map->GetCentre().x, (a.position.x + 2200.0f) / 2, 0.5f);
  // One squad: the box is a point, 500 makes the zoom 5.76, which the limit of 5 holds.
  map->OnCommand(true, CStrategicMapWindow::kFitCommand, a.index);
  // A single squad has a box of no size. Without the added 500 the zoom would be a division by
  // zero, which is what this check guards against.
  EXPECT_TRUE(std::isfinite(map->GetZoom()));
  EXPECT_FLOAT_EQ(map->GetZoom(), 5.0f);
  EXPECT_NEAR(map->GetCentre().x, a.position.x, 1e-3f);
  EXPECT_NEAR(map->GetCentre().y, a.position.y, 1e-3f);
}

TEST_F(StrategicScreenTest, TheSquadListShowsOneRowPerActiveSquad) {
  Squad({"Ansel Brook"}, {2031, 471});
  Logic::BK::CWorldObjectPlayerSquad& empty = Squad({"Corra Fenn"}, {2031, 471});
  Squad({"Dorran Pike", "Wren Calloway"}, {2100, 1300});
  // Four squads are made and the one with index 1 is emptied below, so three rows are expected and
  // the later squads have to move up without a gap.
  Squad({"Mazzor"}, {2100, 1300});
  // The second squad's only member goes: the squad stays in the list, without members.
  empty.RemoveMember(*empty.members.front());
  ShowMap();
  Frame();
  CStrategicMapSquadListWindow& list = *map->GetSquadList();
  std::vector<const CStrategicMapSquadListItemWindow*> shown;
  // Rows without a squad stay in the list as hidden windows, so only the visible ones are
  // collected, in their order.
  for (const CStrategicMapSquadListItemWindow* row : list.GetRows())
    if (row->IsVisible()) shown.push_back(row);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1]->GetRect().top - shown[0]->GetRect().top, 44);
  EXPECT_EQ(shown[2]->GetRect().top - shown[1]->GetRect().top, 44);
  const CUIRect background = list.GetTable().GetRect(CStrategicMapSquadListWindow::kBackground);
  // Three rows of 44 make 132, and the background adds 4. The window has the same height as its
  // background.
  EXPECT_EQ(background.bottom - background.top, 136);
  EXPECT_EQ(list.GetRect().bottom - list.GetRect().top, 136);
  // GetRows gives the rows as const, but the table and its button are reached through a changeable
  // row.
  CStrategicMapSquadListItemWindow& row = *const_cast<CStrategicMapSquadListItemWindow*>(shown[1]);
  EXPECT_EQ(Text(row.GetTable(), CStrategicMapSquadListItemWindow::kCount), u"2");
  EXPECT_EQ(Text(row.GetTable(), CStrategicMapSquadListItemWindow::kName), u"Squad B");
  EXPECT_EQ(Text(row.GetTable(), CStrategicMapSquadListItemWindow::kLocation), u"Hollins Farm");
  // A click on a row selects its squad on the map.
  CUIWindowButtonElement* button = row.GetTable().GetButton(CStrategicMapSquadListItemWindow::kSelectButton);
  ASSERT_NE(button, nullptr);
  // The second visible row belongs to the squad with index 2, because the emptied squad in between
  // has no row. The button has to carry the squad's index and not the row's number, or a click
  // would select the wrong squad; the letter in the name is B all the same.
  EXPECT_EQ(button->m_parameter, 2);
  list.OnCommand(true, CStrategicMapSquadListWindow::kSelectCommand, 2);
  Frame();
  EXPECT_EQ(map->GetSelected(), World().GetTroops().GetPlayerSquad(2));
  // The row's highlight is read one frame after the selection, when the list has caught up with
  // the map.
  Frame();
  EXPECT_TRUE(row.IsHighlighted());
}

TEST_F(StrategicScreenTest, TheSquadPanelGrowsWithItsMembersAndSelectsAndSplitsThem) {
  Logic::BK::CWorldObjectPlayerSquad& six =
      Squad({"Ansel Brook", "Corra Fenn", "Dorran Pike", "Wren Calloway", "Mazzor", "Tavrik"}, {2100, 1300});
  Logic::BK::CWorldObjectPlayerSquad& one = Squad({"Ruskell"}, {2100, 1300});
  ShowMap();
  CStrategicMapSquadWindow& panel = *map->GetSquadWindow();
  map->SelectWorldObject(&six);
  // The panel is measured after two frames, so that the new layout has followed the selection. The
  // same pair of frames comes after each change of squad in this test.
  Frame();
  Frame();
  const int16_t topWithSix = panel.GetRect().top;
  map->SelectWorldObject(&one);
  Frame();
  Frame();
  // Five rows fewer move the panel's top down by 200, which is 40 a row.
  EXPECT_EQ(panel.GetRect().top - topWithSix, 200);
  EXPECT_TRUE(panel.GetRow(0)->IsVisible());
  for (int i = 1; i < 6; ++i) EXPECT_FALSE(panel.GetRow(i)->IsVisible()) << i;
  EXPECT_EQ(panel.GetRow(0)->GetShownName(), "Ruskell");

  map->SelectWorldObject(&six);
  Frame();
  Frame();
  // Going back to six members restores the same top, so the shifts do not add up over changes of
  // squad.
  EXPECT_EQ(panel.GetRect().top, topWithSix);
  // A plain click selects one alone and clears the only one; with shift it adds and removes.
  const auto selected = [&panel] {
    // Reads the selected rows afresh at each call and returns their numbers in ascending order, so
    // the results compare directly with a list.
    std::vector<int> rows;
    for (int i = 0; i < 6; ++i)
      if (panel.GetRow(i)->IsSelected()) rows.push_back(i);
    return rows;
  };
  // Traced: 1, then 3, leaves only 3, and a second click on 3 leaves none.
  panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, 1);
  panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, 3);
  EXPECT_EQ(selected(), std::vector<int>{3});
  panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, 3);
  EXPECT_TRUE(selected().empty());
  // Key 76 is shift. The panel reads it while handling the command, so no frame is needed. Clicks
  // on 1 and 4 give both, 1 again leaves 4, and the loop then adds the other five.
  input.m_keys[76] = 1;
  panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, 1);
  panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, 4);
  EXPECT_EQ(selected(), (std::vector<int>{1, 4}));
  panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, 1);
  EXPECT_EQ(selected(), std::vector<int>{4});
  for (int i : {0, 1, 2, 3, 5}) panel.OnCommand(true, CStrategicMapSquadWindow::kSelectCommand, i);
  input.m_keys[76] = 0;
  ASSERT_EQ(selected().size(), 6u);
  // Split with everyone selected: the old squad is left empty and leaves the list.
  const std::vector<Logic::BK::CWorldObjectPlayer*> members = six.members;
  panel.OnCommand(true, CStrategicMapSquadWindow::kSplitCommand, 0);
  EXPECT_TRUE(six.members.empty());
  EXPECT_TRUE(selected().empty());
  Logic::BK::CWorldObjectPlayerSquad* split = nullptr;
  // The new squad is not returned by the command, so it is found by exclusion: active and neither
  // of the two known ones.
  for (const auto& squad : World().GetTroops().GetPlayerSquads())
    if (squad.get() != &six && squad.get() != &one && squad->IsActive()) split = squad.get();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->members, members);
  Frame();
  Frame();
  // The selected squad was the one emptied, so the selection goes with it. Two rows remain, for
  // the new squad and for Ruskell's.
  EXPECT_EQ(map->GetSelected(), nullptr);
  size_t rows = 0;
  for (const CStrategicMapSquadListItemWindow* row : map->GetSquadList()->GetRows()) rows += row->IsVisible();
  EXPECT_EQ(rows, 2u);
}

TEST_F(StrategicScreenTest, TheSquadPanelShowsTerrainSpeedAndCamouflageByTheHour) {
  // On the start road (area 2) and off the map, where no navigation point is.
  Logic::BK::CWorldObjectPlayerSquad& squad = Squad({"Ansel Brook"}, {2031, 471});
  ShowMap();
  CStrategicMapSquadWindow& panel = *map->GetSquadWindow();
  CElementTable& table = panel.GetTable();
  map->SelectWorldObject(&squad);
  const int32_t terrain = CStrategicMapSquadWindow::GetTerrainKind(squad);
  ASSERT_GE(terrain, 1);
  ASSERT_LE(terrain, 6);
  // The integer division drops the time of day, which leaves the start of the current day. The
  // cases add their own hour to it.
  const uint32_t day = World().seconds / 86400 * 86400;
  struct Case {
    uint32_t hourSeconds;
    bool night;
  };
  // The four times stand on the edges of the night: it still holds at 5:59 and is over at 6:00,
  // and 22:59 is day while 23:00 is night. The last case is a daytime one, and its hour stays set
  // for the icon check further down.
  for (const Case& c : {Case{23 * 3600, true}, Case{5 * 3600 + 59 * 60, true}, Case{6 * 3600, false},
                        Case{22 * 3600 + 59 * 60, false}}) {
    SCOPED_TRACE(c.hourSeconds);
    World().seconds = day + c.hourSeconds;
    Frame();
    // At night the icon is 394 whatever the terrain. By day the terrain's offset is added, with
    // hour 12 standing for any hour of the day.
    const int32_t image = c.night ? 394 : 394 + CStrategicMapSquadWindow::GetCamouflageImage(12, terrain);
    EXPECT_TRUE(ShowsImage(table, CStrategicMapSquadWindow::kCamouflageIcon, image));
  }
  EXPECT_EQ(Text(table, CStrategicMapSquadWindow::kTerrain), desktop->GetText(kTextMain, 500 + terrain));
  EXPECT_EQ(Text(table, CStrategicMapSquadWindow::kCamouflage),
            U(std::to_string(int((80.0f - squad.visibility) * 100.0f / 80.0f)) + " %"));
  // No ground under the squad: text 500, the day's icon stays; the speed stays finite, as on kind 1.
  squad.position = {10, 10};
  ASSERT_EQ(CStrategicMapSquadWindow::GetTerrainKind(squad), 0);
  Frame();
  EXPECT_EQ(Text(table, CStrategicMapSquadWindow::kTerrain), u"Unknown ground");
  EXPECT_TRUE(ShowsImage(table, CStrategicMapSquadWindow::kCamouflageIcon,
                         394 + CStrategicMapSquadWindow::GetCamouflageImage(12, terrain)));
  // 0 and 7 lie just outside the kinds 1 to 6 and are taken as kind 1, so an unknown ground cannot
  // lead to a speed that is not a number.
  for (int32_t kind : {0, 7}) {
    const float speed = CStrategicMapSquadWindow::GetShownSpeed(0.05f, kind);
    EXPECT_TRUE(std::isfinite(speed));
    EXPECT_FLOAT_EQ(speed, CStrategicMapSquadWindow::GetShownSpeed(0.05f, 1));
  }
  // On kind 2 the factor is 35: 0.05 x 3.6 x 35 = 6.3.
  EXPECT_FLOAT_EQ(CStrategicMapSquadWindow::GetShownSpeed(0.05f, 2), 0.05f * 3.6f * 35.0f);
  // Resting: its icon, and the longest rest left of the members as hours and minutes; tired: slow.
  EXPECT_FALSE(Shown(table, CStrategicMapSquadWindow::kStatusResting));
  squad.state = Logic::BK::SQUAD_RESTING;
  squad.tired = true;
  // 65 minutes and 30 seconds ahead of the world's clock: shown as 1:05, with the seconds dropped.
  squad.members.front()->timer = World().seconds + 65 * 60 + 30;
  Frame();
  EXPECT_TRUE(Shown(table, CStrategicMapSquadWindow::kStatusResting));
  EXPECT_TRUE(Shown(table, CStrategicMapSquadWindow::kStatusSlow));
  EXPECT_EQ(table.GetButton(CStrategicMapSquadWindow::kStatusResting)->m_toolTip, u"Resting for 1:05 hours");
  EXPECT_EQ(Text(table, CStrategicMapSquadWindow::kOccupation), u"Resting");
  EXPECT_TRUE(ShowsImage(table, CStrategicMapSquadWindow::kOrderIcon, 477));
  EXPECT_EQ(Text(table, CStrategicMapSquadWindow::kSpeed),
            U(FormatText200("%3.2f km/h", double(CStrategicMapSquadWindow::GetShownSpeed(squad.speed, 0)))));
}

TEST_F(StrategicScreenTest, EnteringASectorSavesFirstExceptInTheTutorial) {
  // The second pass starts a new game in the tutorial, so the squad is created inside the loop, in
  // the world that is current by then.
  for (bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial);
    callbacks.calls.clear();
    if (tutorial) {
      rules->SelectContent(nullptr, true, false);
      rules->NewGame();
    }
    ASSERT_EQ(rules->IsTutorial(), tutorial);
    Logic::BK::CWorldObjectPlayerSquad& squad = Squad({"Dorran Pike"}, {1340, 1740});
    // Needed in the second pass too, because entering the sector left the desktop in the combat
    // module.
    desktop->SwitchModule(kModuleStrategicMap);
    map->SelectWorldObject(&squad);
    Frame();
    Frame();
    CStrategicMapSquadWindow& panel = *map->GetSquadWindow();
    EXPECT_TRUE(Shown(panel.GetTable(), CStrategicMapSquadWindow::kButtonEnter));
    panel.OnCommand(true, CStrategicMapSquadWindow::kEnterCommand, 0);
    const std::vector<std::string> expected =
        tutorial ? std::vector<std::string>{"start harbour.lvl"}
                 : std::vector<std::string>{"save 1 -1", "start harbour.lvl"};
    EXPECT_EQ(callbacks.calls, expected);
    // The callbacks only note the start and do nothing for the pending level, so the entry is
    // still waiting and can be read here.
    ASSERT_NE(World().GetPendingEntry(), nullptr);
    EXPECT_EQ(World().GetPendingEntry()->position.x, squad.position.x);
    EXPECT_EQ(desktop->GetModule(), kModuleCombat);
    // The bounds are those of the sector the squad stands in: 1340 lies between 960 and 1920, and
    // 1740 between 1440 and 2160.
    const SLevelBounds bounds = desktop->GetCombatHUD().GetBounds();
    EXPECT_EQ(bounds.left, 960.0f);
    EXPECT_EQ(bounds.top, 1440.0f);
    EXPECT_EQ(bounds.right, 1920.0f);
    EXPECT_EQ(bounds.bottom, 2160.0f);
  }
  // Outside every sector there is no enter button and nothing happens.
  callbacks.calls.clear();
  Logic::BK::CWorldObjectPlayerSquad& away = Squad({"Tavrik"}, {2031, 471});
  desktop->SwitchModule(kModuleStrategicMap);
  map->SelectWorldObject(&away);
  Frame();
  EXPECT_FALSE(Shown(map->GetSquadWindow()->GetTable(), CStrategicMapSquadWindow::kButtonEnter));
  // The command is sent although the button is hidden, so the refusal has to come from the command
  // itself and not from the missing button.
  map->GetSquadWindow()->OnCommand(true, CStrategicMapSquadWindow::kEnterCommand, 0);
  EXPECT_TRUE(callbacks.calls.empty());
  EXPECT_EQ(desktop->GetModule(), kModuleStrategicMap);
}

TEST_F(StrategicScreenTest, TheLocationPanelShowsOwnerDefendersAndTrains) {
  ShowMap();
  CStrategicMapLocationWindow& panel = *map->GetLocationWindow();
  CElementTable& table = panel.GetTable();
  Logic::BK::CWorldObjectLocation& saltmere = Location(1);
  ASSERT_NE(saltmere.garrison, nullptr);
  // Hostile: "-" for income and militia, the owner in colour 19, no buttons.
  map->SelectWorldObject(&saltmere);
  Frame();
  ASSERT_TRUE(panel.IsVisible());
  EXPECT_EQ(Text(table, CStrategicMapLocationWindow::kName), u"Saltmere");
  EXPECT_EQ(Text(table, CStrategicMapLocationWindow::kIncome), u"-");
  EXPECT_EQ(Text(table, CStrategicMapLocationWindow::kMilitia), u"-");
  EXPECT_EQ(Text(table, CStrategicMapLocationWindow::kFaction), u"Enemy");
  EXPECT_EQ(table.GetWindow(CStrategicMapLocationWindow::kFaction)->m_textColour.first,
            CUITemplatesLookup::GetTextColor(19, *desktop->GetTemplates()).first);
  // The elements from kButtonSpread to the end of the table are the panel's buttons, so the loop
  // covers a button added at the end as well.
  for (uint32_t n = CStrategicMapLocationWindow::kButtonSpread;
       n < CStrategicMapLocationWindow::kElementCount; ++n)
    EXPECT_FALSE(Shown(table, n)) << n;
  EXPECT_TRUE(ShowsImage(table, CStrategicMapLocationWindow::kIcon, 287));
  EXPECT_TRUE(
      ShowsImage(table, CStrategicMapLocationWindow::kFunction, 303 + 2 * saltmere.definition.function));
  EXPECT_NE(table.GetWindow(CStrategicMapLocationWindow::kPicture)->m_image, nullptr);
  EXPECT_EQ(table.GetWindow(CStrategicMapLocationWindow::kPicture)->m_imageSource.right, 256);

  // The player's own: income, militia and the training buttons of the levels it has.
  saltmere.side = 0;
  for (int count : {12, 3}) {
    SCOPED_TRACE(count);
    saltmere.garrison->members.assign(size_t(count), "Garrison Corporal");
    Frame();
    const std::u16string expected = (count < 10 ? u" " : u"") + U(std::to_string(count)) + u" x Level 2";
    EXPECT_EQ(Text(table, CStrategicMapLocationWindow::kDef1 + 1), expected);
    EXPECT_EQ(Text(table, CStrategicMapLocationWindow::kDef1), u"-");
    EXPECT_FALSE(Shown(table, CStrategicMapLocationWindow::kFaction));
    EXPECT_NE(Text(table, CStrategicMapLocationWindow::kIncome), u"-");
    // Only level 2 has soldiers, so only the second training button is there. The first stays
    // hidden, because no defender of level 1 is left to train.
    EXPECT_TRUE(Shown(table, CStrategicMapLocationWindow::kButtonTrain1 + 1));
    EXPECT_FALSE(Shown(table, CStrategicMapLocationWindow::kButtonTrain1));
    EXPECT_EQ(table.GetButton(CStrategicMapLocationWindow::kButtonTrain1 + 1)->m_toolTip,
              u"Train one defender for 1000");
    EXPECT_TRUE(Shown(table, CStrategicMapLocationWindow::kButtonSpread));
  }
  // Spread is the stance the location starts with. The focus command sets the stance to 1, and the
  // checked button follows after a frame.
  EXPECT_TRUE(table.GetWindow(CStrategicMapLocationWindow::kButtonSpread)->GetFlags() & kUIChecked);
  panel.OnCommand(true, CStrategicMapLocationWindow::kFocusCommand, 0);
  Frame();
  EXPECT_EQ(saltmere.militiaStance, 1);
  EXPECT_TRUE(table.GetWindow(CStrategicMapLocationWindow::kButtonFocus)->GetFlags() & kUIChecked);

  // Training a militia volunteer of the garrison: sound 23 and the level's cost paid; without the money,
  // sound 24 and nothing paid.
  Logic::BK::CWorldCharacter* volunteer = World().CreateGenericCharacter("Militia Volunteer");
  ASSERT_NE(volunteer, nullptr);
  const int32_t level = volunteer->experience.level;
  // The level picks both the command, kFocusCommand + level, and the price, kTrainCosts[level -
  // 1], so it has to lie in 1 to 4. A volunteer of level 2 would take command kFocusCommand + 2
  // and price number 1.
  ASSERT_GE(level, 1);
  ASSERT_LE(level, 4);
  // A garrison lists its members by name, so the character created above joins it through its
  // name.
  saltmere.garrison->members = {volunteer->name};
  desktop->sounds.clear();
  World().GetFinances().money = 100000;
  panel.OnCommand(true, CStrategicMapLocationWindow::kFocusCommand + level, 0);
  EXPECT_EQ(World().GetFinances().GetMoney(), 100000 - CStrategicMapLocationWindow::kTrainCosts[level - 1]);
  const int32_t trained = volunteer->experience.level;
  EXPECT_EQ(trained, level + 1);
  World().GetFinances().money = 10;
  // The volunteer has risen by one level, so the second attempt needs the command of the new
  // level. With the old one no matching soldier would be left and the lack of money would not be
  // what is tested.
  panel.OnCommand(true, CStrategicMapLocationWindow::kFocusCommand + trained, 0);
  EXPECT_EQ(World().GetFinances().GetMoney(), 10);
  // The order of the two sounds also shows that the first order succeeded and the second was
  // refused.
  EXPECT_EQ(desktop->sounds, (std::vector<int32_t>{23, 24}));

  // Hidden and shown again without a new location: no data.
  panel.Show(false);
  panel.Show(true);
  EXPECT_EQ(panel.GetLocation(), nullptr);
}

TEST_F(StrategicScreenTest, TheCharacterScreensChangesReArmTheMercenariesWhenItCloses) {
  Logic::BK::CWorldObjectPlayerSquad& squad = Squad({"Ansel Brook", "Corra Fenn"}, {2100, 1300});
  ShowMap();
  Logic::BK::CWorldCharacter& ansel = squad.members[0]->character;
  Logic::BK::CWorldCharacter& corra = squad.members[1]->character;
  // A row's inventory button opens the character screen on that mercenary.
  map->SelectWorldObject(&squad);
  Frame();
  // The parameter is the row, so 1 opens the screen on the squad's second member.
  map->GetSquadWindow()->OnCommand(true, CStrategicMapSquadWindow::kInventoryCommand, 1);
  EXPECT_EQ(desktop->GetOverlayNumber(), kOverlayCharacter);
  CPlayerCharacter& screen = *desktop->GetCharacterOverlay();
  EXPECT_EQ(screen.GetCharacter(), &corra);
  // Both get a fire mode other than 0, so that a reset can be seen. Ansel is marked for a changed
  // attachment and Corra for changed clothing.
  ansel.fireMode = corra.fireMode = 2;
  screen.SetChangeFlag(ansel.playerId, CPlayerCharacter::kChangedAttachment);
  screen.SetChangeFlag(corra.playerId, CPlayerCharacter::kChangedClothing);
  // Only the character screen's closing counts.
  desktop->GetStrategicMap().OnGameEvent(kOverlayCharacter - 1);
  EXPECT_EQ(ansel.fireMode, 2);
  desktop->CloseOverlay();
  // Only the changed attachment sets the fire mode back to 0; changed clothing leaves it as it
  // was.
  EXPECT_EQ(ansel.fireMode, 0);
  EXPECT_EQ(corra.fireMode, 2);
  // With an overlay open the row's button opens nothing more; 129 takes the selected squad's first.
  desktop->OpenOverlay(kOverlayOptions);
  map->GetSquadWindow()->OnCommand(true, CStrategicMapSquadWindow::kInventoryCommand, 0);
  // The open overlay is neither replaced nor closed by the row's button.
  EXPECT_EQ(desktop->GetOverlayNumber(), kOverlayOptions);
  desktop->CloseOverlay();
  map->OnCommand(true, CStrategicMapWindow::kInventoryCommand, 0);
  EXPECT_EQ(desktop->GetOverlayNumber(), kOverlayCharacter);
  EXPECT_EQ(screen.GetCharacter(), &ansel);
  // A device reset draws every row's face again, empty rows too.
  desktop->GetStrategicMap().Invalidate();
  // The squad has two members, so the rows from index 2 on are empty ones. They have to be marked
  // too, since a row may be filled later without another reset.
  for (int i = 0; i < CStrategicMapSquadWindow::kRows; ++i)
    EXPECT_TRUE(map->GetSquadWindow()->GetRow(i)->IsPortraitDirty()) << i;
}

}  // namespace
