/*
 * Starts the game, runs it frame by frame and takes it down again. GameWinMain brings up the
 * services and Steam, has MountArchives fill the archive slots, the root path and the data check's
 * verdict, and then hands over to Run. Init needs those results: it builds the network client
 * first, then the client system that is given raw pointers to the network client and the cursor.
 * Teardown therefore lets the client system go before the other two. Game options travel from the
 * registry into the game system in Init and back in Shutdown.
 */
#include "game/client/CApplication.h"

#include <clocale>
#include <cstdio>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseSingleton.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsChecksumList.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/physics/CPskMain.h"
#include "engine/sound/CSndMain.h"
#include "game/client/CCursor.h"
#include "game/client/CNetwork.h"
#include "game/client/CSystem.h"
#include "game/game/tactical/CSystem.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"

namespace Client {

// Rows 2 and 3 are the enciphered archives, opened by name into their slots.
const char* const CApplication::kArchiveNames[kArchiveCount] = {
    "data",   "music", "",      "",      "data1", "music1",   "data2",
    "music2", "data3", "data4", "data5", "data6", "voices_ef"};

namespace {

struct LanguageRow {
  const char* name;
  int number;
};
// The numbers have gaps (5, 9 and 10 are absent), so a row's position can't stand in for its
// number. Names must be lower case, because the lookup lowers its input before comparing.
const LanguageRow kLanguages[] = {{"english", 0},  {"japanese", 1}, {"german", 2}, {"french", 3},
                                  {"spanish", 4},  {"italian", 6},  {"polish", 7}, {"russian", 8},
                                  {"koreana", 11}, {"czech", 12}};

void WarningToDebugger(int, const char* text) { Win32::OutputDebugStringA(text); }

}  // namespace

// Lowers ASCII letters by hand, so the locale set earlier in GameWinMain has no influence.
// "German" becomes "german" and gives 2; a name without a row gives -1, and the caller then leaves
// the language index alone.
int GameLanguageNumber(const std::string& platformLanguage) {
  std::string lower = platformLanguage;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const LanguageRow& row : kLanguages) {
    if (lower == row.name) return row.number;
  }
  return -1;
}

CApplication::CApplication() : CGameApplication("BrennockEF") {
  m_cursor = std::make_unique<CCursor>(this);
  if (m_display.verticalSync) {
    m_frameLimiterOn = true;
    // About 16.64 ms, slightly shorter than the 16.67 ms of a 60 Hz frame.
    m_frameStep = 1.0f / 60.1f;
  } else {
    m_frameLimiterOn = false;
    m_frameStep = kFrameStep;
  }
}

CApplication::~CApplication() {
  // The order is spelled out because the members' own reverse order would destroy the cursor
  // before the client system, which was given a raw pointer to it. After Shutdown the archive
  // slots are null and the loop below has no effect.
  m_system.reset();
  m_network.reset();
  m_cursor.reset();
  for (CFsPak*& pak : m_archives) {
    delete pak;
    pak = nullptr;
  }
}

// No separator is added, so m_dataPath has to end in its own. "data" gives "data_win32.pak", and
// "interface" enciphered gives "interface_win32.pak.crypt", each behind that path.
std::string CApplication::BuildArchivePath(const std::string& name, bool enciphered) const {
  return m_dataPath + name + "_win32" + (enciphered ? ".pak.crypt" : ".pak");
}

// A missing or undecipherable enciphered archive is skipped like a missing plain one: the files it
// would hold are then looked up elsewhere, and one found nowhere takes the fatal path.
CFsPak* CApplication::OpenEncipheredArchive(const std::string& name) {
  FILE* file = Win32::OpenFile(BuildArchivePath(name, true), "rb");
  if (file == nullptr) return nullptr;
  std::vector<uint8_t> image;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) image.insert(image.end(), chunk, chunk + got);
  // A read of zero bytes means either the end of the file or an error; only ferror tells them
  // apart, and it has to be asked before the file is closed.
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  // The stream takes a 32-bit size, so a larger image would be cut short by the cast below.
  if (readFailed || image.size() > 0xFFFFFFFFu) return nullptr;
  CBaseMemoryStreamIn input(image.data(), static_cast<uint32_t>(image.size()), false, false);
  CBaseMemoryStreamOut output;
  // The explicit length takes exactly 16 bytes of the key, whether or not a zero byte is among
  // them.
  if (!DecryptStream(std::string(kFsArchiveKey, 16), input, output) || output.HasFailed()) return nullptr;
  return new CFsPak(output.GetBuffer(), output.GetPosition(), true);
}

void CApplication::MountArchives() {
  // Set even when archives are not mounted, since Init builds the sound folder and the client
  // system from it.
  m_rootPath = "bin_win32\\";
  if (m_mountArchives) {
    for (int slot = 0; slot < kArchiveCount; ++slot) {
      if (kArchiveNames[slot][0] != '\0')
        m_archives[slot] = new CFsPak(BuildArchivePath(kArchiveNames[slot], false));
    }
    // These two must stay in slots 2 and 3: the mounting loop derives their name and extension
    // from the slot number.
    m_archives[2] = OpenEncipheredArchive("configs_ef");
    m_archives[3] = OpenEncipheredArchive("interface");
    CFsFileSystem& files = CFsFileSystem::Instance();
    for (int slot = 0; slot < kArchiveCount; ++slot) {
      CFsPak* pak = m_archives[slot];
      // An archive object without a source stays in its slot unmounted and is deleted with the
      // others later.
      if (pak == nullptr || !pak->HasSource()) continue;
      files.MountPak(pak);
      const bool enciphered = slot == 2 || slot == 3;
      const std::string name = slot == 2 ? "configs_ef" : slot == 3 ? "interface" : kArchiveNames[slot];
      Win32::OutputDebugStringA(
          ("Mounted: " + name + "_win32" + (enciphered ? ".pak.crypt" : ".pak") + "\n").c_str());
    }
  }
  Win32::Resource resource;
  // A checksum list that is missing or too large for the 32-bit stream counts as modified data.
  // The game still starts; Init passes the flag to the network client.
  if (!Win32::FindResource("BINARY", kChecksumResourceId, &resource) || resource.size > 0xFFFFFFFFu) {
    m_dataModified = true;
    return;
  }
  CBaseMemoryStreamIn stream(resource.data, static_cast<uint32_t>(resource.size), false, false);
  CFsChecksumMap checksums;
  std::vector<std::string> mismatches;
  if (!ReadChecksumList(stream, checksums) || !VerifyFileChecksums(checksums, mismatches))
    m_dataModified = true;
}

bool CApplication::CanShutdown() {
  if (Network::CMain::IsInitialised()) return Network::GetMain()->IsIdle();
  return true;
}

void CApplication::ResetDevice() {
  if (m_system != nullptr) m_system->OnDeviceReset();
}

// Without a cursor object the answer is 104, the resource of shape 0 in CCursor's table.
int CApplication::GetCursorId() { return m_cursor != nullptr ? m_cursor->m_resourceId : 104; }

bool CApplication::Init() {
  std::string gameFolder = CFsFileSystem::GetCommonDocumentsPath() + "\\" + "Brennock - Emberfall" + "\\";
  Win32::CreateDirectory(gameFolder);

  m_network = std::make_unique<CNetwork>(m_rootPath, gameFolder, m_networkOption, m_dataPath);
  m_network->SetDataModified(m_dataModified);

  if (CSndMain* sound = CSndMain::Get()) {
    sound->AddSoundDirectory(m_rootPath + "sounds\\");
    sound->Set3DSettings(1.0f, 1.0f, 1.0f);
  }

  CSystem::SetDataPath(m_dataPath);
  // The checkpoint log is open before the first screen, so that it sees the start-up's module too.
  const std::string& eventLog = Win32::GetEventLogPath();
  // A log that can't be opened is only reported to the debugger; start-up goes on.
  if (!eventLog.empty() && !CBaseCheckpointLog::Open(eventLog))
    Win32::OutputDebugStringA(("Checkpoint log: cannot write " + eventLog + "\n").c_str());
  m_system = std::make_unique<CSystem>(gameFolder, m_cursor.get(), m_rootPath, m_network.get());
  m_system->SetStateDumpPath(Win32::GetStateDumpPath());

  if (g_pPskMain == nullptr || !g_pPskMain->IsInitialized()) {
    // Fullscreen is left before the message box opens.
    if (m_display.fullscreen) ToggleFullscreen();
    m_network.reset();
    if (g_pPskMain != nullptr) {
      Win32::MessageBoxW(m_window, g_pPskMain->GetErrorMessage().c_str(),
                         g_pPskMain->GetErrorCaption().c_str(), Win32::MB_OK);
    }
    return false;
  }

  Game::BK::CGameOptions& options = m_system->GetGameSystem()->GetOptions();
  CGameRegistryKey key("BrennockEF\\gamesettings");
  for (int i = 0; i < Game::BK::CGameOptions::kCount; ++i) {
    // The option's present value is handed in as the default. What comes back passes through
    // Sanitised before use, and only options that end up different are marked as changed.
    const int32_t value = Game::BK::CGameOptions::Sanitised(
        i, key.ReadDword(Game::BK::CGameOptions::kNames[i], static_cast<uint32_t>(options.values[i])));
    if (value != options.values[i]) {
      options.values[i] = value;
      options.changed[i] = true;
    }
  }
  key.Close();

  // Has to follow the loop above, so that the graphics start with the stored options.
  m_system->GetGameSystem()->ApplyGraphicsSettings(true);
  m_system->Start();
  return true;
}

// Needs a successful Init, as the cursor and the client system are used unchecked. A cursor change
// made during the system's update is picked up on the next tick, because the flag is read before
// it.
bool CApplication::Tick(float seconds) {
  if (m_network != nullptr) m_network->Update(seconds);
  if (m_cursor->m_changed) {
    m_cursor->m_changed = false;
    UpdateCursor();
  }
  const bool result = m_system->Update(seconds);
  if (!result) m_quitRequested = true;
  return result;
}

void CApplication::Render() {
  if (m_system != nullptr) m_system->Render();
}

void CApplication::Shutdown() {
  CGameRegistryKey key("BrennockEF\\gamesettings");
  if (m_system != nullptr && m_system->GetGameSystem() != nullptr) {
    const Game::BK::CGameOptions& options = m_system->GetGameSystem()->GetOptions();
    for (int i = 0; i < Game::BK::CGameOptions::kCount; ++i) {
      // The registry holds unsigned values: an option of -1 is written as 4294967295.
      key.WriteDword(Game::BK::CGameOptions::kNames[i], static_cast<uint32_t>(options.values[i]));
    }
  }
  key.Close();

  // The dump needs the living client system, so it comes before the reset. Physics is released
  // after the system, and the archives are unmounted last.
  if (m_system != nullptr) m_system->DumpState();
  CBaseCheckpointLog::Close();
  m_system.reset();
  if (g_pPskMain != nullptr) {
    g_pPskMain->Release();
    g_pPskMain = nullptr;
  }
  m_network.reset();

  CFsFileSystem& files = CFsFileSystem::Instance();
  for (CFsPak*& pak : m_archives) {
    if (pak != nullptr) {
      files.UnmountPak(pak);
      delete pak;
      pak = nullptr;
    }
  }
}

void CApplication::ReleaseBeforeExit() {
  // A mounted package's archive lives in memory of the engine's pools: it is unmounted and freed while
  // they are still there. The client system stays, nothing runs after this.
  m_network.reset();
  Network::CMain::DestroyInstance();
}

int GameWinMain(CGameApplication* application, Win32::HINSTANCE instance, const char* commandLine) {
  if (application == nullptr) return -1;
  if (!application->InitServices()) return 0;
  // Only character handling follows the user's locale; number formatting keeps the decimal point
  // of the C locale.
  std::setlocale(LC_CTYPE, "");
  if (!Steam::Init()) {
    Win32::MessageBoxA(nullptr, "Failed to initialize Steam API. Make sure Steam client is running.", "Error",
                       Win32::MB_OK | Win32::MB_ICONERROR);
    return -1;
  }
  Steam::SetWarningMessageHook(&WarningToDebugger);
  const int language = GameLanguageNumber(Steam::GetCurrentGameLanguage());
  if (language >= 0 && CBaseSystemInfo::Instance() != nullptr)
    CBaseSystemInfo::Instance()->SetLanguageIndex(language);

  application->MountArchives();
  const int result = application->Run(commandLine != nullptr ? commandLine : "", instance);

  // The platform services' main object holds the content packages still mounted, in memory of the
  // engine's pools: it goes first.
  Network::CMain::DestroyInstance();
  CBaseSingletonRegistry::Instance();
  CBaseSingletonRegistry::DestroyRegistry();
  CBaseSystemInfo::Destroy();
  Steam::Shutdown();
  return result;
}

}  // namespace Client
