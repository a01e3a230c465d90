// The application framework the settings launcher is written against: the application object with its
// profile settings over the user's registry, windows, modal dialogs built from a dialog template, the
// common controls, data exchange and a message map. Its headless face keeps a model of every control and
// is driven by a script (tests, or the entry's --script file); the windowed face (platform/mfc/gtk) shows
// the dialog on screen (see SetDialogFace).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int CB_ERR = -1;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_ICONERASEBKGND = 0x0027;
constexpr uint32_t WM_QUERYDRAGICON = 0x0037;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr int BN_CLICKED = 0;
constexpr int CBN_SELCHANGE = 1;

using HICON = const struct MfcIcon*;

// UTF-8 to UTF-16 (templates and typed text are UTF-8).
std::u16string Utf8ToUtf16(const char* text);

// Loads icon resource id of the program ("ICON" id); null when the program carries none. An icon
// resource holds its images one after the other, each a 32-bit little-endian byte count and a PNG.
HICON LoadIconW(int id);
int IconResourceId(HICON icon);

// ---- Dialog templates ------------------------------------------------------------------------------
enum class ControlKind { kPushButton, kDefPushButton, kCheckBox, kComboBox, kEdit, kStatic, kPicture };

struct DialogItemTemplate {
  int id;  // -1 for none
  ControlKind kind;
  int x, y, cx, cy;  // dialog units
  const char* text;  // template text (UTF-8)
  bool disabled = false;
  bool digitsOnly = false;  // edit fields
  bool multiline = false;   // check boxes
  int bitmap = 0;           // pictures: bitmap resource id
};

struct DialogTemplate {
  int id;
  int cx, cy;  // dialog units
  const char* caption;
  const char* font;
  int pointSize;
  bool systemMenu;  // false: no close box
  std::vector<DialogItemTemplate> items;
};

// Registers a dialog template by id (the program's resources); the template must stay alive.
void AddDialogTemplate(const DialogTemplate* dialog);
const DialogTemplate* FindDialogTemplate(int id);

// ---- Control models --------------------------------------------------------------------------------
struct ComboItem {
  std::u16string text;
  intptr_t data = 0;
};

struct ControlModel {
  const DialogItemTemplate* item = nullptr;
  int id = -1;
  std::u16string text;
  bool enabled = true;
  int check = BST_UNCHECKED;
  std::vector<ComboItem> items;
  int selection = CB_ERR;
};

class CDialog;
class CDataExchange;

// ---- Windows ---------------------------------------------------------------------------------------
class CWnd {
 public:
  virtual ~CWnd() = default;
  void SetWindowText(const std::u16string& text);
  std::u16string GetWindowText() const;
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  CWnd* GetDlgItem(int id);
  // A box owned by this window.
  int MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t flags);
  virtual bool DestroyWindow();
  bool IsIconic() const;
  void GetClientRect(int* width, int* height) const;
  HICON SetIcon(HICON icon, bool big);
  intptr_t SendMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
  ControlModel* Model() const { return m_model; }

 protected:
  friend class CDialog;
  friend class CPaintDC;
  friend void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
  ControlModel* m_model = nullptr;  // controls: their model
  CDialog* m_dialog = nullptr;      // the dialog the window belongs to (itself for a dialog)
};

class CStatic : public CWnd {};

class CButton : public CWnd {
 public:
  void SetCheck(int check);
  int GetCheck() const;
};

class CEdit : public CWnd {
 public:
  void SetLimitText(int limit);
};

class CComboBox : public CWnd {
 public:
  int AddString(const std::u16string& text);
  int SetItemData(int index, intptr_t data);
  // CB_ERR for an index outside the list.
  intptr_t GetItemData(int index) const;
  int SetCurSel(int index);
  // CB_ERR when nothing is selected (an empty list included).
  int GetCurSel() const;
  void ResetContent();
  int GetCount() const;
  std::u16string GetLBText(int index) const;
};

class CDataExchange {
 public:
  explicit CDataExchange(CDialog* dialog, bool saveAndValidate) : m_dialog(dialog), m_save(saveAndValidate) {}
  CDialog* Dialog() const { return m_dialog; }
  bool SaveAndValidate() const { return m_save; }

 private:
  CDialog* m_dialog;
  bool m_save;
};

// Binds control id of the dialog to the member window.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

// What painting drew, for tests.
struct PaintRecord {
  enum Kind { kIconBackground, kIcon, kDialog } kind;
  int x = 0, y = 0;
  HICON icon = nullptr;
};

class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window);
  void DrawIcon(int x, int y, HICON icon);
  void* GetSafeHdc() const { return m_window; }

 private:
  CWnd* m_window;
};

// ---- Dialogs ---------------------------------------------------------------------------------------
class CDialog : public CWnd {
 public:
  explicit CDialog(int templateId, CWnd* parent = nullptr);
  ~CDialog() override;
  // Runs the dialog until it ends: IDOK, IDCANCEL, or -1 when it was destroyed during set-up or has no
  // template.
  intptr_t DoModal();
  void EndDialog(int result);
  bool DestroyWindow() override;

  // Sends a control's notification through the message map (BN_CLICKED, CBN_SELCHANGE).
  void SendCommand(int id, int code);
  // Dialog units to pixels with the face's base units.
  void MapDialogRect(int* x, int* y, int* cx, int* cy) const;

  // Models of the running dialog.
  ControlModel* FindControl(int id);
  const std::vector<std::unique_ptr<ControlModel>>& Controls() const { return m_controls; }
  const DialogTemplate* Template() const { return m_template; }
  bool IsRunning() const { return m_running; }
  // Whether EndDialog or DestroyWindow ended the running dialog.
  bool HasEnded() const { return m_ended || m_destroyed; }
  bool Minimised() const { return m_minimised; }
  void SetMinimised(bool minimised) { m_minimised = minimised; }
  HICON Icon(bool big) const { return big ? m_bigIcon : m_smallIcon; }
  // The latest paint records (older ones are dropped, a window on screen paints without end).
  std::vector<PaintRecord>& PaintLog() { return m_paintLog; }
  void LogPaint(const PaintRecord& record);
  void Paint() { SendMessage(WM_PAINT, 0, 0); }
  // Escape: the framework's cancel handling.
  void PressEscape() { OnCancel(); }
  void SetBaseUnits(int x, int y) {
    m_baseX = x;
    m_baseY = y;
  }
  int BaseUnitX() const { return m_baseX; }
  int BaseUnitY() const { return m_baseY; }

 protected:
  virtual void DoDataExchange(CDataExchange*) {}
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  bool UpdateData(bool saveAndValidate);

  // The message map: handlers of a control's notification and of window messages.
  void OnCommandMessage(int code, int id, std::function<void()> handler);
  void OnWindowMessage(uint32_t message, std::function<intptr_t()> handler);

 private:
  friend class CWnd;
  friend class CPaintDC;
  void BuildControls();
  intptr_t Dispatch(uint32_t message);

  int m_templateId;
  const DialogTemplate* m_template = nullptr;
  std::vector<std::unique_ptr<ControlModel>> m_controls;
  std::map<std::pair<int, int>, std::function<void()>> m_commands;
  std::map<uint32_t, std::function<intptr_t()>> m_messages;
  bool m_running = false;
  bool m_ended = false;
  bool m_destroyed = false;
  int m_result = -1;
  bool m_minimised = false;
  HICON m_bigIcon = nullptr;
  HICON m_smallIcon = nullptr;
  std::vector<PaintRecord> m_paintLog;
  // GetDlgItem's windows over the controls, made on first use and living as long as the dialog.
  std::map<const ControlModel*, std::unique_ptr<CWnd>> m_itemWindows;
  int m_baseX = 6, m_baseY = 13;  // the headless face's dialog font
};

// ---- Faces -----------------------------------------------------------------------------------------
// Runs a set-up dialog until it ends; returns after EndDialog or when the face gives up (then the dialog
// is cancelled by the caller).
using DialogFace = std::function<void(CDialog& dialog)>;
// Null restores the headless face, which follows the dialog script.
void SetDialogFace(DialogFace face);

// The headless script, one step a line: "select ID INDEX", "check ID 0|1", "type ID TEXT", "click ID",
// "escape", "minimise", "restore", "paint", "dump"; blank lines and lines starting with '#' are skipped.
// When the steps run out the dialog is cancelled. Steps that name a missing or disabled control are
// reported on stderr and skipped.
void SetDialogScript(const std::string& text);
// Reads the script from a file; false (and no script) when it cannot be read.
bool LoadDialogScript(const std::string& path);
// Runs the script's steps on the dialog (the headless face).
void RunDialogScript(CDialog& dialog, const std::string& text);
// The dialog's controls as text lines ("1001 combo [1024 x 768]* [1280 x 1024] data 1 3", ...).
std::string DumpDialog(CDialog& dialog);

// ---- The application -------------------------------------------------------------------------------
class CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return m_exitCode; }

  // Profile settings below HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
  void SetRegistryKey(const char* key);
  uint32_t GetProfileInt(const char* section, const char* entry, int defaultValue);
  bool WriteProfileInt(const char* section, const char* entry, int value);
  const std::string& ProfileName() const { return m_profileName; }
  const std::string& RegistryKey() const { return m_registryKey; }

  static CWinApp* Current() { return s_app; }
  CWnd* m_pMainWnd = nullptr;

 protected:
  int m_exitCode = 0;

 private:
  std::string m_registryKey;
  std::string m_profileName;
  static inline CWinApp* s_app = nullptr;
};

// The program name without folder and extension, as the framework takes it for the profile name.
std::string ProgramNameFromPath(const std::string& path);
// The framework's entry: runs the one application object (InitInstance, then ExitInstance's status).
int AfxWinMain();
