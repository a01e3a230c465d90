/*
 * Runs the launcher from start to finish inside InitInstance: texts, platform client, settings
 * dialog, then the game process. Each path returns false, which tells MFC not to enter a message
 * loop, and failures are left in m_exitCode. The dialog reaches the profile settings through the
 * instance pointer that the constructor sets.
 */
#include "launcher/CWinSetupApp.h"

#include <algorithm>
#include <map>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "launcher/CWinSetupDlg.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinResource.h"

namespace {
CWinSetupApp* g_setupApp = nullptr;
}  // namespace

CWinSetupApp::CWinSetupApp(const char* section) : m_section(section ? section : "") { g_setupApp = this; }

CWinSetupApp::~CWinSetupApp() {
  // The pointer is cleared only while it still names this object, so a later instance that
  // replaced it stays reachable.
  if (g_setupApp == this) g_setupApp = nullptr;
}

CWinSetupApp* CWinSetupApp::Instance() { return g_setupApp; }

void CWinSetupApp::LoadTexts(const std::string& languageCode) {
  Win32::Resource resource;
  m_texts.reset();
  if (!Win32::FindResource("BINARY", 999, &resource)) {
    // An empty table stands in for the missing resource because ShowError dereferences m_texts
    // without a check.
    m_texts = std::make_unique<CUIText>();
    return;
  }
  CBaseMemoryStreamIn stream(resource.data, static_cast<uint32_t>(resource.size), false, false);
  m_texts = std::make_unique<CUIText>(stream, languageCode);
}

int32_t CWinSetupApp::GetProfileSetting(const char* name, int32_t defaultValue) {
  return static_cast<int32_t>(GetProfileInt(m_section.c_str(), name, defaultValue));
}

bool CWinSetupApp::SetProfileSetting(const char* name, int32_t value) {
  return WriteProfileInt(m_section.c_str(), name, value);
}

void CWinSetupApp::ShowError(int textId) {
  const std::u16string& text = m_texts->GetText(static_cast<uint32_t>(textId));
  const std::u16string& caption = m_texts->GetText(kTextErrorCaption);
  Win32::MessageBoxW(nullptr, text.c_str(), caption.c_str(), Win32::MB_ICONERROR);
}

bool CWinSetupApp::InitInstance() {
  m_exitCode = 0;
  RegisterLauncherResources();
  CBaseSystemInfo* info = CBaseSystemInfo::Create();
  if (!info) info = CBaseSystemInfo::Instance();
  // This first load has to precede the Steam start, whose failure message already needs texts. The
  // second load below follows the language Steam reports.
  LoadTexts(GetLanguageCode(info ? info->GetLanguageIndex() : 0, true));

  if (!Steam::Init()) {
    ShowError(kTextPlatformFailed);
    m_exitCode = 1;
    return false;
  }

  static const std::map<std::string, int> kLanguages = {
      {"english", 0}, {"japanese", 1}, {"german", 2},  {"french", 3},   {"spanish", 4},
      {"italian", 6}, {"polish", 7},   {"russian", 8}, {"koreana", 11}, {"czech", 12}};
  std::string language = Steam::GetCurrentGameLanguage();
  // The map's keys are lower case, so "German" must become "german" to find 2. Only A to Z are
  // changed, whatever the locale.
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  const auto mapped = kLanguages.find(language);
  // A language that is not in the map leaves the index as it was.
  if (info && mapped != kLanguages.end()) info->SetLanguageIndex(mapped->second);
  LoadTexts(GetLanguageCode(info ? info->GetLanguageIndex() : 0, true));

  CWinApp::InitInstance();
  // Must come before the dialog, which reads its settings while it opens: from here on MFC keeps
  // the profile in the registry under this key.
  SetRegistryKey("Tessmark");
  // The dialog asks the display module for adapters and modes, so the module is created before it
  // and destroyed only after the block below has ended the dialog's life.
  CDspMain::Create(nullptr, nullptr, false);

  intptr_t result = -1;
  bool stored = true;
  {
    CWinSetupDlg dialog(m_texts.get());
    m_pMainWnd = &dialog;
    result = dialog.DoModal();
    // Copied out because the dialog is gone when the result is examined.
    stored = dialog.Stored();
    m_pMainWnd = nullptr;
  }
  CDspMain::Destroy();

  if (result == IDOK) {
    // Unsaved settings are reported and set the exit code, but the game is still started.
    if (!stored) {
      ShowError(kTextSettingsNotSaved);
      m_exitCode = 1;
    }
    Win32::STARTUPINFOA startup;
    startup.cb = 68;
    Win32::PROCESS_INFORMATION process;
    if (!Win32::CreateProcessA(nullptr, "GameBKEmberfall.exe", nullptr, nullptr, false, 0, nullptr, nullptr,
                               &startup, &process)) {
      ShowError(kTextGameNotStarted);
      m_exitCode = 1;
    }
  }
  return false;
}
