// The built sample archives the interface reads, mounted for a test: the data archive and the deciphered
// interface archive, with textures read from them as the game reads them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspTextures.h"
#include "platform/win32/WinFile.h"

namespace SampleArchivesTesting {

inline bool SampleTextureExists(const std::string& path) {
  return CFsFileSystem::Instance().FileExists(path);
}
inline bool ReadSampleTexture(const std::string& path, std::vector<uint8_t>* bytes) {
  CFsFileInput in(path, 3);
  if (!in.IsOpen()) return false;
  bytes->resize(in.GetWindowSize());
  return bytes->empty() || in.Read(bytes->data(), uint32_t(bytes->size()));
}

struct CSampleArchives {
  // folder: where the sample build left "data_win32.pak" and "interface_win32.pak.crypt"; false when they
  // are not there or do not open.
  bool Mount(const std::string& folder) {
    CDspTextures::SetFileAccess(&SampleTextureExists, &ReadSampleTexture);
    data = std::make_unique<CFsPak>(folder + "/data_win32.pak");
    if (!data->HasSource()) return false;
    FILE* file = Win32::OpenFile(folder + "/interface_win32.pak.crypt", "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> image;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      image.insert(image.end(), chunk, chunk + got);
    std::fclose(file);
    CBaseMemoryStreamIn input(image.data(), uint32_t(image.size()), false, false);
    CBaseMemoryStreamOut output;
    if (!DecryptStream(std::string(kFsArchiveKey, 16), input, output)) return false;
    interface = std::make_unique<CFsPak>(output.GetBuffer(), output.GetPosition(), true);
    return CFsFileSystem::Instance().MountPak(data.get()) &&
           CFsFileSystem::Instance().MountPak(interface.get());
  }
  void Unmount() {
    if (interface) CFsFileSystem::Instance().UnmountPak(interface.get());
    if (data) CFsFileSystem::Instance().UnmountPak(data.get());
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }

  std::unique_ptr<CFsPak> data, interface;
};

}  // namespace SampleArchivesTesting
