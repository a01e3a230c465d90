// The game presentation as far as the shell drives it: the game system with its options record, its
// main view, its audio and music, the configuration load and the per-frame update and render.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector3.h"

class CBaseProgress;
class CDspView;

namespace Client {
class CNetwork;
}

namespace Game::BK {

class CCursor;

// The nine stored game settings, in their stored order, each with a changed flag.
struct CGameOptions {
  static constexpr int kCount = 9;
  static const char* const kNames[kCount];
  int32_t values[kCount] = {2, 2, 2, 2, 2, 100, 100, 100, 100};
  bool changed[kCount] = {};
};

class CMusic {
 public:
  void SetPlaylist(int index) { m_playlist = index; }
  int GetPlaylist() const { return m_playlist; }

 private:
  int m_playlist = -1;
};

class CAudio {
 public:
  void Update(float seconds, const CMatVector3& listener) {
    m_time += seconds;
    m_listener = listener;
  }
  void FadeOutMusic(float /*seconds*/) {}
  CMusic& GetMusic() { return m_music; }
  float GetTime() const { return m_time; }

 private:
  CMusic m_music;
  float m_time = 0.0f;
  CMatVector3 m_listener{};
};

class CSystem {
 public:
  CSystem(const std::string& rootPath, const std::string& gameFolder, CCursor* cursor,
          Client::CNetwork* network);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  virtual bool Init(int flag);
  // name: the configuration ("main"); progress: the loading screen.
  virtual bool LoadConfig(const std::string& name, CBaseProgress* progress, int flag);
  virtual void Update(float seconds, float farValue, uint32_t frame, int flag);
  virtual void Render(void* postRender, uint32_t frame);
  void SetPaused(bool paused) { m_paused = paused; }
  void TogglePause() { m_paused = !m_paused; }
  void SetTimeScale(float scale);
  // Applies the stored settings (all of them when forced, else the changed ones).
  void ApplyGraphicsSettings(bool force);

  CGameOptions& GetOptions() { return m_options; }
  CAudio& GetAudio() { return m_audio; }
  // The view the shell clears when no world is drawn; made on first use.
  CDspView* GetMainView();
  const CMatVector3& GetCameraPosition() const { return m_camera; }
  bool IsCommandDrag() const { return m_commandDrag; }
  bool IsPlayerPaused() const { return m_paused; }
  float GetTimeScale() const { return m_timeScale; }
  const std::string& GetConfigName() const { return m_config; }
  int GetAppliedCount() const { return m_applied; }
  void SetPointerOverWorld(bool over, bool worldInput) {
    m_pointerOverWorld = over;
    m_worldInput = worldInput;
  }

 private:
  std::string m_rootPath;
  std::string m_gameFolder;
  CCursor* m_cursor;
  Client::CNetwork* m_network;
  CGameOptions m_options;
  CAudio m_audio;
  CDspView* m_mainView = nullptr;
  CMatVector3 m_camera{};
  bool m_commandDrag = false;
  bool m_paused = false;
  bool m_pointerOverWorld = false;
  bool m_worldInput = false;
  float m_timeScale = 1.0f;
  std::string m_config;
  int m_applied = 0;
};

}  // namespace Game::BK
