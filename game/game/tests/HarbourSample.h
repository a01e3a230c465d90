// What the tests of the harbour on the built sample archive share: the data and configuration archives
// mounted as the program mounts them, the recording display and the physics back end, released in turn.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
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

// Mounts both archives, makes the display on the recording device and the physics as the program's;
// Ready() tells whether all of it stands. Everything goes again with the object.
class HarbourSampleWorld {
 public:
  HarbourSampleWorld() : m_pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak") {
    CFsFileSystem& files = CFsFileSystem::Instance();
    if (!m_pak.HasSource() || !files.MountPak(&m_pak)) return;
    m_dataMounted = true;
    m_configs = OpenSampleConfigs();
    if (!m_configs || !m_configs->HasSource() || !files.MountPak(m_configs.get())) return;
    m_configsMounted = true;
    D3D9Rec::ResetScript();
    Win32::SetMessageEcho(false);
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings())) return;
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
    if (CDspMain::Get()) CDspMain::Get()->Release();
    Win32::SetMessageEcho(true);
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
  CPskMain* m_previous = nullptr;
};

// A working folder of the test's own for the loose files it writes: loose files are found before the
// archives' ones, so written beside the tests running at the same time they would be read by those.
// Made after the archives are opened; the folder goes with the object and the working folder returns.
class PrivateWorkingFolder {
 public:
  PrivateWorkingFolder() : m_previous(std::filesystem::current_path()) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = m_previous / ("loose_" + std::string(test ? test->name() : "files"));
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
    std::filesystem::create_directories(m_folder, ec);
    std::filesystem::current_path(m_folder, ec);
  }
  ~PrivateWorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_folder, ec);
  }
  PrivateWorkingFolder(const PrivateWorkingFolder&) = delete;
  PrivateWorkingFolder& operator=(const PrivateWorkingFolder&) = delete;

 private:
  std::filesystem::path m_previous;
  std::filesystem::path m_folder;
};
