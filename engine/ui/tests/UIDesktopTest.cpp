// The desktop's shared services: key names by language, resources by name, interface sounds over four
// voices, text tables from files, and the projection of world points to the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/ui/tests/UIInterfaceFixture.h"

namespace ui_desktop {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UIDesktopTest : public UIInterfaceTest {};

// A code without a name returns false but still fills in "<unknown>", both for gaps such as 54,
// between 53 and 55, and for -1. Language 2 changes the name of the mouse button while the letter
// A stays the same.
TEST_F(UIDesktopTest, KeyNamesFollowTheLanguageAndTheKeyTable) {
  struct Key {
    int language;
    int32_t code;
    bool named;
    std::u16string name;
  };
  const Key keys[] = {
      {0, 0, true, u"0"},
      {0, 10, true, u"A"},
      {0, 47, true, u"F12"},
      {0, 53, true, u"."},
      {0, 54, false, u"<unknown>"},
      {0, 55, true, u"/"},
      {0, 100, true, u"Numpad-Comma"},
      {0, 101, false, u"<unknown>"},
      {0, 102, true, u"Mouse Left"},
      {0, 107, true, u"Mouse 6"},
      {0, 129, true, u"Gamepad Digital Left"},
      {0, 144, true, u"Gamepad Reserved 2"},
      {0, 217, false, u"<unknown>"},
      {0, -1, false, u"<unknown>"},
      {2, 102, true, u"Maus links"},
      {2, 10, true, u"A"},
      {7, 102, true, u"Mouse Left"},   // Polish has no names of its own: English
      {40, 102, true, u"Mouse Left"},  // an index outside the language table reads English
  };
  for (const Key& key : keys) {
    // The names belong to the language loaded last. The rows for 7 and 40 come after the German
    // ones, so names left over from those would show up here.
    desktop->LoadKeyNames(key.language);
    std::u16string name;
    EXPECT_EQ(desktop->GetKeyName(key.code, name), key.named) << key.language << " " << key.code;
    EXPECT_EQ(name, key.name) << key.language << " " << key.code;
  }
}

TEST_F(UIDesktopTest, ResourcesAreFoundWithoutCaseAndTheFirstRegistrationStays) {
  CUIFont* universe = desktop->FindFont("universe");
  ASSERT_NE(universe, nullptr);
  EXPECT_EQ(desktop->FindFont("UNIVERSE"), universe);
  desktop->AddFont("Title_Font", std::make_unique<CUIFont>());
  CUIFont* title = desktop->FindFont("title_font");
  ASSERT_NE(title, nullptr);
  // The second font is dropped without a report, and the pointer found earlier remains the
  // registered one.
  desktop->AddFont("TITLE_font", std::make_unique<CUIFont>());
  EXPECT_EQ(desktop->FindFont("title_font"), title);
  EXPECT_TRUE(desktop->LoadFont("Universe", "no\\such.jff"));
  EXPECT_EQ(desktop->FindFont("universe"), universe);
  EXPECT_TRUE(errors.empty());  // the name was taken: the file is never opened
  // A lookup that finds nothing answers null, and so does one with a null name.
  EXPECT_EQ(desktop->GetStyle("nothing"), nullptr);
  EXPECT_EQ(desktop->GetStyleByName(nullptr), nullptr);
  EXPECT_EQ(desktop->GetTextTable(99), nullptr);
  EXPECT_EQ(desktop->FindTexture("none"), nullptr);
  EXPECT_TRUE(desktop->RegisterTexture("Icons", "interface\\missing.tga"));
  CDspTexture* icons = desktop->FindTexture("icons");
  ASSERT_NE(icons, nullptr);
  // A taken name counts as success, though the texture stays the first one and the new path is not
  // used.
  EXPECT_TRUE(desktop->RegisterTexture("ICONS", "interface\\other.tga"));
  EXPECT_EQ(desktop->FindTexture("Icons"), icons);
}

TEST_F(UIDesktopTest, AnInterfaceSoundPlaysOnAtMostFourVoices) {
  // One load makes all four voices of the id at once; the second load of id 5 adds none, so the
  // count stays at 4.
  desktop->LoadSound(5, "interface\\click");
  desktop->LoadSound(5, "interface\\other");  // the id is taken
  ASSERT_EQ(sound->sounds.size(), 4u);
  for (CSndSoundRecording* voice : sound->sounds) {
    EXPECT_EQ(voice->GetName(), "interface\\click");
    EXPECT_EQ(voice->m_group, 0);
  }
  // Four plays fill the four voices and the fifth finds none idle. The ids -1 and 6 were never
  // loaded and add nothing, so the sum is 4.
  for (int i = 0; i < 5; ++i) desktop->PlaySound(5);
  desktop->PlaySound(-1);
  desktop->PlaySound(6);
  int plays = 0;
  for (CSndSoundRecording* voice : sound->sounds) plays += voice->plays;
  EXPECT_EQ(plays, 4);  // the fifth was dropped
  // Stopping the voice at index 2 makes it the only idle one, so the next play must go to it and
  // raises its count to 2.
  sound->sounds[2]->Stop(0);
  desktop->PlaySound(5);
  EXPECT_EQ(sound->sounds[2]->plays, 2);
  EXPECT_FALSE(sound->sounds[2]->IsLooping());
  // Stops every voice of the id, not only the one started last.
  desktop->StopSound(5);
  for (CSndSoundRecording* voice : sound->sounds) EXPECT_FALSE(voice->IsPlaying());
}

TEST_F(UIDesktopTest, TextTablesLoadTheirLanguageFromFiles) {
  const std::string folder = std::filesystem::temp_directory_path() / "ef_ui_texts";
  std::filesystem::create_directories(folder);
  CFmtTextTableWriter writer;
  writer.AddText("eng", 0, u"Main");
  writer.AddText("eng", 2, u"Loading");
  writer.AddText("chn", 2, u"\u52A0\u8F7D");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a table opens it.
  std::ofstream(folder + "/main.ctx", std::ios::binary) << writer.Write();
  struct Language {
    int index;
    std::u16string text;
  };
  // The file holds only eng and chn. The indexes 9 and 10 both reach the Chinese text, while 2, a
  // language the file lacks, and -3, which is no index at all, end at the English one.
  for (const Language& language :
       {Language{9, u"\u52A0\u8F7D"}, Language{10, u"\u52A0\u8F7D"}, Language{0, u"Loading"},
        Language{2, u"Loading"}, Language{-3, u"Loading"}}) {
    CUIText table(folder + "/main.ctx", GetLanguageCode(language.index, true));
    EXPECT_EQ(table.GetText(2), language.text) << language.index;
    // An id that the table lacks gives a fixed text rather than a failure, up to the largest
    // 32-bit value.
    EXPECT_EQ(table.GetText(3), u"<invalid text>");
    EXPECT_EQ(table.GetText(0xFFFFFFFFu), u"<invalid text>");
  }
  EXPECT_TRUE(desktop->LoadTextTable(folder + "/main.ctx", "eng", 4));
  CUIText* table = desktop->GetTextTable(4);
  ASSERT_NE(table, nullptr);
  // other.ctx was never written, so success together with an empty error list shows that a taken
  // id returns before the file is opened.
  EXPECT_TRUE(desktop->LoadTextTable(folder + "/other.ctx", "eng", 4));
  EXPECT_EQ(desktop->GetTextTable(4), table);
  EXPECT_TRUE(errors.empty());
  // A missing file gives exactly one error, and the construction still completes.
  CUIText missing(folder + "/missing.ctx", "eng");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].severity, 0u);
  std::filesystem::remove_all(folder);
}

// The window's centre is 320,240 and y grows downwards: under the identity matrix (0.5, 0.5)
// becomes 320 + 0.5 * 320 = 480 and 240 - 0.5 * 240 = 120. Far points stop at 32000, which still
// fits the 16-bit coordinates.
TEST_F(UIDesktopTest, ProjectionToTheScreenStaysFiniteAndBounded) {
  CUIWindow window(0, 0, 640, 480, 0);
  CMatMatrix44 identity;
  struct Projection {
    CMatVector3 point;
    bool flat;  // w' = 0
    int16_t x, y;
  };
  const float nan = std::nanf("");
  const Projection cases[] = {
      {{0, 0, 7}, false, 320, 240},  // on the view axis: the centre
      {{0.5f, 0.5f, 1}, false, 480, 120}, {{1e9f, -1e9f, 0}, false, 32000, 32000},
      {{1, 1, 0}, true, 32000, -32000},  // w' = 0: the bound of the numerator's sign
      {{-1, 0, 0}, true, -32000, 240},    {{0, 0, 0}, true, 320, 240},  // 0 / 0: the centre
      {{nan, nan, 0}, false, 320, 240},
  };
  for (const Projection& c : cases) {
    CMatMatrix44 matrix = identity;
    // With the rest of the identity unchanged, a zero here makes w' zero for every point. Each
    // axis is then settled by itself: the point (-1, 0) gives the bound -32000 across and the
    // centre 240 down.
    if (c.flat) matrix.m[3][3] = 0.0f;
    const CUIPoint p = CUIDesktop::ProjectToScreen(matrix, c.point, window);
    EXPECT_EQ(p.x, c.x) << c.point.x << "," << c.point.y;
    EXPECT_EQ(p.y, c.y) << c.point.x << "," << c.point.y;
  }
}

}  // namespace ui_desktop
