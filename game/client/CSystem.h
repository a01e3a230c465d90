// The game's top-level object below the application: owns the game system, the interface host with the
// desktop, the loading screen and the fade quad; plays the intro while the physics starts, runs the
// start sequence into the main menu, and updates and renders every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/CBaseThread.h"
#include "engine/display/CDspPostRender.h"
#include "game/client/CCheckpointWatch.h"
#include "game/client/interface/CDesktopCallbacks.h"

class CPskMain;
class CBaseStreamIn;

namespace Logic::BK {
struct SPendingEntry;
}

namespace Game::BK {
class CSystem;
}

namespace Client {

class CNetwork;
class CCursor;
class CInterfaceHost;
class CLoadingScreen;
class CFadeQuad;

class CSystem : public Interface::CDesktopCallbacks, public CDspPostRender {
 public:
  // Starts the physics system on its own thread: the thread only constructs it.
  class CPhysXLoader : public CBaseThread {
   public:
    CPhysXLoader();
    ~CPhysXLoader() override;
    void Run() override;
  };

  CSystem(const std::string& gameFolder, CCursor* cursor, const std::string& rootPath, CNetwork* network);
  ~CSystem() override;
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  void Start();
  // False when the desktop asks to quit.
  bool Update(float seconds);
  void Render();
  void OnDeviceReset();

  // The post-render hooks of the views this object renders: the interface and the fade are drawn over
  // the finished picture, given its width and height.
  void OnFinishPostRender(float width, float height) override;
  // In the combat module: the active effects of both post-effect sequences.
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override;

  // The level transitions (CSystemTransitions.cpp).
  void StartLevel(const std::string& level, CBaseStreamIn* savedLevel) override;
  // The file, its header and the rules' record are checked before anything changes; a saved level state
  // that fails leaves no world and the main menu with a message (GetLoadFailure).
  void LoadSavegame(int number) override;
  // The register is rewritten only after the file; the event log's message follows only a success.
  bool SaveSavegame(int slotKey, int number) override;
  void EnterPendingLevel() override;
  // False when no sector holds the entry's position.
  bool EnterPendingLevel(const Logic::BK::SPendingEntry& entry, bool automaticSave);
  const std::string& GetLoadFailure() const { return m_loadFailure; }
  float GetTransitionTimer() const { return m_transitionTimer; }

  Game::BK::CSystem* GetGameSystem() { return m_game.get(); }
  CInterfaceHost* GetInterfaceHost() { return m_host.get(); }
  CLoadingScreen* GetLoadingScreen() { return m_loading.get(); }
  CFadeQuad* GetFadeQuad() { return m_fadeQuad.get(); }
  uint32_t GetFrameCounter() const { return m_frame; }
  bool PlayedIntro() const { return m_playedIntro; }
  // Passes the start sequence spent waiting for the network.
  int GetNetworkWaits() const { return m_networkWaits; }

  // A state dump is added to this file (none: empty) each time the player releases F12 and DumpState is
  // called (at exit); the file holds the dumps of one run, numbered from 1.
  void SetStateDumpPath(const std::string& path) { m_stateDumpPath = path; }
  void DumpState();
  // Where the intro videos are looked for (the installation folder).
  static void SetDataPath(const std::string& dataPath);

 private:
  // Steps 2-15 of a level start; false when the saved level state did not read in full.
  bool RunStartLevel(const std::string& level, CBaseStreamIn* savedLevel);
  // The module work of a frame: the combat autosave, the map step and pending entry, the end test.
  void UpdateModule(float seconds);
  void UpdateEndTest(float seconds);
  // StartLevel's work; false when the saved level state failed.
  bool BeginLevel(const std::string& level, CBaseStreamIn* savedLevel);
  // The failure text, into the debug log too; FailLoad also goes to the main menu.
  void RefuseLoad(const std::string& why);
  void FailLoad(const std::string& why);
  void ShowSavedMessage(int kind);

  CNetwork* m_network;
  std::string m_rootPath;
  CCursor* m_cursor;
  std::unique_ptr<CInterfaceHost> m_host;
  std::unique_ptr<CLoadingScreen> m_loading;
  std::unique_ptr<Game::BK::CSystem> m_game;
  // The frames of the level being played: its soldiers' staggered pose refresh, which sight and hits read,
  // counts from its start, so a level continued from its savegame plays alike whatever was played before.
  static constexpr uint32_t kFirstFrame = 100;
  uint32_t m_frame = kFirstFrame;
  float m_transitionTimer = 0.0f;
  std::unique_ptr<CFadeQuad> m_fadeQuad;
  bool m_playedIntro = false;
  int m_networkWaits = 0;
  std::string m_loadFailure;
  CCheckpointWatch m_watch;
  std::string m_stateDumpPath;
  int m_stateDumps = 0;
};

}  // namespace Client
