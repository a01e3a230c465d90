// A deciphered content descriptor: parsed into a package over two small paks of a temporary data folder
// (an enciphered, checksummed one and a plain one), every group mounted, updated until nothing loads,
// checked and unmounted again; group and platform look-ups. An input that takes longer than its time
// limit, or leaves an archive in the file system, is a finding.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/network/content/CContent.h"
#include "game/network/content/CDescriptor.h"
#include "game/network/file/CLoader.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

// Sixteen characters, as many as a file request copies from the key pointer it is given.
constexpr char kFuzzKey[] = "Fuzz-Key-0123456";
constexpr auto kInputLimit = std::chrono::seconds(5);

// Built once and shared by all inputs. The process id in the folder name keeps parallel runs
// apart.
struct SFuzzFolder {
  std::string folder;
  Network::File::CLoader loader;
  SFuzzFolder() {
    folder = "/tmp/ef-fuzz-content-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    CFmtPakWriter sealed;
    sealed.AddFile("bin_win32\\content\\coast\\coast.txt", "the coast");
    sealed.AddFile("bin_win32\\content\\coast\\tide.txt", "the tide");
    // The stream is a temporary, so the file is closed at the end of this statement, before any
    // request can read it.
    std::ofstream(folder + "dlc_coast_win32.pak.crypt", std::ios::binary)
        << CFmtContainerWriter::Write(kFuzzKey, sealed.Write(false, true));
    CFmtPakWriter plain;
    plain.AddFile("bin_win32\\content\\coast\\notes.txt", "notes");
    std::ofstream(folder + "dlc_coast_extra_win32.pak", std::ios::binary) << plain.Write(false);
  }
  ~SFuzzFolder() {
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do. The loader is a member and is still alive at this point.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

SFuzzFolder& FuzzFolder() {
  static SFuzzFolder folder;
  return folder;
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::ifstream sample(EF_FUZZ_CONTENT_SAMPLE, std::ios::binary);
  std::stringstream text;
  text << sample.rdbuf();
  seeds.push_back(text.str());
  // Covers a missing pak, a path that climbs out of the folder, a name in other case, one pak
  // twice in a group and a last group without End.
  seeds.push_back(
      "ContentId 2 PlatformId steam 5 Pak 'dlc_coast_extra_win32.pak' Pak 'missing.pak' "
      "EncryptedPak '..\\\\dlc_coast_win32.pak.crypt' Group A Pak 'missing.pak' End "
      "Group B Pak 'DLC_COAST_EXTRA_WIN32.PAK' Pak 'dlc_coast_extra_win32.pak' Data 'Map' 'x'");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Taken before the fixture is fetched, so the first input also pays for writing the paks.
  const auto start = std::chrono::steady_clock::now();
  SFuzzFolder& fixture = FuzzFolder();
  Network::Content::SDescriptor descriptor;
  Network::Content::ParseDescriptor(std::string(reinterpret_cast<const char*>(data), size), descriptor);
  {
    Network::File::CRef<Network::Content::CContent> item(new Network::Content::CContent(
        descriptor, fixture.folder, fixture.loader, reinterpret_cast<const uint8_t*>(kFuzzKey)));
    // Every group is requested before the first update, so groups that share a pak are loading at
    // the same time.
    for (int32_t row = 0; row < item->GetGroupCount(); ++row) item->MountGroup(row);
    while (item->IsLoading()) {
      item->UpdatePaks();
      // Checked on each turn, since a pak that never leaves its loading state would otherwise keep
      // this loop running for ever.
      if (std::chrono::steady_clock::now() - start > kInputLimit) std::abort();
      Win32::Sleep(0);
    }
    // Starts at -1 and ends at the group count, one row outside the range on either side. Those
    // rows too must give a state from 0 to 3 and a check from 0 to 2.
    for (int32_t row = -1; row <= item->GetGroupCount(); ++row) {
      const int state = item->GetGroupState(row);
      const int check = item->HasModifiedFiles(row);
      if (state < 0 || state > 3 || check < 0 || check > 2) std::abort();
      // Names may repeat, so a look-up may give an earlier row but not a later one. With two
      // groups named "A", row 1 may find 0, while row 0 finding 1 aborts.
      if (row >= 0 && row < item->GetGroupCount() &&
          item->FindGroup(descriptor.groups[size_t(row)].name) > row)
        std::abort();
    }
    // The results are not checked; the two look-ups only have to return for whatever the
    // descriptor held.
    item->GetPlatformId("steam");
    item->FindGroup("Coast");
    for (int32_t row = 0; row < item->GetGroupCount(); ++row) {
      if (!item->UnmountGroup(row)) std::abort();
    }
  }
  // Runs after the block has released the item. A file that can still be found means that an
  // archive stayed mounted, which would also spoil the inputs that follow.
  for (const char* path : {"bin_win32\\content\\coast\\coast.txt", "bin_win32\\content\\coast\\notes.txt"}) {
    if (CFsFileSystem::Instance().FileExists(path)) std::abort();
  }
  if (std::chrono::steady_clock::now() - start > kInputLimit) std::abort();
  return 0;
}
