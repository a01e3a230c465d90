// Fuzz target of what the savegame and package lists read from files. The first byte picks the input:
// even, the rest is a date text and a savegame register (split at the first zero byte): the register is
// read from a folder, a load list and a save list are filled from it, scrolled, clicked and drawn; odd,
// the rest is a content package descriptor: the package list is built from it, scrolled, and each of its
// items selected and started.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseString.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/options/COptionsDLCWindow.h"
#include "game/client/interface/options/COptionsLoadingWindow.h"
#include "game/logic/strategic/CSavegames.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtFontWriter.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/uiwriter/CUIDescription.h"

namespace {

// UI description in text form, which SFuzzWorld turns into the interface library that each desktop
// loads. Its command numbers are the ones the target sends by hand further down, such as 3226 for
// an entry and 589 for a scroll division, so both places change together. A line that
// ParseUIDescription rejects leaves the world not ready, and then each input is skipped without an
// error.
const char kLists[] = R"(named 0 EMainTextID
font 1 universe universe.jff
style 1 Plain font=1 size=14 line=16
template 5 loading
  window LOAD_ListFrame kind=0 style=1 layout=0,0,40,60,360,520
  window LOAD_ButtonDelete kind=3 style=1 command=3227 layout=0,0,420,600,80,30
  window LOAD_ButtonLoad kind=3 style=1 command=3228 layout=0,0,520,600,80,30
  window LOAD_Title kind=1 style=1 layout=0,0,40,20,300,30
  window SCROLL_Select kind=3 style=1 command=589 layout=0,0,410,80,20,480
template 168 loaditem
  window LOADITEM_MouseOver kind=3 style=1 command=3226 layout=0,0,0,0,344,80
  window LOADITEM_Date kind=1 style=1 layout=0,0,4,4,200,16
  window LOADITEM_Balance kind=1 style=1 layout=0,0,70,20,80,16
  window LOADITEM_Type kind=1 style=1 layout=0,0,4,60,200,16
  window DLC_Title kind=1 style=1 layout=0,0,220,4,100,16
template 179 packages
  window DLC_ListFrame kind=0 style=1 layout=0,0,40,60,400,500
  window DLC_ButtonStart kind=3 style=1 command=3241 layout=0,0,40,600,80,30
  window SCROLL_Select kind=3 style=1 command=589 layout=0,0,450,60,20,480
template 190 package
  window DLC_MouseOver kind=3 style=1 command=3240 layout=0,0,0,0,400,240
  window DLC_Selection kind=0 style=1 layout=0,0,0,0,400,240
)";

// The "UI" value 190 is the number of the package template above. Hills has no "Pak" of its own,
// and the value of Words is not a number, so the seed starts the fuzzer near those cases too.
const char kDescriptorSeed[] = R"(Name "Coast"
ContentId 5
Data "Description" "Level package"
Pak "a.pak"
Group Coast
  Pak "a.pak"
  Data "Type" "Level"
  Data "UI" "190"
End
Group Hills
  Data "Type" "Level"
  Data "UI" "190"
End
Group Words
  Data "Type" "Level"
  Data "UI" "x"
End
)";

// Damaged files are the normal input here, so this callback and the exit hook below swallow what
// is reported to them.
void IgnoreFileErrors(void*, uint32_t, uint32_t, const std::string&) {}
void IgnoreExit(int) {}

// The cells run from space to z, so a fuzzed date can also hold characters that the font has no
// cell for.
std::string Font() {
  CFmtFontWriter writer;
  writer.AddSize(CFmtFontWriter::CellSize(14, 16, u' ', u'z'));
  writer.AddPage("interface\\fuzz_0.tga");
  return writer.Write();
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder the register is read from: savegame files 0 to 9 (so that their entries are listed) and
// nothing else.
void ResetFolder(const std::string& folder) {
  // Deleting the whole folder also drops the register of the run before.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The zeros are fixed text, which gives savegame0000.dat to savegame0009.dat; a two-digit number
  // would need other padding.
  for (int i = 0; i < 10; ++i) std::ofstream(folder + "/savegame000" + std::to_string(i) + ".dat") << "x";
}

// A register of three entries: the header an empty register is written with, then count, next number and
// the entries.
std::string SeedRegister(const std::string& folder) {
  ResetFolder(folder);
  { Logic::BK::CSavegames empty(folder + "/"); }
  // Only six bytes are kept, because the count and next number after them are written anew below.
  // With no file, substr(0, 6) of the empty text is just empty and does not throw.
  const std::string header = ReadFile(folder + "/register.dat").substr(0, 6);
  CBaseMemoryStreamOut out;
  // Three entries numbered 0 to 2, so the next free number is 3 as well.
  out << uint32_t(3) << uint32_t(3);
  for (int32_t i = 0; i < 3; ++i) {
    Logic::BK::SSavegameEntry entry;
    entry.number = i;
    entry.slotKey = i;
    entry.money = 1000 * i;
    // The last entry belongs to content 5, the id in the descriptor seed; the other two carry -1.
    entry.contentId = i == 2 ? 5 : -1;
    Logic::BK::WriteSavegameEntry(out, entry);
  }
  return header + std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

// Set up once per process and shared by all inputs. A failed step leaves ready false and the
// target then returns early, so nothing below has to test for a missing display or library.
struct SFuzzWorld {
  SFuzzWorld() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    CFsFileSystem::Instance().SetErrorCallback(nullptr, IgnoreFileErrors);
    Win32::SetExitProcessHook(IgnoreExit);
    new CSndMainRecording();
    ready = CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
    CFmtUIWriter writer;
    std::string error;
    ready = ready && ParseUIDescription(kLists, writer, error);
    library = writer.Write();
    font = Font();
    // The process id keeps fuzzers that run side by side out of each other's folder.
    folder =
        (std::filesystem::temp_directory_path() / ("ef-fuzz-lists-" + std::to_string(::getpid()))).string();
    ResetFolder(folder);
  }
  bool ready = false;
  std::string library, font, folder;
};

// A desktop whose main text 38 is the given text.
std::unique_ptr<Client::Interface::CDesktop> MakeDesktop(SFuzzWorld& world, const std::u16string& date,
                                                         std::string& pakBytes,
                                                         std::unique_ptr<CFsPak>& pak) {
  CFmtTextTableWriter texts;
  texts.AddText("eng", 38, date);
  texts.AddText("eng", 42, u"New");
  CFmtPakWriter writer;
  // The paths must match what the desktop builds from its data folder: "fuzz\" plus "interface\"
  // plus the file name. The other fonts and text tables are left out.
  writer.AddFile("fuzz\\interface\\interface.cui", world.library);
  writer.AddFile("fuzz\\interface\\main.ctx", texts.Write());
  writer.AddFile("fuzz\\interface\\universe.jff", world.font);
  pakBytes = writer.Write(false);
  pak = std::make_unique<CFsPak>(pakBytes.data(), pakBytes.size(), false);
  CFsFileSystem::Instance().MountPak(pak.get());
  // With an empty documents folder the desktop neither reads nor writes interface.dat, so no state
  // passes from one input to the next.
  auto desktop = std::make_unique<Client::Interface::CDesktop>(
      "", nullptr, "fuzz\\", Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr, nullptr, nullptr);
  desktop->CreateScreens(nullptr);
  return desktop;
}

void Draw(Client::Interface::CDesktop& desktop) {
  if (!CDspMain::Get()->BeginFrame()) return;
  desktop.RenderAll(1280, 720);
  CDspMain::Get()->EndFrame();
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // A folder apart from the one in SFuzzWorld, needed only until the register's bytes are in
  // memory.
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("ef-fuzz-seeds-" + std::to_string(::getpid()))).string();
  const std::string register_ = SeedRegister(folder);
  std::filesystem::remove_all(folder);
  seeds.push_back(std::string(1, '\0') + "%2.2d/%2.2d/%d %2.2d:%2.2d" + std::string(1, '\0') + register_);
  // More conversions than a date has fields, with a string, a write-back and a huge width among
  // them: the date text comes from a file and must not be able to steer the formatting.
  seeds.push_back(std::string(1, '\0') + "%s%n%99999d%d%d%d%d%d" + std::string(1, '\0') + register_);
  seeds.push_back(std::string(1, '\1') + kDescriptorSeed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SFuzzWorld world;
  // Inputs above 65536 bytes are skipped to keep a single run short.
  if (!world.ready || size == 0 || size > (1u << 16)) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  using namespace Client::Interface;
  // Both outlive the desktop, which ends with its branch, and the unmount at the end. The bytes
  // are declared first, so they are destroyed after the pak that was made from them.
  std::string pakBytes;
  std::unique_ptr<CFsPak> pak;
  if ((data[0] & 1) == 0) {
    // Without a zero byte, split is npos: the whole rest becomes the date and the register file is
    // left empty.
    const size_t split = rest.find('\0');
    std::u16string date;
    NarrowToWide(rest.substr(0, split), date);
    {
      std::ofstream file(world.folder + "/register.dat", std::ios::binary | std::ios::trunc);
      if (split != std::string::npos) file << rest.substr(split + 1);
    }
    // Declared outside the desktop's block, since the lists work through a pointer to it until the
    // desktop is gone.
    Logic::BK::CSavegames savegames(world.folder + "/");
    {
      auto desktop = MakeDesktop(world, date, pakBytes, pak);
      CMetaGame game;
      game.savegames = &savegames;
      for (auto mode : {COptionsLoadingWindow::kLoad, COptionsLoadingWindow::kSave}) {
        auto* list = new COptionsLoadingWindow(desktop.get(), {0, 0, 1280, 720}, game, mode);
        desktop->AddChild(list);
        list->Show(true);
        list->OnShow(true);
        for (int page = 0; page < 4; ++page) {
          for (const Logic::BK::SSavegameEntry& e : savegames.GetEntries())
            list->OnCommand(false, 3226, e.number);
          list->OnCommand(false, 3226, COptionsLoadingItemWindow::kNewSlot);
          Draw(*desktop);
          list->OnCommand(false, 587, 0);
        }
        // One below the range, the first, one far past the end and the largest value: the list has
        // to limit the division itself.
        for (int32_t division : {-1, 0, 1000, int32_t(0x7FFFFFFF)}) list->OnCommand(false, 589, division);
        list->OnCommand(false, 588, 0);
        Draw(*desktop);
      }
    }
    // Gives the next input its ten savegame files again, whatever the commands did to the folder.
    ResetFolder(world.folder);
  } else {
    Network::Content::SDescriptor descriptor;
    // Bad text does not stop the run: the list is built from whatever the descriptor holds after
    // parsing.
    Network::Content::ParseDescriptor(rest, descriptor);
    auto desktop = MakeDesktop(world, u"", pakBytes, pak);
    CMetaGame game;
    // The same package twice, so the list also meets equal content ids.
    game.listPackages = [&] { return std::vector<Network::Content::SDescriptor>{descriptor, descriptor}; };
    auto* list = new COptionsDLCWindow(desktop.get(), {0, 0, 1280, 720}, game);
    desktop->AddChild(list);
    list->Show(true);
    list->OnShow(true);
    // The size is read again on each turn because the commands may change the list; 64 items bound
    // the time of one input. Item 5 is scrolled to with division 2, as 5 / 2 rounds down.
    for (size_t i = 0; i < list->GetItems().size() && i < 64; ++i) {
      list->OnCommand(false, 589, int32_t(i / 2));
      list->OnCommand(false, 3240, int32_t(i));
      list->OnCommand(false, 3241, 0);
      Draw(*desktop);
    }
    list->OnCommand(false, 589, -5);
    list->OnCommand(false, 587, 0);
    Draw(*desktop);
  }
  // The file system holds a plain pointer to the pak, which is destroyed on return, so it has to
  // be unmounted first.
  CFsFileSystem::Instance().UnmountPak(pak.get());
  return 0;
}
