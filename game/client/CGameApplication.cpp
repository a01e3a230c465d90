#include "game/client/CGameApplication.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "code_shared/base/CBaseSingleton.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/base/CBaseTimer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspEngineConstants.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/input/CCntrlMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/sound/CSndMain.h"
#include "game/network/CGameRegistryKey.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinThread.h"

CGameApplication* CGameApplication::s_application = nullptr;

uint64_t GameCurrentThreadId() { return Win32::GetCurrentThreadId(); }

namespace {

// The text the root path holds until the services set it: allocated during static construction so the
// allocator it comes from outlives the application object.
const char kRootPlaceholder[] = "filled with nonsense text to fix wrong destruction order";

// Clear mode: colour, depth and stencil.
constexpr uint32_t kClearAll = 3;

// Textures are found like every other data file: loose files first, then the mounted archives.
bool TextureFileExists(const std::string& path) { return CFsFileSystem::Instance().FileExists(path); }

// Severity 3: a texture that cannot be read falls back to the placeholder, it does not end the game.
bool ReadTextureFile(const std::string& path, std::vector<uint8_t>* bytes) {
  CFsFileInput in(path, 3);
  if (!in.IsOpen()) return false;
  bytes->resize(in.GetWindowSize());
  return bytes->empty() || in.Read(bytes->data(), static_cast<uint32_t>(bytes->size()));
}

// Old levels keep their navigation mesh in a ".nav" file beside the level. It is opened like any data
// file, at severity 0: a level whose mesh is missing cannot be played, so the report is fatal.
std::unique_ptr<CBaseStreamIn> OpenNavigationFile(const std::string& path) {
  auto in = std::make_unique<CFsFileInput>(path, 0);
  if (!in->IsOpen()) return nullptr;
  return in;
}

}  // namespace

CGameApplication::CGameApplication(const std::string& applicationName)
    : m_rootPath(kRootPlaceholder), m_mainThreadId(GameCurrentThreadId()) {
  m_mountArchives = true;
  m_active = false;
  m_quitRequested = false;
  m_cursorId = -1;
  m_cursorFlags = 0;
  m_frameLimiterOn = true;
  m_frameStep = kFrameStep;
  m_errorLock = new CBaseCriticalSection();
  m_gamma = 2.2f;
  m_gammaSwitchA = m_gammaSwitchB = false;
  s_application = this;

  SetDisplayDefaults();
  CGameRegistryKey key(applicationName + "\\display");
  m_adapter = static_cast<int32_t>(key.ReadDword("adapter", 0));
  m_display.anisotropy = static_cast<int32_t>(key.ReadDword("anisotropy", 1));
  m_display.multisampling = static_cast<int32_t>(key.ReadDword("multisampling", 1));
  m_display.fullscreen = key.ReadDword("fullscreen", 0) == 1;
  m_display.verticalSync = key.ReadDword("vsynch", 1) == 1;
  m_display.width = static_cast<int32_t>(key.ReadDword("resolution_w", 1280));
  m_display.height = static_cast<int32_t>(key.ReadDword("resolution_h", 1080));
  m_display.refreshRate = static_cast<int32_t>(key.ReadDword("refreshrate", 60));
  key.Close();
}

CGameApplication::~CGameApplication() {
  delete m_errorLock;
  m_errorLock = nullptr;
  if (s_application == this) s_application = nullptr;
}

void CGameApplication::ClampWindowToScreen(int32_t& width, int32_t& height, int32_t screenWidth,
                                           int32_t screenHeight) {
  // A stored or fallen-back size larger than the screen would open partly off it.
  if (screenWidth > 0) width = std::min(width, screenWidth);
  if (screenHeight > 0) height = std::min(height, screenHeight);
}

void CGameApplication::SetDisplayDefaults() {
  m_display = CDspDisplaySettings();
  m_display.formatCode = 1;
  m_display.fullscreen = false;
  m_display.width = 1280;
  m_display.height = 720;
  m_display.multisampling = 0;
  m_display.anisotropy = 0;
  m_display.refreshRate = 60;
  m_display.vertexShaderVersion = 0x300;
  m_display.pixelShaderVersion = 0x300;
  m_display.verticalSync = true;
}

bool CGameApplication::InitServices() {
  if (CBaseSystemInfo::Instance() == nullptr) CBaseSystemInfo::Create();
  CFsFileSystem& files = CFsFileSystem::Instance();
  files.SetErrorCallback(this, [](void* context, uint32_t code, uint32_t severity, const std::string& path) {
    static_cast<CGameApplication*>(context)->OnFileError(static_cast<int>(code), static_cast<int>(severity),
                                                         path);
  });
  CDspTextures::SetFileAccess(&TextureFileExists, &ReadTextureFile);
  Navigation::CNavMeshRECAST::SetFileOpener(&OpenNavigationFile);
  char folder[4096];
  if (::getcwd(folder, sizeof folder) == nullptr) return false;
  m_rootPath = std::string(folder) + "\\";
  m_dataPath = m_rootPath;
  m_binPath = m_rootPath + "bin_win32\\";
  return true;
}

uint32_t CGameApplication::GetFatalState() {
  CBaseScopedLock guard(*m_errorLock);
  return m_fatalState;
}

// ---- window and main loop

Win32::LRESULT CGameApplication::StaticWindowProc(Win32::HWND window, uint32_t message, Win32::WPARAM wParam,
                                                  Win32::LPARAM lParam) {
  CGameApplication* application = s_application;
  if (application == nullptr) return Win32::DefWindowProcA(window, message, wParam, lParam);
  if (application->m_window == nullptr) application->m_window = window;
  return application->WindowProc(message, wParam, lParam);
}

void CGameApplication::RefreshRects() {
  Win32::GetWindowRect(m_window, &m_windowRect);
  Win32::GetClientRect(m_window, &m_clientRect);
}

int CGameApplication::Run(const std::string& commandLine, Win32::HINSTANCE instance) {
  m_commandLine = commandLine;

  Win32::WNDCLASSA windowClass;
  windowClass.style = Win32::CS_CLASSDC;
  windowClass.lpfnWndProc = &StaticWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = GetIconId() == -1 ? nullptr : Win32::LoadIconA(instance, GetIconId());
  windowClass.hbrBackground = Win32::GetBlackBrush();
  windowClass.lpszClassName = "UlvarClass";
  Win32::RegisterClassA(windowClass);

  uint32_t style = m_display.fullscreen ? Win32::WS_POPUP : Win32::WS_CAPTION;
  if (m_display.width == 0) {
    m_display.width = Win32::GetSystemMetrics(Win32::SM_CXSCREEN);
    m_display.height = Win32::GetSystemMetrics(Win32::SM_CYSCREEN);
  }
  const int32_t screenWidth = Win32::GetSystemMetrics(Win32::SM_CXSCREEN);
  const int32_t screenHeight = Win32::GetSystemMetrics(Win32::SM_CYSCREEN);
  if (!m_display.fullscreen)
    ClampWindowToScreen(m_display.width, m_display.height, screenWidth, screenHeight);
  Win32::RECT rect{0, 0, m_display.width, m_display.height};
  Win32::AdjustWindowRect(&rect, style, false);
  int32_t x = (screenWidth - m_display.width) / 2;
  int32_t y = (screenHeight - m_display.height) / 2;
  if (!m_display.fullscreen) {
    x = std::max(x, 0);
    y = std::max(y, 0);
  }
  Win32::HWND window =
      Win32::CreateWindowExA(0, "UlvarClass", GetTitle().c_str(), style, x, y, rect.right - rect.left,
                             rect.bottom - rect.top, Win32::GetDesktopWindow(), nullptr, instance, nullptr);
  if (window == nullptr) return -1;
  m_window = window;
  m_instance = instance;
  m_savedStyle = style;
  RefreshRects();

  CDspMain::Create(m_window, m_instance, m_multithreadedDevice);
  CDspMain* display = CDspMain::Get();
  if (display != nullptr) display->Configure(m_adapter);
  // Mesh files name the CMtl families' materials; the factory is there before the device.
  if (display != nullptr) {
    m_materialCallbacks = new CMtlMaterialCallbacks();
    display->AddMaterialCallbacks(m_materialCallbacks);
  }

  uint32_t inputFlags = kCntrlMouse | kCntrlKeyboard;
  if (m_keyListenerInput) inputFlags |= kCntrlKeyListeners;
  if (m_display.fullscreen) inputFlags |= kCntrlFullscreen;
  CreateInputMain(m_instance, m_window, m_display.width, m_display.height, inputFlags);
  if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->SetSystemCursor(this);

  CreateSoundMain(m_silentSound ? kSndMainSilent : kSndMainFMOD, m_window);

  if (!PreInit()) {
    ReleaseMaterialCallbacks();
    if (display != nullptr) display->Release();
    if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->DestroyInstance();
    return -1;
  }
  // The animation code calls its processor-dependent routines through the active table: the row of the
  // processor's mode goes there once, with the display started.
  if (CBaseSystemInfo* info = CBaseSystemInfo::Instance()) CDspRoutineTable::SelectMode(info->GetFeaturesA());
  OnBeforeDeviceCreate(m_display);
  if (display == nullptr || !display->Initialize(m_display)) {
    ReleaseMaterialCallbacks();
    if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->DestroyInstance();
    return -1;
  }

  CDspView* firstView = nullptr;
  DrawBlackFrame(firstView);
  if (firstView != nullptr) firstView->Release();

  Win32::ShowWindow(m_window, Win32::SW_SHOWDEFAULT);

  // A failed start (the physics among others) ends with a failure code, never with the one of a normal end.
  const bool started = Init();
  if (started) {
    if ((m_cursorFlags & 2) == 0) Win32::ClipCursor(&m_windowRect);
    float accumulated = 0.0f;
    bool waiting = false;
    for (;;) {
      CheckFatalError();
      if (!m_active) {
        Win32::ClipCursor(nullptr);
      } else if ((m_cursorFlags & 2) == 0) {
        if (m_display.fullscreen) {
          Win32::RECT screen{0, 0, m_display.width - 1, m_display.height - 1};
          Win32::ClipCursor(&screen);
        } else {
          ClipCursorToClient();
        }
      }
      CBaseTimer* timer = CBaseTimer::Instance();
      timer->Tick();
      if (m_active) {
        accumulated += timer->GetDeltaTime();
        // A fixed clock moves only when a frame pumps: there is nothing to wait for, and waiting would
        // never end.
        if (m_frameLimiterOn && !Win32::IsFixedClock() && accumulated < m_frameStep) {
          waiting = true;
          // Sleeps out the whole milliseconds left before the frame is due, the rest on the timer: a
          // limited frame rate does not keep a core busy.
          const float left = m_frameStep - accumulated;
          if (left >= 0.002f) Win32::Sleep(static_cast<uint32_t>(left * 1000.0f) - 1);
          continue;
        }
        waiting = false;
        if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->Update();
        if (CSndMain::Get() != nullptr) CSndMain::Get()->Update();
        Tick(accumulated);
        if (CDspMain::Get()->BeginFrame()) {
          if (CDspMain::Get()->GetDeviceState() == 2) ResetDevice();
          Render();
          CDspMain::Get()->EndFrame();
          ++m_frames;
          if (CDspMain::Get()->GetDeviceState() == 0) AfterPresent();
        }
        accumulated = 0.0f;
      }
      if (!waiting && (!PumpMessages() || m_quitRequested)) break;
    }
  }

  Shutdown();
  ReleaseDevices(m_fatalView);
  // The services finish their own work (uploads, sessions); a service that never becomes idle must not
  // keep the process alive, so the wait is bounded.
  for (uint32_t waited = 0; !CanShutdown() && waited < m_shutdownWaitMs; waited += 10) Win32::Sleep(10);
  Win32::DestroyWindow(m_window);
  m_window = nullptr;
  Win32::InvalidateRect(nullptr, nullptr, true);
  Win32::ClipCursor(nullptr);
  Win32::DeleteObject(Win32::GetBlackBrush());
  return started ? 0 : -1;
}

void CGameApplication::ReleaseMaterialCallbacks() {
  if (m_materialCallbacks == nullptr) return;
  if (CDspMain::Get() != nullptr) CDspMain::Get()->RemoveMaterialCallbacks(m_materialCallbacks);
  delete m_materialCallbacks;
  m_materialCallbacks = nullptr;
}

void CGameApplication::ReleaseDevices(CDspView*& view) {
  DestroySoundMain();
  if (CDspMain::Get() != nullptr) {
    if (view != nullptr) {
      view->Release();
      view = nullptr;
    }
    ReleaseMaterialCallbacks();
    CDspMain::Get()->Release();
  }
}

void CGameApplication::DrawBlackFrame(CDspView*& view) {
  CDspMain* display = CDspMain::Get();
  if (display == nullptr) return;
  if (view == nullptr) view = display->CreateScreenView(4, 1);
  if (view == nullptr || !display->BeginFrame()) return;
  if (view->Begin(1, true, true)) {
    view->Clear(kClearAll, 0x00000000u);
    view->End(nullptr, true);
  }
  display->EndFrame();
}

bool CGameApplication::PumpMessages() {
  bool result = !m_quitRequested;
  Win32::MSG msg;
  if (m_active) {
    while (Win32::PeekMessageA(&msg, true)) {
      if (msg.message == Win32::WM_QUIT) return false;
      Win32::TranslateMessage(&msg);
      Win32::DispatchMessageA(&msg);
    }
  } else {
    if (!Win32::GetMessageA(&msg)) return false;
    Win32::TranslateMessage(&msg);
    Win32::DispatchMessageA(&msg);
  }
  return result;
}

void CGameApplication::PumpWaitingMessages() {
  Win32::SetWaitingPump(true);
  Win32::MSG msg;
  while (Win32::PeekMessageA(&msg, true)) {
    Win32::TranslateMessage(&msg);
    Win32::DispatchMessageA(&msg);
  }
  Win32::SetWaitingPump(false);
}

void CGameApplication::PumpMessagesDuringLoad() {
  CGameApplication* application = s_application;
  if (application != nullptr) application->m_deferWindowChanges = true;
  PumpWaitingMessages();
  if (application != nullptr) application->m_deferWindowChanges = false;
}

void CGameApplication::ApplyDeferredWindowChanges() {
  CGameApplication* application = s_application;
  if (application == nullptr) return;
  if (application->m_pendingSize) {
    application->m_pendingSize = false;
    application->OnSize();
  }
  if (application->m_pendingActivation) {
    application->m_pendingActivation = false;
    application->OnActivateApp(application->m_pendingActive);
  }
}

Win32::LRESULT CGameApplication::WindowProc(uint32_t message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
  if (m_deferWindowChanges && message == Win32::WM_SIZE) {
    m_pendingSize = true;
    return 1;
  }
  if (m_deferWindowChanges && message == Win32::WM_ACTIVATEAPP) {
    m_pendingActivation = true;
    m_pendingActive = wParam != 0;
    return 1;
  }
  switch (message) {
    case Win32::WM_CREATE:
    case Win32::WM_SETCURSOR:
      UpdateCursor();
      return 1;
    case Win32::WM_MOVE:
    case Win32::WM_WINDOWPOSCHANGED:
      // Only the window rectangle: the client size stays for WM_SIZE to compare against.
      Win32::GetWindowRect(m_window, &m_windowRect);
      return Win32::DefWindowProcA(m_window, message, wParam, lParam);
    case Win32::WM_SIZE:
      OnSize();
      return 1;
    case Win32::WM_CLOSE:
    case Win32::WM_QUERYENDSESSION:
    case Win32::WM_ENDSESSION:
      m_quitRequested = true;
      return 1;
    case Win32::WM_ACTIVATEAPP:
      OnActivateApp(wParam != 0);
      return 1;
    case Win32::WM_NCHITTEST:
      if (m_display.fullscreen) return Win32::HTCLIENT;
      return Win32::DefWindowProcA(m_window, message, wParam, lParam);
    case Win32::WM_KEYDOWN:
      OnKeyDown(static_cast<uint32_t>(wParam));
      return 1;
    case Win32::WM_CHAR:
      OnChar(static_cast<char16_t>(wParam));
      return 1;
    default:
      return Win32::DefWindowProcA(m_window, message, wParam, lParam);
  }
}

void CGameApplication::OnActivateApp(bool active) {
  if (active == m_active) return;
  m_active = active;
  if (CSndMain::Get() != nullptr) CSndMain::Get()->SetMuted(!active);
  if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->SetActive(active);
  OnActivate(active);
  if (active) {
    SetCursorFlags(m_cursorFlags, true);
    if (m_display.fullscreen) ResetDevice();
    Win32::OutputDebugStringA("Application activated\n");
  } else {
    Win32::ClipCursor(nullptr);
    Win32::ShowCursor(true);
    Win32::OutputDebugStringA("Application deactivated\n");
  }
  UpdateCursor();
}

void CGameApplication::UpdateCursor() {
  int id = GetCursorId();
  m_cursorId = id;
  m_cursor = Win32::LoadCursorA(m_instance, id);
  Win32::SetCursor(m_cursor);
}

void CGameApplication::OnSize() {
  if (m_display.fullscreen) return;
  Win32::RECT previous = m_clientRect;
  RefreshRects();
  const int32_t width = m_clientRect.right - m_clientRect.left;
  const int32_t height = m_clientRect.bottom - m_clientRect.top;
  if (width != previous.right - previous.left || height != previous.bottom - previous.top) {
    if (CDspMain::Get() != nullptr) CDspMain::Get()->ResetForWindowSize();
    if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->SetClientSize(width, height);
  }
}

void CGameApplication::ToggleFullscreen() {
  if (CDspMain::Get() == nullptr) return;
  m_display.fullscreen = !m_display.fullscreen;
  if (!m_display.fullscreen) {
    Win32::SetWindowStyle(m_window, m_savedStyle);
    Win32::SetWindowPos(m_window, nullptr, m_windowRect.left, m_windowRect.top,
                        m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top,
                        Win32::SWP_SHOWWINDOW);
  } else {
    Win32::GetClientRect(m_window, &m_clientRect);
    Win32::SetWindowStyle(m_window, Win32::WS_POPUP | Win32::WS_VISIBLE);
  }
  CDspMain::Get()->ToggleFullscreen();
  if (CCntrlMain::Get() != nullptr) CCntrlMain::Get()->SetFullscreen(m_display.fullscreen);
  if (m_display.fullscreen) ResetDevice();
}

// ---- cursor

void CGameApplication::ApplyCursorClip(uint32_t flags) {
  if ((flags & 2) != 0) {
    Win32::POINT p;
    Win32::GetCursorPos(&p);
    Win32::RECT pixel{p.x, p.y, p.x + 1, p.y + 1};
    Win32::ClipCursor(&pixel);
  } else {
    ClipCursorToClient();
  }
}

void CGameApplication::ShowSystemCursor(bool show) {
  uint32_t flags = show ? (m_cursorFlags & ~1u) : (m_cursorFlags | 1u);
  Win32::ShowCursor((flags & 1) == 0);
  ApplyCursorClip(flags);
  m_cursorFlags = flags;
}

void CGameApplication::SetCursorLocked(bool lock) {
  uint32_t flags = lock ? (m_cursorFlags | 2u) : (m_cursorFlags & ~2u);
  if (flags != m_cursorFlags) SetCursorFlags(flags, false);
}

void CGameApplication::SetCursorFlags(uint32_t flags, bool force) {
  if (force || ((flags ^ m_cursorFlags) & 1) != 0) Win32::ShowCursor((flags & 1) == 0);
  if (force || ((flags ^ m_cursorFlags) & 2) != 0) ApplyCursorClip(flags);
  m_cursorFlags = flags;
}

void CGameApplication::ClipCursorToClient() {
  Win32::POINT origin;
  Win32::ClientToScreen(m_window, &origin);
  Win32::RECT clip{origin.x, origin.y, origin.x + (m_clientRect.right - m_clientRect.left),
                   origin.y + (m_clientRect.bottom - m_clientRect.top)};
  Win32::ClipCursor(&clip);
}

// ---- fatal-error path

std::string CGameApplication::DescribeFileError(int code, const std::string& path) {
  const std::string name = path.empty() ? std::string("a data file") : "\"" + path + "\"";
  switch (code) {
    case 0:
      return name + " was not found";
    case 2:
      return name + " is damaged or cut short";
    case 5:
      return name + " was not found (its size was asked for)";
    default:
      return name + " could not be read (error " + std::to_string(code) + ")";
  }
}

void CGameApplication::OnFileError(int code, int severity, const std::string& path) {
  if (severity == 3) return;
  // Only severity 0 is fatal, as is a size asked of a file that is nowhere; an optional file the caller
  // opened with another severity is reported and the caller goes on without it.
  if (severity != 0 && code != 5) {
    Win32::OutputDebugStringA(
        ("File error: " + DescribeFileError(code, path) + "; going on without it\n").c_str());
    return;
  }
  {
    CBaseScopedLock guard(*m_errorLock);
    if (m_fatalState == 0) {
      m_fatalCode = code;
      m_fatalPath = path;
    }
    m_fatalState = 1;
  }
  if (GameCurrentThreadId() == m_mainThreadId) FatalExit();
  // Another thread returns, whatever the severity: ending it here could leave the locks it holds taken
  // for good. Its read has failed, so it unwinds; the main thread ends the process at its next pass.
}

void CGameApplication::CheckFatalError() {
  if (GetFatalState() != 0) FatalExit();
}

void CGameApplication::FatalExit() {
  // A second report while the process is already ending (from a frame drawn below) only records.
  if (m_inFatalExit.exchange(true)) {
    Win32::ExitProcess(1);
    std::_Exit(1);
  }
  ReportFatalError();
  m_quitRequested = true;
  do {
    DrawBlackFrame(m_fatalView);
  } while (!(m_quitRequested && IsReadyToExit()));
  ReleaseDevices(m_fatalView);
  // Whatever still holds memory of the engine's pools (a mounted content package among others) lets go
  // of it while the pools are there.
  ReleaseBeforeExit();
  CBaseSingletonRegistry::Instance();
  CBaseSingletonRegistry::DestroyRegistry();
  if (m_window != nullptr) Win32::DestroyWindow(m_window);
  m_window = nullptr;
  Win32::InvalidateRect(nullptr, nullptr, true);
  Win32::ClipCursor(nullptr);
  // The error lock stays: a worker may still be inside OnFileError; the process ends right here.
  Win32::ExitProcess(1);
  std::_Exit(1);
}

void CGameApplication::ReportFatalError() {
  int code = 0;
  std::string path;
  {
    CBaseScopedLock guard(*m_errorLock);
    code = m_fatalCode;
    path = m_fatalPath;
  }
  const std::string reason = DescribeFileError(code, path);
  Win32::OutputDebugStringA(("Fatal error: " + reason + "; the game ends\n").c_str());
  // With a window the player is told why it closes; headless the log line is all there is to read.
  if (m_window != nullptr && Win32::IsWindowedRun()) {
    const std::string text = "The game cannot go on: " + reason + ".";
    Win32::MessageBoxA(m_window, text.c_str(), GetTitle().c_str(), Win32::MB_OK | Win32::MB_ICONERROR);
  }
}
