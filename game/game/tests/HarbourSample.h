// What the tests of the harbour on the built sample archive share: the data and configuration archives
// mounted as the program mounts them, the recording display and the physics back end, released in turn.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMain.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

// Records the labels of the loading steps, each once in a row.
class HarbourSteps : public CBaseProgress {
 public:
  void OnProgress() override {
    if (labels.empty() || labels.back() != GetLabel()) labels.push_back(GetLabel());
  }
  std::vector<std::string> labels;
};

// A whole file as the file system finds it (loose, or in a mounted archive); empty when it is missing.
inline std::vector<uint8_t> ReadSampleFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  CFsFileInput in(path, 1);
  if (!in.IsOpen()) return bytes;
  bytes.resize(size_t(in.Remaining()));
  if (!bytes.empty() && !in.Read(bytes.data(), uint32_t(bytes.size()))) bytes.clear();
  return bytes;
}

// The enciphered configuration archive, opened as the program opens it.
inline std::unique_ptr<CFsPak> OpenSampleConfigs() {
  std::ifstream file(std::string(EF_SAMPLE_DATA_DIR) + "/configs_ef_win32.pak.crypt", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CBaseMemoryStreamIn input(image.data(), uint32_t(image.size()), false, false);
  CBaseMemoryStreamOut output;
  if (!DecryptStream(std::string(kFsArchiveKey, 16), input, output)) return nullptr;
  return std::make_unique<CFsPak>(output.GetBuffer(), output.GetPosition(), true);
}

// Mounts both archives, makes the display on the recording device (unless the caller has made one of its
// own) and the physics as the program's; Ready() tells whether all of it stands. Everything goes again
// with the object, the display only when made here.
class HarbourSampleWorld {
 public:
  explicit HarbourSampleWorld(bool makeDisplay = true)
      : m_pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak"), m_ownDisplay(makeDisplay) {
    CFsFileSystem& files = CFsFileSystem::Instance();
    if (!m_pak.HasSource() || !files.MountPak(&m_pak)) return;
    m_dataMounted = true;
    m_configs = OpenSampleConfigs();
    if (!m_configs || !m_configs->HasSource() || !files.MountPak(m_configs.get())) return;
    m_configsMounted = true;
    if (m_ownDisplay) {
      D3D9Rec::ResetScript();
      Win32::SetMessageEcho(false);
      if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
        return;
    } else if (!CDspMain::Get()) {
      return;
    }
    physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    m_previous = g_pPskMain;
    g_pPskMain = physics;
  }
  ~HarbourSampleWorld() {
    if (physics) {
      g_pPskMain = m_previous;
      physics->Release();
    }
    CFsFileSystem& files = CFsFileSystem::Instance();
    if (m_configsMounted) files.UnmountPak(m_configs.get());
    if (m_dataMounted) files.UnmountPak(&m_pak);
    if (m_ownDisplay) {
      if (CDspMain::Get()) CDspMain::Get()->Release();
      Win32::SetMessageEcho(true);
    }
  }
  HarbourSampleWorld(const HarbourSampleWorld&) = delete;
  HarbourSampleWorld& operator=(const HarbourSampleWorld&) = delete;

  bool Ready() const { return physics != nullptr; }

  CPskMainNX* physics = nullptr;

 private:
  CFsPak m_pak;
  std::unique_ptr<CFsPak> m_configs;
  bool m_dataMounted = false;
  bool m_configsMounted = false;
  bool m_ownDisplay = true;
  CPskMain* m_previous = nullptr;
};
