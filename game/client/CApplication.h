// The game's application object: its start-up (archives, data check, network client, client system,
// game settings), its per-frame tick and its shutdown.
#pragma once

#include <memory>
#include <string>

#include "game/client/CGameApplication.h"

class CFsPak;

namespace Client {

class CNetwork;
class CSystem;
class CCursor;

class CApplication : public CGameApplication {
 public:
  static constexpr int kArchiveCount = 13;
  static const char* const kArchiveNames[kArchiveCount];
  static constexpr int kChecksumResourceId = 146;

  CApplication();
  ~CApplication() override;

  void MountArchives() override;
  bool CanShutdown() override;
  void ResetDevice() override;
  std::string GetTitle() override { return "Brennock - Emberfall"; }
  int GetIconId() override { return 101; }
  bool Tick(float seconds) override;
  bool IsReadyToExit() override { return true; }
  void Render() override;
  bool Init() override;
  void Shutdown() override;
  int GetCursorId() override;
  // The network client and the platform services' main object, with the content packages they mount.
  void ReleaseBeforeExit() override;

  // dataPath + name + "_win32" + ".pak" or ".pak.crypt".
  std::string BuildArchivePath(const std::string& name, bool enciphered) const;

  bool IsDataModified() const { return m_dataModified; }
  CFsPak* GetArchive(int slot) const { return m_archives[slot]; }
  CSystem* GetClientSystem() { return m_system.get(); }
  CNetwork* GetNetwork() { return m_network.get(); }
  CCursor* GetCursor() { return m_cursor.get(); }
  void SetMountArchives(bool mount) { m_mountArchives = mount; }
  void SetSilentSound(bool silent) { m_silentSound = silent; }

 private:
  CFsPak* OpenEncipheredArchive(const std::string& name);

  std::unique_ptr<CNetwork> m_network;
  std::unique_ptr<CSystem> m_system;
  std::unique_ptr<CCursor> m_cursor;
  CFsPak* m_archives[kArchiveCount] = {};
  bool m_dataModified = false;
};

// The process entry of the game on an application object: starts the services and the platform client,
// mounts the archives and runs the application. Answers the exit code.
int GameWinMain(CGameApplication* application, Win32::HINSTANCE instance, const char* commandLine);

// The platform language to the game's language number; -1 when it has none.
int GameLanguageNumber(const std::string& platformLanguage);

}  // namespace Client
