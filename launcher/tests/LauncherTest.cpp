// The launcher run whole on the headless faces: the recording display, the in-process platform client,
// the registry and the dialog driven by its script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "game/client/CApplication.h"
#include "launcher/CWinSetupApp.h"
#include "launcher/CWinSetupDlg.h"
#include "launcher/tests/LauncherTestEnvironment.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinWindow.h"

namespace {

// Runs the complete launcher object without a window and checks what the dialog shows, what
// reaches the settings store and which program is started. Run installs a dialog face that copies
// the controls into seen and then plays a script, so a test gives steps, gets the exit status and
// compares the copies, the logged writes, the message boxes and the process starts. Most of that
// state is global and is reset by SetUp, which tests with several cases call again before each
// case. The store belongs to the fixture and is not emptied by SetUp, so stored values and logged
// writes carry over within one test.
constexpr const char* kKey = "Software\\Tessmark\\BrennockEF\\display";

// A store that keeps the values in memory and logs each value as it is written, in order.
class RecordingStore : public Win32::CRegistryStore {
 public:
  // Counts the read too, so that a test can prove the settings were not touched at all.
  bool Load(const std::string& keyPath, Win32::RegistryValues* values) override {
    ++accesses;
    return memory.Load(keyPath, values);
  }
  // Gets the whole value set of a key, so it compares the set with what is in memory and logs only
  // entries that are new or whose bytes differ. Saving refreshrate=85 over a stored 85 adds
  // nothing to the log.
  bool Save(const std::string& keyPath, const Win32::RegistryValues& values) override {
    ++accesses;
    // A refused save is counted, but it neither reaches the log nor changes the memory.
    if (failSaves) return false;
    Win32::RegistryValues before;
    memory.Load(keyPath, &before);
    for (const auto& [name, value] : values) {
      const auto it = before.find(name);
      if (it != before.end() && it->second.data == value.data) continue;
      uint32_t dword = 0;
      // Data that is not exactly four bytes long is logged as 0. The signed conversion below
      // prints values from 2147483648 up as negative numbers.
      if (value.data.size() == 4) std::memcpy(&dword, value.data.data(), 4);
      writes.push_back(name + "=" + std::to_string(static_cast<int32_t>(dword)));
    }
    return memory.Save(keyPath, values);
  }
  Win32::CRegistryMemoryStore memory;
  std::vector<std::string> writes;
  int accesses = 0;
  bool failSaves = false;
};

D3DDISPLAYMODE Mode(UINT w, UINT h) { return LauncherMode(w, h); }

std::string Utf8(const std::u16string& text) { return Win32::Utf16ToUtf8(text); }

// A copy by value of one control's state, so that a test can look at it after the run has ended.
struct ControlView {
  std::string text;
  int check = 0;
  bool enabled = true;
  std::vector<std::pair<std::string, intptr_t>> items;
  int selection = CB_ERR;
  // With nothing selected the index is CB_ERR, which is -1, and the result is an empty string
  // instead of a read outside the list.
  std::string Selected() const {
    return selection >= 0 && selection < static_cast<int>(items.size()) ? items[selection].first : "";
  }
};

class LauncherTest : public ::testing::Test {
 protected:
  // Also called in the middle of tests to start the next case. It brings back the single adapter,
  // the empty script and empty lists of boxes and starts, but leaves store, seen and before as
  // they are.
  void SetUp() override {
    // The modes are chosen to exercise the list. Without the double they are 800 x 600, 1024 x
    // 768, 1280 x 720 and 1280 x 1024, numbered 0 to 3. The first is too small and the third is
    // not high enough, so only 1 and 3 are to be offered.
    PrepareLauncherEnvironment(
        &store, {Mode(800, 600), Mode(1024, 768), Mode(1024, 768), Mode(1280, 720), Mode(1280, 1024)});
    // A mode under another format, which must not show up in the resolution list.
    D3D9Rec::CurrentScript().adapters[0].modes[D3DFMT_R5G6B5] = {Mode(640, 480)};
    SetDialogScript("");
  }
  void TearDown() override {
    // The face set by Run holds a pointer to this fixture, so it has to be removed before the
    // fixture goes away.
    SetDialogFace(nullptr);
    SetDialogScript("");
    RestoreLauncherEnvironment();
  }
  // Prepares a stored value by going straight to the memory, past the log and the access counter.
  // As a save replaces the key's whole set, the present values are loaded first and saved back
  // with the new one.
  void Store(const char* name, uint32_t value) {
    Win32::RegistryValues values;
    store.memory.Load(kKey, &values);
    Win32::RegistryValue v;
    v.type = Win32::REG_DWORD;
    v.data.assign(reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
    values[name] = v;
    store.memory.Save(kKey, values);
  }
  // Runs the launcher; script steps run after the dialog's set-up, whose controls are kept in seen.
  int Run(const std::string& steps) {
    // A test may run the launcher several times, and a run that ends before the dialog must not
    // leave the controls of the previous one behind.
    seen.clear();
    dialogRan = false;
    SetDialogFace([this, steps](CDialog& dialog) {
      dialogRan = true;
      for (const auto& control : dialog.Controls()) {
        // The snapshot is taken before any step is played, so seen shows the state after set-up
        // and never the effect of the script.
        ControlView view{Utf8(control->text), control->check, control->enabled, {}, control->selection};
        for (const ComboItem& item : control->items) view.items.emplace_back(Utf8(item.text), item.data);
        seen[control->id] = view;
      }
      int w = 0, h = 0;
      dialog.GetClientRect(&w, &h);
      clientWidth = w;
      clientHeight = h;
      // The hook comes after the snapshot and before the steps, so what it does to the dialog is
      // not visible in seen.
      if (before) before(dialog);
      RunDialogScript(dialog, steps);
    });
    // A new application object for each run. The dialog, if there is one, runs inside
    // InitInstance, and the exit status is asked for afterwards.
    CWinSetupApp app("display");
    app.InitInstance();
    return app.ExitInstance();
  }
  std::vector<std::string> Written() const { return store.writes; }

  RecordingStore store;
  std::map<int, ControlView> seen;
  bool dialogRan = false;
  int clientWidth = 0, clientHeight = 0;
  std::function<void(CDialog&)> before;
};

TEST_F(LauncherTest, FirstRunShowsTheDefaultsAndStartGameStoresThemInOrder) {
  EXPECT_EQ(Run("click 1"), 0);
  ASSERT_TRUE(dialogRan);
  EXPECT_EQ(seen[1001].Selected(), "1280 x 1024");
  EXPECT_EQ(seen[1000].check, BST_CHECKED);
  EXPECT_EQ(seen[1005].check, BST_CHECKED);
  EXPECT_EQ(seen[1003].Selected(), "x 2 ");
  EXPECT_EQ(seen[1002].Selected(), "2x2 Samples");
  EXPECT_EQ(seen[1012].text, "100");
  EXPECT_FALSE(seen[1004].enabled);
  EXPECT_EQ(seen[1004].Selected(), "Ember adapter");

  const std::vector<std::string> expected = {"adapter=0",       "resolution_w=1280", "resolution_h=1024",
                                             "fullscreen=1",    "vsynch=1",          "anisotropy=2",
                                             "multisampling=1", "refreshrate=100"};
  // The comparison covers order and completeness. The store starts empty, so all eight values
  // count as changed and appear in the log.
  EXPECT_EQ(Written(), expected);
  const auto& starts = Win32::GetProcessStarts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].path, "/opt/game folder/GameBKEmberfall");
  // The folder name has a space in it. The path must still arrive as a single argument and not be
  // split in two.
  EXPECT_EQ(starts[0].argv, std::vector<std::string>{"/opt/game folder/GameBKEmberfall"});
  EXPECT_TRUE(Win32::GetMessageBoxes().empty());
}

TEST_F(LauncherTest, EntriesTextsAndListedModes) {
  Run("");
  using Items = std::vector<std::pair<std::string, intptr_t>>;
  // The item data is the value that gets stored. For anisotropy it is the factor itself, while the
  // multisampling entries carry 0, 1 and 2, so "4x4 Samples" is stored as 2.
  EXPECT_EQ(seen[1003].items, (Items{{"x 1 (fast, low quality)", 1},
                                     {"x 2 ", 2},
                                     {"x 4 (moderate quality)", 4},
                                     {"x 8 ", 8},
                                     {"x 16 (slow, high quality)", 16}}));
  EXPECT_EQ(seen[1002].items, (Items{{"<off>", 0}, {"2x2 Samples", 1}, {"4x4 Samples", 2}}));
  // Unique by size, from 1024 x 768; item data indexes the whole unique vector.
  EXPECT_EQ(seen[1001].items, (Items{{"1024 x 768", 1}, {"1280 x 1024", 3}}));
  // These are the texts after set-up, not those of the template: the text of 1009 differs from its
  // template entry.
  const std::pair<int, const char*> texts[] = {{1006, "Available 3D Adapter"},
                                               {1007, "Screen resolution"},
                                               {1008, "Multisampling"},
                                               {1009, "Anisoptropic Filtering"},
                                               {1000, "Fullscreen"},
                                               {1005, "Vertical Sync"},
                                               {1, "Start game"},
                                               {2, "Cancel"},
                                               {1010, "Max. Refresh rate"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(seen[id].text, text) << id;
}

// Each case stores some values, plays its steps and checks the values it names after the start
// button. The rate cases show two rules: an empty or zero entry keeps the old rate, and only the
// first 15 digits are read. In 000000000000000120 those are all zeros, so 85 stays.
TEST_F(LauncherTest, StoredValuesAreCheckedAndTheRefreshFieldParsed) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> stored;
    bool secondAdapter;
    std::string steps;
    std::vector<std::string> expected;  // values among those written
  } cases[] = {
      {"fullscreen 2 clears the box", {{"fullscreen", 2}}, false, "click 1", {"fullscreen=0"}},
      {"vsynch 5 clears the box", {{"vsynch", 5}}, false, "click 1", {"vsynch=0"}},
      {"anisotropy 3 selects x 1", {{"anisotropy", 3}}, false, "click 1", {"anisotropy=1"}},
      {"multisampling 7 selects off", {{"multisampling", 7}}, false, "click 1", {"multisampling=0"}},
      {"unlisted size selects the first mode",
       {{"resolution_w", 1600}, {"resolution_h", 900}},
       false,
       "click 1",
       {"resolution_w=1024", "resolution_h=768"}},
      {"adapter beyond the table", {{"adapter", 5}}, false, "click 1", {"adapter=0"}},
      {"second adapter: no modes, the size read stays",
       {{"adapter", 1}, {"resolution_w", 1600}, {"resolution_h", 900}},
       true,
       "click 1",
       {"adapter=1", "resolution_w=1600", "resolution_h=900"}},
      {"empty refresh keeps the old",
       {{"refreshrate", 85}},
       false,
       "type 1012 \nclick 1",
       {"refreshrate=85"}},
      {"zero refresh keeps the old",
       {{"refreshrate", 85}},
       false,
       "type 1012 0\nclick 1",
       {"refreshrate=85"}},
      {"only 15 digits count",
       {{"refreshrate", 85}},
       false,
       "type 1012 000000000000000120\nclick 1",
       {"refreshrate=85"}},
      {"15 nines hold at the limit",
       {},
       false,
       "type 1012 999999999999999\nclick 1",
       {"refreshrate=2147483647"}},
      {"typed rate", {}, false, "type 1012 7x5\nclick 1", {"refreshrate=75"}},
      {"player's choice",
       {},
       false,
       "select 1001 0\ncheck 1000 0\ncheck 1005 0\nselect 1003 2\nselect 1002 2\ntype 1012 75\nclick 1",
       {"resolution_w=1024", "resolution_h=768", "fullscreen=0", "vsynch=0", "anisotropy=4",
        "multisampling=2", "refreshrate=75"}},
  };
  for (const Case& c : cases) {
    // Brings back one adapter and clears the starts of the previous case. Values stored by earlier
    // cases remain in memory, so a case that depends on a certain old value has to store it
    // itself.
    SetUp();
    if (c.secondAdapter) {
      // The added adapter gets number 1. Its case expects an empty resolution list with no
      // selection, and therefore the stored 1600 x 900 to be written back unchanged.
      D3D9Rec::AdapterScript second;
      second.description = "Second adapter";
      second.modes[D3DFMT_X8R8G8B8] = {Mode(1920, 1080)};
      D3D9Rec::CurrentScript().adapters.push_back(second);
    }
    for (const auto& [name, value] : c.stored) Store(name, value);
    store.writes.clear();
    EXPECT_EQ(Run(c.steps), 0) << c.what;
    if (c.secondAdapter) {
      EXPECT_EQ(seen[1004].items.size(), 2u) << c.what;
      EXPECT_EQ(seen[1004].Selected(), "Second adapter") << c.what;
      EXPECT_TRUE(seen[1001].items.empty()) << c.what;
      EXPECT_EQ(seen[1001].selection, CB_ERR) << c.what;
    }
    Win32::RegistryValues values;
    ASSERT_TRUE(store.memory.Load(kKey, &values));
    // Accepting the dialog writes the full set of eight, whichever values were stored before.
    EXPECT_EQ(values.size(), 8u) << c.what;
    for (const std::string& expected : c.expected) {
      // Splits "refreshrate=85" at the equals sign to get the name to look up. A missing name
      // makes the map insert an entry without data, so the size check fails before the copy reads
      // four bytes.
      const std::string name = expected.substr(0, expected.find('='));
      int32_t value = 0;
      ASSERT_EQ(values[name].data.size(), 4u) << c.what << ": " << name;
      std::memcpy(&value, values[name].data.data(), 4);
      EXPECT_EQ(name + "=" + std::to_string(value), expected) << c.what;
    }
    EXPECT_EQ(Win32::GetProcessStarts().size(), 1u) << c.what;
  }
}

// Parsing stops at the first character that is not a digit, so "60Hz" gives 60, and results above
// 2147483647 are held there. The last text has 16 digits: its first 15 are zeros and the 9 is not
// read, which gives 0.
TEST_F(LauncherTest, RefreshParseSaturates) {
  const std::pair<const char16_t*, int32_t> cases[] = {{u"", 0},
                                                       {u"0", 0},
                                                       {u"120", 120},
                                                       {u"60Hz", 60},
                                                       {u"2147483647", 2147483647},
                                                       {u"2147483648", 2147483647},
                                                       {u"999999999999999", 2147483647},
                                                       {u"0000000000000009", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(CWinSetupDlg::ParseRefreshRate(text), value);
}

// Spoils one property of adapter 0 at a time and expects it to be left out of the list. The number
// of queries shows the order of the checks and that they stop at the first failure: capabilities
// first, then A8R8G8B8 as a target, then R5G6B5.
TEST_F(LauncherTest, AdapterQualification) {
  struct Case {
    const char* what;
    std::function<void(D3D9Rec::AdapterScript&)> spoil;
    size_t checks;  // queries about adapter 0 before it is refused
  } cases[] = {
      {"vertex shaders 2.0", [](D3D9Rec::AdapterScript& a) { a.caps.VertexShaderVersion = 0xFFFE0200; }, 1},
      {"pixel shaders 2.0", [](D3D9Rec::AdapterScript& a) { a.caps.PixelShaderVersion = 0xFFFF0200; }, 1},
      {"caps failing", [](D3D9Rec::AdapterScript& a) { a.capsFail = true; }, 1},
      {"no A8R8G8B8 target", [](D3D9Rec::AdapterScript& a) { a.renderTargetFormats = {D3DFMT_R5G6B5}; }, 2},
      {"no R5G6B5 target", [](D3D9Rec::AdapterScript& a) { a.renderTargetFormats = {D3DFMT_A8R8G8B8}; }, 3},
  };
  for (const Case& c : cases) {
    // Resets the adapter script, so the spoiled property of the last case is gone and the good
    // adapter is not added a second time.
    SetUp();
    D3D9Rec::AdapterScript good;
    good.description = "Good adapter";
    D3D9Rec::CurrentScript().adapters.push_back(good);
    c.spoil(D3D9Rec::CurrentScript().adapters[0]);
    // The display made first, so only the dialog's queries are logged.
    ASSERT_TRUE(CDspMain::Create(nullptr, nullptr, false));
    // Making the display may have asked about the adapters itself. The log is emptied after that,
    // or the counts below would be too high.
    D3D9Rec::CapabilityChecks().clear();
    Run("");
    ASSERT_TRUE(dialogRan) << c.what;
    // The entry carries 1, the adapter's own number, although it is the first and only one in the
    // list. This is the number to be stored, so it must not become the list position.
    EXPECT_EQ(seen[1004].items, (std::vector<std::pair<std::string, intptr_t>>{{"Good adapter", 1}}))
        << c.what;
    std::vector<D3D9Rec::CapabilityCheck> first;
    for (const auto& check : D3D9Rec::CapabilityChecks())
      if (check.adapter == 0) first.push_back(check);
    ASSERT_EQ(first.size(), c.checks) << c.what;
    EXPECT_TRUE(first[0].caps);
    // Starts at 1 because entry 0 is the capability query, which has no formats to compare.
    for (size_t i = 1; i < first.size(); ++i) {
      EXPECT_EQ(first[i].adapterFormat, D3DFMT_X8R8G8B8);
      EXPECT_EQ(first[i].usage, D3DUSAGE_RENDERTARGET);
      EXPECT_EQ(first[i].checkFormat, i == 1 ? D3DFMT_A8R8G8B8 : D3DFMT_R5G6B5);
    }
    // The launcher also takes down a display that existed before it ran.
    EXPECT_EQ(CDspMain::Get(), nullptr) << "the display is destroyed after the dialog";
  }
}

// A too weak adapter and a Direct3D that cannot be created must look the same to the player: one
// warning, then the end without a dialog.
TEST_F(LauncherTest, NoQualifyingAdapterWarnsOwnedByTheDialog) {
  for (bool noDirect3D : {false, true}) {
    SetUp();
    D3D9Rec::CurrentScript().adapters[0].caps.PixelShaderVersion = 0xFFFF0200;
    D3D9Rec::CurrentScript().createFails = noDirect3D;
    const int status = Run("click 1");
    // Unlike a platform failure, this ending counts as a normal exit. The click in the script is
    // never played, since the dialog does not get that far.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(dialogRan);
    const auto& boxes = Win32::GetMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This game requires a shader model 3.0 compatible graphics adapter.");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].flags, Win32::MB_ICONWARNING);
    // The box has an owner here, whereas the box for a platform failure has none.
    EXPECT_NE(boxes[0].owner, nullptr);
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(Win32::GetProcessStarts().empty());
  }
}

// The last two scripts never press button 1 or 2. A script that runs out must count as cancelling,
// even after it has changed a selection or a check box.
TEST_F(LauncherTest, CancelEscapeAndTheScriptsEndStoreAndStartNothing) {
  for (const char* steps : {"click 2", "escape", "select 1001 0", "click 1000\n# done"}) {
    SetUp();
    EXPECT_EQ(Run(steps), 0) << steps;
    EXPECT_TRUE(dialogRan);
    EXPECT_TRUE(Written().empty()) << steps;
    EXPECT_TRUE(Win32::GetProcessStarts().empty()) << steps;
  }
}

TEST_F(LauncherTest, PlatformFailureShowsOneBoxAndNothingElse) {
  Steam::SetInitFailure(true);
  EXPECT_EQ(Run("click 1"), 1);
  Steam::SetInitFailure(false);
  EXPECT_FALSE(dialogRan);
  const auto& boxes = Win32::GetMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to initialize Steam API. Make sure Steam client is running.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].flags, Win32::MB_ICONERROR);
  EXPECT_EQ(boxes[0].owner, nullptr);
  // The platform is checked before the settings are read, so the store sees no access of either
  // kind.
  EXPECT_EQ(store.accesses, 0);
  EXPECT_TRUE(Win32::GetProcessStarts().empty());
}

// The expected indices show how the two sources combine. The platform's "english" wins over a
// German system, while "portuguese" leaves the system's index in place, 2 or 5. If the platform
// fails, the system alone decides. Index 5 is shown with the German texts.
TEST_F(LauncherTest, LanguageFollowsThePlatform) {
  struct Case {
    const char* lang;
    const char* platform;
    bool platformFails;
    const char* startText;  // button 1, or the failure box
    int index;
  } cases[] = {
      {"de_DE.UTF-8", "english", false, "Start game", 0},
      {"de_DE.UTF-8", "portuguese", false, "Spiel starten", 2},
      {"pt_PT.UTF-8", "portuguese", false, "Spiel starten", 5},
      {"pt_PT.UTF-8", "english", true,
       "Die Steam-API konnte nicht gestartet werden. Bitte prüfen Sie, ob der Steam-Client läuft.", 5},
      {"en_US.UTF-8", "KOREANA", false, "Start game", 11},
  };
  for (const Case& c : cases) {
    SetUp();
    // Has to follow SetUp, which puts LANG back to English and destroys the system information
    // object.
    setenv("LANG", c.lang, 1);
    Steam::SetGameLanguage(c.platform);
    Steam::SetInitFailure(c.platformFails);
    Run("");
    // Switched back before the checks, because a failing ASSERT leaves the test at once.
    Steam::SetInitFailure(false);
    if (c.platformFails) {
      ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
      EXPECT_EQ(Win32::GetMessageBoxes()[0].text, c.startText) << c.lang << " " << c.platform;
      EXPECT_EQ(Win32::GetMessageBoxes()[0].caption, "Fehler");
    } else {
      EXPECT_EQ(seen[1].text, c.startText) << c.lang << " " << c.platform;
    }
    ASSERT_NE(CBaseSystemInfo::Instance(), nullptr);
    EXPECT_EQ(CBaseSystemInfo::Instance()->GetLanguageIndex(), c.index) << c.lang << " " << c.platform;
  }
}

TEST_F(LauncherTest, MinimisedDialogDrawsTheIconCentred) {
  std::vector<PaintRecord> log;
  HICON big = nullptr;
  // The hook refers to the local variables, which is fine as Run returns only after the dialog has
  // ended.
  before = [&](CDialog& dialog) {
    big = dialog.Icon(true);
    dialog.Paint();
    dialog.SetMinimised(true);
    dialog.Paint();
    log = dialog.PaintLog();
  };
  Run("");
  ASSERT_NE(big, nullptr);
  // Painting the normal dialog gives one record. Painting it minimised gives two, and the
  // background has to come before the icon, or it would cover it.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, PaintRecord::kDialog);
  EXPECT_EQ(log[1].kind, PaintRecord::kIconBackground);
  EXPECT_EQ(log[2].kind, PaintRecord::kIcon);
  EXPECT_EQ(log[2].icon, big);
  // With base units of 6 and 13 the integer divisions give 535 by 307 pixels. The icon of 32
  // pixels then belongs at (535 - 32 + 1) / 2 = 252 and (307 - 32 + 1) / 2 = 138.
  EXPECT_EQ(clientWidth, 357 * 6 / 4);
  EXPECT_EQ(clientHeight, 189 * 13 / 8);
  EXPECT_EQ(log[2].x, (clientWidth - 32 + 1) / 2);
  EXPECT_EQ(log[2].y, (clientHeight - 32 + 1) / 2);
}

TEST_F(LauncherTest, FailedStoreAndFailedStartAreReported) {
  // A value that cannot be stored: the box, status 1, and the game still starts.
  store.failSaves = true;
  EXPECT_EQ(Run("click 1"), 1);
  store.failSaves = false;
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text, "The display settings could not be saved.");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].flags, Win32::MB_ICONERROR);
  EXPECT_EQ(Win32::GetProcessStarts().size(), 1u);

  // A game program that is missing.
  SetUp();
  setenv("LANG", "de_DE.UTF-8", 1);
  Steam::SetGameLanguage("german");
  // Only the real face tries to start a program and can fail on the missing folder. The headless
  // one is put back right after the run, before a failing check can leave the test.
  Win32::SetProcessFace(Win32::ProcessFace::kReal);
  Win32::SetModuleFileNameForTest("/nonexistent-folder/BrennockEF");
  EXPECT_EQ(Run("click 1"), 1);
  Win32::SetProcessFace(Win32::ProcessFace::kHeadless);
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text, "Das Spielprogramm konnte nicht gestartet werden.");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].caption, "Fehler");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].owner, nullptr);
  // The settings are stored although the start fails. All eight entries come from this run,
  // because the refused saves of the first run were not logged and left the memory empty.
  EXPECT_EQ(Written().size(), 8u);
}

TEST_F(LauncherTest, ACancelledFirstRunLeavesNoKey) {
  // An array and not a pointer to a literal, since mkdtemp writes the final name over the X
  // characters.
  char folder[] = "/tmp/launcher-cancel-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Win32::CRegistryFileStore files(folder);
  Win32::SetRegistryStore(&files);
  // All three endings run on the same folder, so a key left by one of them would also show up in
  // the checks of the next.
  for (const char* steps : {"click 2", "escape", ""}) {
    EXPECT_EQ(Run(steps), 0) << steps;
    EXPECT_TRUE(dialogRan) << steps;
    EXPECT_EQ(seen[1012].text, "100") << steps;
    // Keys become folders with lower-case names. Reading the defaults must not create even the
    // topmost one.
    EXPECT_FALSE(std::filesystem::exists(std::string(folder) + "/software")) << steps;
  }
  // The file store is a local variable, so the global pointer to it is cleared before it goes out
  // of scope.
  Win32::SetRegistryStore(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(LauncherTest, TheGameReadsWhatTheLauncherStored) {
  char folder[] = "/tmp/launcher-readback-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  Win32::CRegistryFileStore files(folder);
  Win32::SetRegistryStore(&files);
  {
    Client::CApplication fresh;  // an empty store: the game's own fallbacks
    // The game falls back to 1280 x 1080 at 60 Hz, while the run below stores 1024 x 768 at 75 Hz.
    // Values that match later can thus only have come from the file.
    EXPECT_EQ(fresh.GetDisplaySettings().width, 1280);
    EXPECT_EQ(fresh.GetDisplaySettings().height, 1080);
    EXPECT_EQ(fresh.GetDisplaySettings().refreshRate, 60);
  }
  EXPECT_EQ(
      Run("select 1001 0\ncheck 1000 0\ncheck 1005 0\nselect 1003 2\nselect 1002 2\ntype 1012 75\nclick 1"),
      0);
  struct stat info;
  // The last part of the key becomes the file name and the parts before it the folders, all in
  // lower case.
  EXPECT_EQ(stat((std::string(folder) + "/software/tessmark/brennockef/display.reg").c_str(), &info), 0);
  Client::CApplication game;
  const CDspDisplaySettings& d = game.GetDisplaySettings();
  EXPECT_EQ(game.GetAdapter(), 0);
  EXPECT_EQ(d.width, 1024);
  EXPECT_EQ(d.height, 768);
  EXPECT_FALSE(d.fullscreen);
  EXPECT_FALSE(d.verticalSync);
  // The script selects by position: entry 2 of the anisotropy list carries 4, and entry 2 of the
  // multisampling list carries 2.
  EXPECT_EQ(d.anisotropy, 4);
  EXPECT_EQ(d.multisampling, 2);
  EXPECT_EQ(d.refreshRate, 75);
  Win32::SetRegistryStore(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
