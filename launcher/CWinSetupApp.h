// The settings launcher's application: starts the platform client, loads its texts in the platform's
// language, runs the settings dialog and, after "Start game", starts the game program.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/CUIText.h"
#include "platform/mfc/Mfc.h"

// Ids of the launcher's own texts.
enum LauncherText {
  kTextNoShaderModel3 = 8,
  kTextErrorCaption = 14,
  kTextPlatformFailed = 15,
  kTextGameNotStarted = 19,
  kTextSettingsNotSaved = 20,
};

class CWinSetupApp : public CWinApp {
 public:
  explicit CWinSetupApp(const char* section);
  ~CWinSetupApp() override;

  bool InitInstance() override;
  // Replaces the text table with the language code's texts from the program's own text resource.
  void LoadTexts(const std::string& languageCode);
  int32_t GetProfileSetting(const char* name, int32_t defaultValue);
  bool SetProfileSetting(const char* name, int32_t value);

  CUIText* Texts() const { return m_texts.get(); }
  static CWinSetupApp* Instance();

 private:
  void ShowError(int textId);

  std::string m_section;
  std::unique_ptr<CUIText> m_texts;
};

// The program's resources: text table, dialog template, title picture and icon.
void RegisterLauncherResources();
void RegisterLauncherTexts();
void RegisterLauncherImages();
