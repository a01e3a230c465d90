// The template library: its sections as written by the tools, the resources it registers with the
// desktop, the elements a template makes through the visitor, and refusal of cut or oversized data.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "code_shared/base/CBaseProgress.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIText.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/CUIWindowTextButton.h"
#include "engine/ui/CUIWindowTextView.h"
#include "engine/ui/tests/UIInterfaceFixture.h"
#include "engine/ui/tests/UITestFont.h"
#include "platform/win32/WinMessageBox.h"
#include "tools/formats/CFmtTextTableWriter.h"

namespace ui_templates {

// Feeds template libraries to CUITemplates and checks what it keeps, what it registers with the
// desktop and which elements it builds. The text below is turned by Library into the bytes that
// Load reads, while the damaged inputs are made by cutting those bytes, by hand or with
// CFmtUIWriter. The tests call Load, then CreateResources, then Instantiate, because the expected
// styles, sounds and images are those the earlier steps put in place. Some records point at
// nothing on purpose: style 2 names font 9 and image 5 names texture 9, so both must drop out
// without failing the rest.
const char kLibrary[] = R"(named 7 EMainTextID
named -1 empty
named 8 EHelpTextID extra
sound 1 interface\click
sound 2 interface\open
colour 3 2 11223344 55667788
font 1 Universe interface\Universe.jff
texture 1 Widgets interface\Widgets.tga
image 4 1 0 0 40 20
image 5 9 0 0 8 8
style 1 Plain font=1 size=16 line=20 h=2 v=0 effect=2 offset=3,4 border=5,6
  state 5 102030FF 405060FF 1
  state 16 FF000080 FF000080
  slot 0 4
  slot 1 5
  event 0 1
  event 3 2
  event 14 1
  event -1 2
style 2 Orphan font=9
template 10 Main
  window frame kind=0 style=1 layer=250 layout=0,0,10,20,300,200
    window title kind=1 style=1 flags=1 text=1,7 align=1 layout=0,0,0,0,100,20
    window ok kind=3 style=1 text=2,7 tip=3,7 tip2=4,7 command=50 parameter=6 prop=0,11 prop=13,12 prop=14,99 prop=15,51 prop=16,52 prop=17,77
    window icon kind=3 style=1 image=4 text=-1,7 flags=6
    window lost kind=1 style=2
      window lostchild kind=1 style=1
    window seven kind=7 style=1 text=1,7
  window second kind=2 style=1
template 10 Again
  window third kind=1 style=1 image=5
template 11 KeysOnly
  hotkey 60 5 56 -1 -1
  hotkey 61 0 -1 20 -1
)";

// Counts the calls of OnProgress, which shows how many steps CreateResources reports.
class CountingProgress : public CBaseProgress {
 public:
  void OnProgress() override { ++notifications; }
  int notifications = 0;
};

class UITemplatesTest : public UIInterfaceTest {};

// Follows one library from its bytes to the desktop: first the sections as parsed, then the
// resources CreateResources makes of them.
TEST_F(UITemplatesTest, SectionsReadAsWrittenAndResourcesReachTheDesktop) {
  CUITemplates templates;
  ASSERT_TRUE(Load(templates, Library(kLibrary)));
  // The id -1 record is four bytes: the record after it reads whole.
  EXPECT_EQ(templates.FindIdByName("EMainTextID"), 7);
  EXPECT_EQ(templates.FindIdByName("EHelpTextID"), 8);
  // The lookup by name is case-sensitive, and -1 is the answer for a name that is not there.
  EXPECT_EQ(templates.FindIdByName("emaintextid"), -1);
  const CUITextColor* colour = templates.FindTextColor(3);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->type, 2);
  // The last byte of the written colour moves to the top: 11223344 becomes 44112233, and 55667788
  // becomes 88556677.
  EXPECT_EQ(colour->first, 0x44112233u);
  EXPECT_EQ(colour->second, 0x88556677u);
  // Names are kept in lower case, but the file path keeps the case it was written in.
  EXPECT_EQ(templates.GetFonts().at(1).name, "universe");
  EXPECT_EQ(templates.GetFonts().at(1).file, "interface\\Universe.jff");
  EXPECT_EQ(templates.GetTextures().at(1).name, "widgets");
  EXPECT_EQ(templates.GetTextures().at(1).file, "interface\\Widgets.tga");
  EXPECT_EQ(templates.GetStyles().at(1).name, "plain");
  // Both records with id 10 count together, and only their outermost windows: frame and second
  // from the first, third from the other.
  EXPECT_EQ(templates.GetWindowCount(10), 3u);
  // A template with hotkeys alone and an id that does not exist both give 0, so the count cannot
  // tell them apart.
  EXPECT_EQ(templates.GetWindowCount(11), 0u);
  EXPECT_EQ(templates.GetWindowCount(12), 0u);

  CountingProgress progress;
  progress.BeginStep(1.0f, "Interface");
  // Cleared after BeginStep, so that a notification made by starting the step is not counted with
  // those of CreateResources.
  progress.notifications = 0;
  EXPECT_TRUE(templates.CreateResources(&progress, *desktop, "data\\"));
  // Once per sound, font and texture.
  EXPECT_EQ(progress.notifications, 4);
  // The four notifications together have to fill the whole step of 1.0; the tolerance allows for
  // float rounding.
  EXPECT_NEAR(progress.GetTotal(), 1.0f, 1e-6f);
  // Two sounds with four voices each.
  EXPECT_EQ(sound->sounds.size(), 8u);
  ASSERT_NE(desktop->GetSoundVoices(1), nullptr);
  EXPECT_EQ(desktop->GetSoundVoices(1)->size(), 4u);
  // The desktop finds a texture whatever the case of the name, unlike FindIdByName above.
  EXPECT_NE(desktop->FindTexture("WIDGETS"), nullptr);
  // Style 2 asks for font 9, which the library lacks, so the style is never registered.
  EXPECT_EQ(desktop->GetStyle("orphan"), nullptr);
  CUIStyle* style = desktop->GetStyleByName("Plain");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->m_fontSize, 16);
  EXPECT_EQ(style->m_lineHeight, 20);
  EXPECT_EQ(style->m_horizontal, 2);
  EXPECT_EQ(style->m_vertical, 0);
  EXPECT_EQ(style->m_frameBorder.x, 5);
  EXPECT_EQ(style->m_frameBorder.y, 6);
  CUIFontOutput& output = style->GetOutput();
  EXPECT_EQ(output.m_effectMode, 2u);
  EXPECT_EQ(output.m_effectOffsetX, 3);
  EXPECT_EQ(output.m_effectOffsetY, 4);
  // The effect colour is the style's state 5; state 16 is the second inline colour.
  EXPECT_EQ(output.m_effectColour.type, 1);
  // The same byte move as for the text colours: 102030FF becomes FF102030, and FF000080 in state
  // 16 becomes 80FF0000.
  EXPECT_EQ(output.m_effectColour.first, 0xFF102030u);
  EXPECT_EQ(output.m_effectColour.second, 0xFF405060u);
  EXPECT_EQ(output.m_colours[2].first, 0x80FF0000u);
  CUIRect source;
  // GetImage answers the texture and fills the rectangle: slot 0 holds image 4, which covers 40 by
  // 20 of the widgets texture.
  EXPECT_EQ(style->GetImage(0, source), desktop->FindTexture("widgets"));
  EXPECT_EQ(source.right, 40);
  EXPECT_EQ(style->GetImage(1, source), nullptr);  // its image's texture is not in the library
  EXPECT_EQ(style->m_sounds[0], 1);
  EXPECT_EQ(style->m_sounds[3], 2);
  // An event that the style does not mention stays at -1, meaning no sound.
  EXPECT_EQ(style->m_sounds[1], -1);
  EXPECT_NE(templates.FindResolvedImage(4), nullptr);
  EXPECT_EQ(templates.FindResolvedImage(5), nullptr);
}

// Builds template 10 under the desktop and template 11 under a plain window, and compares each
// element with its line in the library.
TEST_F(UITemplatesTest, InstantiationHandsEveryElementToTheVisitorDepthFirst) {
  CUITemplates templates;
  ASSERT_TRUE(Load(templates, Library(kLibrary)));
  // Resources can be created without a progress object. This has to come before Instantiate, since
  // elements take their styles and images from it.
  ASSERT_TRUE(templates.CreateResources(nullptr, *desktop, ""));
  RecordingVisitor visitor(desktop.get());
  // The last argument is a base that is added to the layer of each record.
  ASSERT_TRUE(templates.Instantiate(10, visitor, desktop.get(), 10));
  // The record of an unknown style is absent with its child; the repeated id adds "third".
  EXPECT_EQ(visitor.names,
            (std::vector<std::string>{"frame", "title", "ok", "icon", "seven", "second", "third"}));
  // Only the records of kind 3 are reported as buttons.
  EXPECT_EQ(visitor.buttons, (std::vector<std::string>{"ok", "icon"}));
  EXPECT_EQ(desktop->GetChildren().size(), 3u);
  CUIWindowElement* frame = visitor.Find("frame");
  // The layer 250 plus the base 10 would be 260, so it is held at 255.
  EXPECT_EQ(frame->m_layer, 255);
  // The four are title, ok, icon and seven; lost is missing because its style 2 was never
  // registered.
  EXPECT_EQ(frame->GetChildren().size(), 4u);
  EXPECT_EQ(frame->GetRect().left, 10);
  EXPECT_EQ(frame->GetRect().top, 20);
  CUIWindowElement* title = visitor.Find("title");
  EXPECT_NE(dynamic_cast<CUIWindowTextView*>(title), nullptr);
  // With no layer of its own the title gets the base 10, not the 255 of its parent.
  EXPECT_EQ(title->m_layer, 10);
  EXPECT_EQ(title->m_text, u"Text1");
  // The align=1 of the record wins over the h=2 of the style; second, which has no align, keeps
  // the 2.
  EXPECT_EQ(title->m_horizontal, 1);
  EXPECT_EQ(title->m_elementFlags, kUIElementWrap);
  EXPECT_EQ(visitor.Find("second")->m_horizontal, 2);
  // Kind 7 yields a text view, as kind 1 does for the title.
  EXPECT_NE(dynamic_cast<CUIWindowTextView*>(visitor.Find("seven")), nullptr);

  auto* ok = dynamic_cast<CUIWindowTextButton*>(visitor.Find("ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->m_text, u"Text2");
  EXPECT_EQ(ok->m_toolTip, u"Text3");
  EXPECT_EQ(ok->m_toolTip2, u"Text4");
  // Slots 0..13 are the sounds, 15 the command, 16 the parameter; 14 and 17 are ignored.
  EXPECT_EQ(ok->m_sounds[0], 11);
  // Properties replace the sounds of the style slot by slot: slot 0 goes from 1 to 11, while slot
  // 3 has no property and keeps the 2 of the style.
  EXPECT_EQ(ok->m_sounds[13], 12);
  EXPECT_EQ(ok->m_sounds[3], 2);
  // Properties 15 and 16 win over the command=50 and parameter=6 of the same record.
  EXPECT_EQ(ok->m_command, 51);
  EXPECT_EQ(ok->m_parameter, 52);
  // A kind 3 record with an image and the text id -1 becomes an image button, where ok, which has
  // a text, becomes a text button.
  auto* icon = dynamic_cast<CUIWindowImageButton*>(visitor.Find("icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->m_image, desktop->FindTexture("widgets"));
  EXPECT_EQ(icon->m_imageSource.right, 40);
  EXPECT_EQ(icon->m_elementFlags, kUIElementCentreImage | kUIElementToggle);
  // An image id without a resolved image leaves the element without one.
  EXPECT_EQ(visitor.Find("third")->m_image, nullptr);

  // A template of hotkeys alone binds them on the parent, firing on release; a hotkey whose key is none
  // for this input variant is dropped.
  CUIWindow parent(0, 0, 10, 10, 0);
  RecordingVisitor keys(desktop.get());
  // True although no element is made: the template exists and has hotkeys to bind. An unknown id,
  // as in the last check, gives false.
  ASSERT_TRUE(templates.Instantiate(11, keys, &parent, 0));
  EXPECT_TRUE(keys.names.empty());
  ASSERT_EQ(parent.GetHotkeys().size(), 1u);
  // The hotkey line reads command 60, parameter 5, key 56. Hotkey 61 has -1 for its key and is the
  // one dropped.
  EXPECT_EQ(parent.GetHotkeys()[0].keyCode, 56);
  EXPECT_EQ(parent.GetHotkeys()[0].command, 60);
  EXPECT_EQ(parent.GetHotkeys()[0].parameter, 5);
  EXPECT_FALSE(parent.GetHotkeys()[0].usePad);
  EXPECT_FALSE(parent.GetHotkeys()[0].fireOnPress);
  EXPECT_EQ(parent.GetHotkeys()[0].sound, -1);
  EXPECT_FALSE(templates.Instantiate(12, keys, &parent, 0));
}

// Bytes of a library whose sections before `section` are empty and whose section `section` starts with
// the 32-bit value.
std::string WithSectionValue(int section, uint32_t value, const std::string& tail = {}) {
  // An empty section is nothing but its four-byte zero count, so the value for section 2 starts at
  // byte 8.
  std::string bytes(size_t(4 * section), '\0');
  // Lowest byte first: the value 1 is written as 01 00 00 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i)));
  return bytes + tail;
}

TEST_F(UITemplatesTest, CutOrOversizedDataIsRefusedWithNothingKept) {
  const std::string whole = Library(kLibrary);
  // Tries each proper prefix, from no bytes at all to one byte short of the whole, so a cut at any
  // field boundary or inside a field has to be noticed.
  for (size_t length = 0; length < whole.size(); ++length) {
    CUITemplates templates;
    ASSERT_FALSE(Load(templates, whole.substr(0, length))) << length;
    ASSERT_TRUE(templates.GetTemplates().empty() && templates.GetStyles().empty() &&
                templates.GetSounds().empty());
  }
  const std::string ffff = "\xFF\xFF\xFF\xFF";
  // Each count or length here promises far more than the bytes that follow. The explicit lengths
  // given to std::string keep the zero bytes, at which a bare literal would end.
  const std::string cases[] = {
      WithSectionValue(0, 0xFFFFFFFFu),                             // named ids
      WithSectionValue(0, 1, std::string("\x01\0\0\0", 4) + ffff),  // a string length
      WithSectionValue(1, 0xFFFFFFFFu),                             // sounds
      WithSectionValue(2, 0xFFFFFFFFu),
      WithSectionValue(3, 0xFFFFFFFFu),
      WithSectionValue(4, 0xFFFFFFFFu),
      WithSectionValue(5, 0xFFFFFFFFu),
      WithSectionValue(6, 0xFFFFFFFFu),
      WithSectionValue(7, 0xFFFFFFFFu),
      // A template with 0xFFFFFFFF windows.
      WithSectionValue(7, 1, std::string("\x01\0\0\0\0\0\0\0", 8) + ffff),
  };
  for (const std::string& bytes : cases) {
    CUITemplates templates;
    EXPECT_FALSE(Load(templates, bytes));
  }
  // A child count of 0xFFFFFFFF in an otherwise whole record.
  CFmtUIWriter writer;
  CFmtUIWriter::Template entry;
  entry.windows.emplace_back();
  writer.AddTemplate(entry);
  std::string bytes = writer.Write();
  // The child count is the second to last 32-bit value of the file, so it starts eight bytes
  // before the end; the last four bytes stay as written.
  bytes.replace(bytes.size() - 8, 4, ffff);
  CUITemplates templates;
  EXPECT_FALSE(Load(templates, bytes));
}

TEST_F(UITemplatesTest, RecordsNestAtMostSixtyFourDeep) {
  for (int depth : {64, 65}) {
    CFmtUIWriter::Window window;
    // Builds from the inside out, wrapping the window so far in a new parent each time. Starting
    // at 1 counts the innermost window, so depth 64 takes 63 wraps.
    for (int i = 1; i < depth; ++i) {
      CFmtUIWriter::Window parent;
      parent.children.push_back(window);
      window = parent;
    }
    CFmtUIWriter writer;
    CFmtUIWriter::Template entry;
    entry.windows.push_back(window);
    writer.AddTemplate(entry);
    CUITemplates templates;
    // Exactly 64 levels still load and 65 make the whole library fail.
    EXPECT_EQ(Load(templates, writer.Write()), depth == 64) << depth;
  }
}

TEST_F(UITemplatesTest, AMissingOrUnreadableLibraryTakesTheFatalPathNamingIt) {
  const std::string folder = std::filesystem::temp_directory_path() / "ef_ui_templates";
  std::filesystem::create_directories(folder);
  const std::string bad = folder + "/bad.cui", missing = folder + "/missing.cui";
  // Streaming a literal stops at its first zero byte, so the file holds the single byte 05, too
  // short for a count. The temporary stream closes at the end of the statement, before the file is
  // read.
  std::ofstream(bad, std::ios::binary) << "\x05\0\0";
  {
    CUITemplates templates(bad);
    // The constructor returns with an empty library, and the failure is seen only in the recorded
    // errors.
    EXPECT_TRUE(templates.GetTemplates().empty());
  }
  CUITemplates none(missing);
  ASSERT_EQ(errors.size(), 2u);
  // The code tells the two failures apart: 2 for a file that is there but cannot be read, 0 for
  // one that is missing.
  EXPECT_EQ(errors[0].code, 2u);
  EXPECT_EQ(errors[0].severity, 0u);
  EXPECT_EQ(errors[0].path, bad);
  EXPECT_EQ(errors[1].code, 0u);
  EXPECT_EQ(errors[1].path, missing);
  std::filesystem::remove_all(folder);
}

// A cut font, text table or template library is named in the log with the part of it that is bad and
// where, before the reader goes on as it does (an empty font, the placeholder text, the fatal path).
TEST_F(UITemplatesTest, ADamagedFontTextTableOrLibraryIsNamedInTheLogWithWhatWasWrong) {
  const std::string folder = std::filesystem::temp_directory_path() / "ef_ui_damaged";
  std::filesystem::create_directories(folder);
  CFmtTextTableWriter texts;
  for (uint32_t id = 0; id < 40; ++id) texts.AddText("eng", id, u"Some text of the menu");
  const std::string font = TestFont(), table = texts.Write(), library = Library(kLibrary);
  // The cut is how many leading bytes reach the disk. Half a file ends among its records, while a
  // few bytes end in the header or, for the library, inside the very first count.
  const struct {
    const char* file;
    std::string bytes;
    size_t cut;
    const char* line;  // what the log line says after the file's name
  } cases[] = {
      {"universe.jff", font, font.size() / 2, "is damaged: the glyphs of size 1 of 1 end early"},
      {"universe_head.jff", font, 10, "is damaged: the header's counts end early"},
      {"main.ctx", table, table.size() / 2, " is damaged: text "},
      {"main_head.ctx", table, 6, " is damaged: the header is cut short"},
      {"interface.cui", library, library.size() / 2, "is damaged: template "},
      {"interface_head.cui", library, 2, "is damaged: the named ids end early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder + "/" + c.file;
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.cut));
    // Empties the log, so the search below sees only what this file caused.
    Win32::ClearMessageSinks();
    const std::string name = c.file;
    const char* kind = nullptr;
    // The extension decides which reader opens the file and how its log line must begin.
    if (name.find(".jff") != std::string::npos) {
      CUIFont cut(path);
      EXPECT_EQ(cut.GetSizeCount(), 0u);
      kind = "Font \"";
    } else if (name.find(".ctx") != std::string::npos) {
      CUIText cut(path, "eng");
      EXPECT_EQ(cut.GetCount(), 0u);
      kind = "Text table \"";
    } else {
      CUITemplates cut(path);
      EXPECT_TRUE(cut.GetTemplates().empty());
      kind = "Template library \"";
    }
    const std::string wanted = std::string(kind) + path + "\" ";
    bool found = false;
    for (const std::string& line : Win32::GetDebugOutput()) {
      if (line.find(wanted) == 0 && line.find(c.line) != std::string::npos) {
        found = true;
      }
      // Any further line about the same file must name the same damage, so a second, different
      // complaint fails the test too.
      if (line.find(wanted) == 0) EXPECT_NE(line.find(c.line), std::string::npos) << line;
    }
    EXPECT_TRUE(found) << wanted << "..." << c.line;
  }
  // A whole one says nothing.
  Win32::ClearMessageSinks();
  std::ofstream(folder + "/whole.ctx", std::ios::binary) << table;
  CUIText whole(folder + "/whole.ctx", "eng");
  EXPECT_EQ(whole.GetCount(), 40u);
  for (const std::string& line : Win32::GetDebugOutput())
    EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
  std::filesystem::remove_all(folder);
}

}  // namespace ui_templates
