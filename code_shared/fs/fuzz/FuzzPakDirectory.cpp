// Pak archives opened from memory: any bytes give a clean archive or a clean failure.
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/fs/CFsPak.h"
#include "tools/formats/CFmtPakWriter.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtPakWriter w;
  w.AddFile("configs\\items.txt", "Item (1) { }");
  w.AddFile("data\\levels\\a.lvl", std::string(40, 'a'));
  w.AddFile("readme.txt", "r");
  w.AddFolder("empty");
  // The same tree in both byte orders, so that mutation starts from each variant of the header.
  seeds.push_back(w.Write(false));
  seeds.push_back(w.Write(true));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The archive reads the fuzzer's bytes in place, without a copy; they stay valid for the whole
  // call.
  CFsPak pak(data, size, false);
  std::vector<std::string> folders;
  pak.ListDirectories(folders);
  uint8_t buffer[64];
  for (const std::string& folder : folders) {
    CFsPak::CDirectory* directory = pak.FindDirectory(folder);
    // A listed folder may still not be found, since the lookup lowers the case of the key but not
    // of the stored name.
    if (!directory) continue;
    std::vector<std::string> files;
    directory->ListFiles(files);
    for (const std::string& name : files) {
      CFsPak::CFile* file = directory->FindFile(name);
      if (!file) continue;
      CFsPak::SEntryReference ref{file, 0};
      // ReadEntry moves ref.position forward by what it read; zero or the -1 of a failure ends the
      // loop.
      while (pak.ReadEntry(ref, buffer, sizeof buffer) > 0) {
      }
    }
  }
  return 0;
}
