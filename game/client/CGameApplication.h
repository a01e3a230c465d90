// The platform shell of the game program: the window and its procedure, the display settings from the
// registry, the main loop with its frame limiter, the cursor state, the text input and the fatal-error
// path. The game's own application derives from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "code_shared/base/CBaseCriticalSection.h"
#include "engine/display/CDspMain.h"
#include "engine/input/CCntrlSystemCursor.h"
#include "game/client/CGameTextInput.h"
#include "platform/win32/WinWindow.h"

class CDspView;
class CMtlMaterialCallbacks;

class CGameApplication : public CCntrlSystemCursor {
 public:
  static constexpr float kFrameStep = 1.0f / 60.0f;
  // How long the shutdown waits for the services to become idle before it gives up.
  static constexpr uint32_t kShutdownWaitMs = 5000;
  void SetShutdownWait(uint32_t milliseconds) { m_shutdownWaitMs = milliseconds; }

  explicit CGameApplication(const std::string& applicationName);
  ~CGameApplication() override;
  CGameApplication(const CGameApplication&) = delete;
  CGameApplication& operator=(const CGameApplication&) = delete;

  // The one application object; set by the constructor, cleared by the destructor.
  static CGameApplication* Get() { return s_application; }

  // Operations the game application may replace.
  void ShowSystemCursor(bool show) override;
  void SetCursorLocked(bool lock) override;
  virtual void MountArchives() {}
  virtual bool CanShutdown() { return true; }
  virtual void ResetDevice() {}
  virtual std::string GetTitle() { return "TESSMARK Game Application"; }
  virtual int GetIconId() { return -1; }
  virtual void OnActivate(bool /*active*/) {}
  virtual bool Tick(float seconds) = 0;
  virtual bool IsReadyToExit() = 0;
  virtual void Render() = 0;
  virtual bool PreInit() { return true; }
  virtual void AfterPresent() {}
  virtual bool Init() { return true; }
  virtual void Shutdown() {}
  virtual int GetCursorId() = 0;
  virtual void OnBeforeDeviceCreate(CDspDisplaySettings& /*settings*/) {}
  // The fatal path's chance to release what holds memory of the engine singletons before they go.
  virtual void ReleaseBeforeExit() {}

  bool InitServices();
  void SetDisplayDefaults();
  // A window's client size no larger than the screen.
  static void ClampWindowToScreen(int32_t& width, int32_t& height, int32_t screenWidth, int32_t screenHeight);
  // 0 after a normal end, -1 when the window, the device or PreInit fails.
  int Run(const std::string& commandLine, Win32::HINSTANCE instance);

  Win32::LRESULT WindowProc(uint32_t message, Win32::WPARAM wParam, Win32::LPARAM lParam);
  // False ends the main loop.
  bool PumpMessages();
  // Takes and dispatches every waiting message; for screens that draw outside the main loop.
  static void PumpWaitingMessages();
  // The same from inside a level load: a size change or an activation would reset the device under the
  // half-loaded level, so they are only recorded here and applied by ApplyDeferredWindowChanges.
  static void PumpMessagesDuringLoad();
  static void ApplyDeferredWindowChanges();

  void ToggleFullscreen();
  void OnSize();
  void UpdateCursor();
  void SetCursorFlags(uint32_t flags, bool force);
  void ClipCursorToClient();

  // May be called on any thread. severity 3 is ignored; 1 and 2 (optional files) are written to the log and
  // the caller goes on. Severity 0 is fatal: on the main thread it ends the process at once, on another
  // thread the error is recorded and the main thread ends the process at its next pass.
  void OnFileError(int code, int severity, const std::string& path);
  // What went wrong with the file, for the log and the box: its name and the reason the code gives.
  static std::string DescribeFileError(int code, const std::string& path);
  void CheckFatalError();
  [[noreturn]] void FatalExit();

  void OnChar(char16_t c) { m_textInput.OnChar(c); }
  void OnKeyDown(uint32_t virtualKey) { m_textInput.OnKeyDown(virtualKey); }

  // State the game and the tests read.
  const CDspDisplaySettings& GetDisplaySettings() const { return m_display; }
  CDspDisplaySettings& DisplaySettings() { return m_display; }
  const std::string& GetRootPath() const { return m_rootPath; }
  const std::string& GetDataPath() const { return m_dataPath; }
  const std::string& GetBinPath() const { return m_binPath; }
  Win32::HWND GetWindow() const { return m_window; }
  bool IsActive() const { return m_active; }
  bool IsQuitRequested() const { return m_quitRequested; }
  void RequestQuit() { m_quitRequested = true; }
  bool IsFrameLimiterOn() const { return m_frameLimiterOn; }
  float GetFrameStep() const { return m_frameStep; }
  uint32_t GetCursorFlags() const { return m_cursorFlags; }
  int32_t GetAdapter() const { return m_adapter; }
  uint32_t GetFatalState();
  CGameTextInput& GetTextInput() { return m_textInput; }
  // Frames drawn by the main loop so far.
  uint64_t GetFrameCount() const { return m_frames; }

 protected:
  // One black frame on the screen view (created on first use and kept until released).
  void DrawBlackFrame(CDspView*& view);

  CDspDisplaySettings m_display;
  bool m_silentSound = false;
  std::string m_rootPath;
  std::string m_dataPath;
  std::string m_binPath;
  std::string m_commandLine;
  bool m_mountArchives = true;
  bool m_multithreadedDevice = false;
  bool m_gammaSwitchA = false;
  float m_gamma = 2.2f;
  bool m_gammaSwitchB = false;
  uint64_t m_mainThreadId;
  bool m_networkOption = false;
  int32_t m_adapter = 0;
  CGameTextInput m_textInput;
  Win32::HWND m_window = nullptr;
  // The one material factory, registered while the display lives.
  CMtlMaterialCallbacks* m_materialCallbacks = nullptr;
  Win32::HINSTANCE m_instance = nullptr;
  Win32::RECT m_windowRect;
  Win32::RECT m_clientRect;
  uint32_t m_savedStyle = 0;
  bool m_keyListenerInput = false;
  int m_cursorId = -1;
  Win32::HCURSOR m_cursor = nullptr;
  uint32_t m_cursorFlags = 0;
  bool m_active = false;
  bool m_quitRequested = false;
  bool m_frameLimiterOn = true;
  float m_frameStep = kFrameStep;
  CBaseCriticalSection* m_errorLock;
  uint32_t m_fatalState = 0;
  int m_fatalCode = 0;
  std::string m_fatalPath;

 private:
  static Win32::LRESULT StaticWindowProc(Win32::HWND window, uint32_t message, Win32::WPARAM wParam,
                                         Win32::LPARAM lParam);
  void RefreshRects();
  void ApplyCursorClip(uint32_t flags);
  void OnActivateApp(bool active);
  void ReleaseDevices(CDspView*& view);
  // The log line and, in a window, the box naming the file that ends the game.
  void ReportFatalError();
  // Takes the material factory off the display and deletes it; the display is still there.
  void ReleaseMaterialCallbacks();

  CDspView* m_fatalView = nullptr;
  bool m_deferWindowChanges = false;
  bool m_pendingSize = false;
  bool m_pendingActivation = false;
  bool m_pendingActive = false;
  uint32_t m_shutdownWaitMs = kShutdownWaitMs;
  std::atomic<bool> m_inFatalExit{false};
  uint64_t m_frames = 0;

  static CGameApplication* s_application;
};

// Thread id the main thread is compared with.
uint64_t GameCurrentThreadId();
