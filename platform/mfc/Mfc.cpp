/*
 * Runs modal dialogs on plain data: a registered template is turned into control models, a face or
 * a script acts on those models, and handlers in the dialog's message map respond. Window objects
 * are thin handles that point at a model and do nothing, or return a neutral value, without one. A
 * template must be registered before DoModal, which rebuilds the models and lets OnInitDialog bind
 * the member windows before the face runs. Templates, icons, the face and the script sit in one
 * state shared by all dialogs. The application object is separate and keeps its integer settings
 * in the registry.
 */
#include "platform/mfc/Mfc.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinResource.h"

// An icon is no more than its resource id; other files see the type only through HICON and ask
// IconResourceId for the number.
struct MfcIcon {
  int id;
};

namespace {

struct MfcState {
  // Pointers only: the templates belong to whoever registered them.
  std::map<int, const DialogTemplate*> templates;
  // Owned here and not erased, so an HICON stays valid until the program's statics are destroyed.
  std::map<int, std::unique_ptr<MfcIcon>> icons;
  // Empty means the script drives the dialogs.
  DialogFace face;
  std::string script;
};

// A function-local static is built on first call, so templates can be registered from static
// initialisers in any order.
MfcState& Mfc() {
  static MfcState state;
  return state;
}

// These words form the kind column of DumpDialog. Both push button kinds give "button", so a dump
// does not show which one is the default.
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
    case ControlKind::kDefPushButton:
      return "button";
    case ControlKind::kCheckBox:
      return "check";
    case ControlKind::kComboBox:
      return "combo";
    case ControlKind::kEdit:
      return "edit";
    case ControlKind::kStatic:
      return "static";
    case ControlKind::kPicture:
      return "picture";
  }
  return "?";
}

}  // namespace

// The lead byte tells how many continuation bytes follow, and each adds six bits. E2 82 AC starts
// as 2, becomes 0x82 and ends as 0x20AC, the euro sign. Null gives an empty string.
std::u16string Utf8ToUtf16(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p++;
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    }
    // The terminating zero is not a continuation byte, so a sequence cut short ends the loop
    // before the end of the text is passed.
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
    // Code points past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // splits into D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

HICON LoadIconW(int id) {
  Win32::Resource resource;
  // Looked up before the map is touched, so an id without a resource leaves no entry behind.
  if (!Win32::FindResource("ICON", id, &resource)) return nullptr;
  // One object is kept per id, so loading the same icon twice gives equal pointers.
  auto& icon = Mfc().icons[id];
  if (!icon) icon = std::make_unique<MfcIcon>(MfcIcon{id});
  return icon.get();
}

int IconResourceId(HICON icon) { return icon ? icon->id : 0; }

void AddDialogTemplate(const DialogTemplate* dialog) {
  // A later template with the same id replaces the earlier one.
  if (dialog) Mfc().templates[dialog->id] = dialog;
}

const DialogTemplate* FindDialogTemplate(int id) {
  const auto it = Mfc().templates.find(id);
  return it == Mfc().templates.end() ? nullptr : it->second;
}

// ---- CWnd ------------------------------------------------------------------------------------------

void CWnd::SetWindowText(const std::u16string& text) {
  if (m_model) m_model->text = text;
}

std::u16string CWnd::GetWindowText() const { return m_model ? m_model->text : std::u16string(); }

void CWnd::EnableWindow(bool enable) {
  if (m_model) m_model->enabled = enable;
}

bool CWnd::IsWindowEnabled() const { return m_model && m_model->enabled; }

CWnd* CWnd::GetDlgItem(int id) {
  if (!m_dialog) return nullptr;
  ControlModel* model = m_dialog->FindControl(id);
  if (!model) return nullptr;
  // Keyed by model, so repeated calls for one control return the same window. The dialog owns it,
  // and the pointer is good until the next DoModal, when BuildControls clears the map.
  auto& window = m_dialog->m_itemWindows[model];
  if (!window) window = std::make_unique<CWnd>();
  window->m_model = model;
  window->m_dialog = m_dialog;
  return window.get();
}

int CWnd::MessageBox(const std::u16string& text, const std::u16string& caption, uint32_t flags) {
  return Win32::MessageBoxW(this, text.c_str(), caption.c_str(), flags);
}

bool CWnd::DestroyWindow() { return false; }

bool CWnd::IsIconic() const { return m_dialog && m_dialog->m_minimised; }

void CWnd::GetClientRect(int* width, int* height) const {
  int w = 0, h = 0;
  // Without a template, as before the first DoModal, the size is 0 by 0.
  if (m_dialog && m_dialog->m_template) {
    int x = 0, y = 0;
    w = m_dialog->m_template->cx;
    h = m_dialog->m_template->cy;
    m_dialog->MapDialogRect(&x, &y, &w, &h);
  }
  if (width) *width = w;
  if (height) *height = h;
}

HICON CWnd::SetIcon(HICON icon, bool big) {
  if (!m_dialog) return nullptr;
  HICON& slot = big ? m_dialog->m_bigIcon : m_dialog->m_smallIcon;
  HICON old = slot;
  slot = icon;
  return old;
}

intptr_t CWnd::SendMessage(uint32_t message, intptr_t, intptr_t) {
  if (!m_dialog) return 0;
  // Answered before the message map is asked, so a handler registered for this message is not
  // called.
  if (message == WM_ICONERASEBKGND) {
    m_dialog->LogPaint({PaintRecord::kIconBackground, 0, 0, nullptr});
    return 1;
  }
  return m_dialog->Dispatch(message);
}

// ---- Controls --------------------------------------------------------------------------------------

void CButton::SetCheck(int check) {
  if (m_model) m_model->check = check;
}

int CButton::GetCheck() const { return m_model ? m_model->check : BST_UNCHECKED; }

void CEdit::SetLimitText(int) {}

// Items keep the order they were added in; the returned index is the one SetItemData expects.
int CComboBox::AddString(const std::u16string& text) {
  if (!m_model) return CB_ERR;
  m_model->items.push_back({text, 0});
  return static_cast<int>(m_model->items.size()) - 1;
}

int CComboBox::SetItemData(int index, intptr_t data) {
  if (!m_model || index < 0 || index >= static_cast<int>(m_model->items.size())) return CB_ERR;
  m_model->items[static_cast<size_t>(index)].data = data;
  return 0;
}

// CB_ERR is -1, so an item whose data is -1 looks the same as a bad index.
intptr_t CComboBox::GetItemData(int index) const {
  if (!m_model || index < 0 || index >= static_cast<int>(m_model->items.size())) return CB_ERR;
  return m_model->items[static_cast<size_t>(index)].data;
}

int CComboBox::SetCurSel(int index) {
  if (!m_model) return CB_ERR;
  // An index outside the list clears the selection, so passing -1 deselects. No CBN_SELCHANGE is
  // sent from here; the script's select step sends its own.
  if (index < 0 || index >= static_cast<int>(m_model->items.size())) {
    m_model->selection = CB_ERR;
    return CB_ERR;
  }
  m_model->selection = index;
  return index;
}

int CComboBox::GetCurSel() const { return m_model ? m_model->selection : CB_ERR; }

void CComboBox::ResetContent() {
  if (!m_model) return;
  m_model->items.clear();
  // The selection has to go with the items, or it would point into an empty list.
  m_model->selection = CB_ERR;
}

int CComboBox::GetCount() const { return m_model ? static_cast<int>(m_model->items.size()) : 0; }

std::u16string CComboBox::GetLBText(int index) const {
  if (!m_model || index < 0 || index >= static_cast<int>(m_model->items.size())) return std::u16string();
  return m_model->items[static_cast<size_t>(index)].text;
}

// Points the member window at the dialog's model; nothing is copied, so both see the same text and
// state. An id that is not found leaves the model null, and the control's methods then have no
// effect.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (!exchange || !exchange->Dialog()) return;
  control.m_model = exchange->Dialog()->FindControl(id);
  control.m_dialog = exchange->Dialog();
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window) {}

void CPaintDC::DrawIcon(int x, int y, HICON icon) {
  if (m_window && m_window->m_dialog) m_window->m_dialog->LogPaint({PaintRecord::kIcon, x, y, icon});
}

// ---- CDialog ---------------------------------------------------------------------------------------

CDialog::CDialog(int templateId, CWnd*) : m_templateId(templateId) {
  // A dialog is its own m_dialog, which lets GetDlgItem, SendMessage and the icon calls work on it
  // as on its controls.
  m_dialog = this;
  // The handlers go through the virtual OnOK and OnCancel, so an override in a derived dialog is
  // what runs.
  OnCommandMessage(BN_CLICKED, IDOK, [this] { OnOK(); });
  OnCommandMessage(BN_CLICKED, IDCANCEL, [this] { OnCancel(); });
}

CDialog::~CDialog() = default;

void CDialog::BuildControls() {
  // These windows point at the models, so they go first. Member windows bound by DDX_Control hold
  // the old models until OnInitDialog exchanges data again, so an override must call the base
  // version.
  m_itemWindows.clear();
  m_controls.clear();
  for (const DialogItemTemplate& item : m_template->items) {
    auto model = std::make_unique<ControlModel>();
    // Points into the template's item list, which must not change while the models are in use.
    model->item = &item;
    model->id = item.id;
    model->text = Utf8ToUtf16(item.text);
    model->enabled = !item.disabled;
    m_controls.push_back(std::move(model));
  }
}

ControlModel* CDialog::FindControl(int id) {
  // Negative ids mark items without one, so they cannot be looked up. Of several controls with the
  // same id, the first in template order is found.
  if (id < 0) return nullptr;
  for (auto& control : m_controls) {
    if (control->id == id) return control.get();
  }
  return nullptr;
}

// Resets the outcome flags on each run, so one dialog object can be shown again. The models are
// not cleared at the end and can still be read after the call returns.
intptr_t CDialog::DoModal() {
  m_template = FindDialogTemplate(m_templateId);
  if (!m_template) return -1;
  BuildControls();
  m_running = true;
  m_ended = false;
  m_destroyed = false;
  m_result = -1;
  OnInitDialog();
  // OnInitDialog may already have ended or destroyed the dialog; the face is then not run.
  if (!m_destroyed && !m_ended) {
    if (Mfc().face) {
      Mfc().face(*this);
    } else {
      RunDialogScript(*this, Mfc().script);
    }
    // Whatever ended the face without ending the dialog (the script running out) cancels it.
    if (!m_ended && !m_destroyed) OnCancel();
  }
  m_running = false;
  // An EndDialog that came first keeps its result even if DestroyWindow followed; destruction
  // alone gives -1.
  return m_destroyed && !m_ended ? -1 : m_result;
}

// Only records the outcome, and the first call wins. A face has to watch HasEnded and return by
// itself; m_running drops only after that.
void CDialog::EndDialog(int result) {
  if (m_ended || m_destroyed) return;
  m_ended = true;
  m_result = result;
}

// Destroying ends the dialog without OnCancel and without a result; a second call returns false.
bool CDialog::DestroyWindow() {
  if (m_destroyed) return false;
  m_destroyed = true;
  return true;
}

bool CDialog::OnInitDialog() { return UpdateData(false); }

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return true;
}

void CDialog::OnCommandMessage(int code, int id, std::function<void()> handler) {
  // One handler per code and id: registering the pair again replaces the earlier one, the
  // constructor's IDOK and IDCANCEL entries included.
  m_commands[{code, id}] = std::move(handler);
}

void CDialog::OnWindowMessage(uint32_t message, std::function<intptr_t()> handler) {
  m_messages[message] = std::move(handler);
}

void CDialog::SendCommand(int id, int code) {
  // Notifications that arrive after the end are dropped, so no handler runs on a finished dialog.
  if (m_ended || m_destroyed) return;
  const auto it = m_commands.find({code, id});
  if (it != m_commands.end()) it->second();
}

intptr_t CDialog::Dispatch(uint32_t message) {
  const auto it = m_messages.find(message);
  // A registered handler replaces the default, so with one for WM_PAINT no kDialog record is added
  // here.
  if (it != m_messages.end()) return it->second();
  if (message == WM_PAINT) LogPaint({PaintRecord::kDialog, 0, 0, nullptr});
  return 0;
}

void CDialog::LogPaint(const PaintRecord& record) {
  constexpr size_t kKept = 64;
  // At 64 records the oldest 32 go in one move, so the log then holds 33 and grows again; this
  // avoids shifting the whole log on each paint.
  if (m_paintLog.size() >= kKept) m_paintLog.erase(m_paintLog.begin(), m_paintLog.begin() + kKept / 2);
  m_paintLog.push_back(record);
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height.
// Multiplying first keeps the fraction: 50 units at base 6 give 300 / 4 = 75, while dividing first
// would give 72. Null pointers are skipped.
void CDialog::MapDialogRect(int* x, int* y, int* cx, int* cy) const {
  if (x) *x = *x * m_baseX / 4;
  if (y) *y = *y * m_baseY / 8;
  if (cx) *cx = *cx * m_baseX / 4;
  if (cy) *cy = *cy * m_baseY / 8;
}

// ---- Faces and the script --------------------------------------------------------------------------

void SetDialogFace(DialogFace face) { Mfc().face = std::move(face); }

void SetDialogScript(const std::string& text) { Mfc().script = text; }

bool LoadDialogScript(const std::string& path) {
  // Cleared first, so a failed load leaves no script rather than the previous one.
  Mfc().script.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // A script is a handful of lines; a larger file is not one.
  constexpr size_t kMaxScript = 1 << 16;
  // One byte more than the limit: a full buffer means the file is too large, while a file of
  // exactly 65536 bytes still passes.
  std::string text(kMaxScript + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const size_t got = static_cast<size_t>(in.gcount());
  if (got > kMaxScript) return false;
  text.resize(got);
  Mfc().script = text;
  return true;
}

namespace {

bool ParseInt(const std::string& text, long* value) {
  // The whole text must be a number of at most ten characters, so "12a" is refused.
  if (text.empty() || text.size() > 10) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0';
}

void ScriptWarning(size_t line, const std::string& what) {
  std::fprintf(stderr, "dialog script line %zu: %s\n", line, what.c_str());
}

}  // namespace

void RunDialogScript(CDialog& dialog, const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  size_t number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in a warning matches the line in the file.
    ++number;
    // Files are read in binary, so CRLF line ends leave a carriage return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string step;
    if (!(words >> step) || step[0] == '#') continue;
    if (step == "escape") {
      dialog.PressEscape();
    } else if (step == "minimise" || step == "restore") {
      dialog.SetMinimised(step == "minimise");
    } else if (step == "paint") {
      dialog.Paint();
    } else if (step == "dump") {
      std::fputs(DumpDialog(dialog).c_str(), stdout);
    } else if (step == "select" || step == "check" || step == "type" || step == "click") {
      std::string idText, rest;
      words >> idText;
      std::getline(words, rest);
      // Only the one separating space goes; further spaces belong to the text to type.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      long id = 0;
      ControlModel* control = ParseInt(idText, &id) ? dialog.FindControl(static_cast<int>(id)) : nullptr;
      if (!control) {
        ScriptWarning(number, "no control " + idText);
        continue;
      }
      if (!control->enabled) {
        ScriptWarning(number, "control " + idText + " is disabled");
        continue;
      }
      const ControlKind kind = control->item->kind;
      if (step == "click") {
        // The box flips before the notification, so the handler already reads the new state.
        if (kind == ControlKind::kCheckBox) control->check = control->check == BST_CHECKED ? 0 : 1;
        dialog.SendCommand(control->id, BN_CLICKED);
      } else if (step == "select") {
        long index = 0;
        if (kind != ControlKind::kComboBox || !ParseInt(rest, &index) || index < 0 ||
            index >= static_cast<long>(control->items.size())) {
          ScriptWarning(number, "cannot select '" + rest + "' in " + idText);
          continue;
        }
        // Set before CBN_SELCHANGE is sent, since a handler will ask GetCurSel for the new index.
        control->selection = static_cast<int>(index);
        dialog.SendCommand(control->id, CBN_SELCHANGE);
      } else if (step == "check") {
        if (kind != ControlKind::kCheckBox || (rest != "0" && rest != "1")) {
          ScriptWarning(number, "cannot check '" + rest + "' in " + idText);
          continue;
        }
        // Sets the state without a notification; a step that should run the handler is "click".
        control->check = rest == "1" ? BST_CHECKED : BST_UNCHECKED;
      } else {
        if (kind != ControlKind::kEdit) {
          ScriptWarning(number, "cannot type into " + idText);
          continue;
        }
        // Typing replaces the field's text; a digits-only field takes only the digits.
        std::u16string typed;
        for (char16_t c : Utf8ToUtf16(rest.c_str())) {
          // In such a field "12a3" ends up as "123".
          if (control->item->digitsOnly && (c < u'0' || c > u'9')) continue;
          typed += c;
        }
        control->text = typed;
      }
    } else {
      ScriptWarning(number, "unknown step " + step);
    }
    if (!dialog.IsRunning()) break;
  }
}

// One line per control in template order, such as 5 check [x] "Sound" or 7 combo "" [Low]=0
// [High]=1*, where the star marks the selected item and the number is its data.
std::string DumpDialog(CDialog& dialog) {
  std::string out;
  for (const auto& control : dialog.Controls()) {
    out += std::to_string(control->id) + " " + KindName(control->item->kind);
    if (!control->enabled) out += " disabled";
    if (control->item->kind == ControlKind::kCheckBox) out += control->check == BST_CHECKED ? " [x]" : " [ ]";
    out += " \"" + Win32::Utf16ToUtf8(control->text) + "\"";
    for (size_t i = 0; i < control->items.size(); ++i) {
      out +=
          " [" + Win32::Utf16ToUtf8(control->items[i].text) + "]=" + std::to_string(control->items[i].data);
      if (static_cast<int>(i) == control->selection) out += "*";
    }
    out += "\n";
  }
  return out;
}

// ---- CWinApp ---------------------------------------------------------------------------------------

CWinApp::CWinApp(const char*) { s_app = this; }

CWinApp::~CWinApp() {
  // The newest application object is the current one; an older one going away must not unregister
  // it.
  if (s_app == this) s_app = nullptr;
}

std::string ProgramNameFromPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes: run.v2.exe becomes run.v2. A name whose only dot comes first,
  // such as .profile, is kept whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Must come before the profile calls: while the key is empty, reads return the default and writes
// return false. A null key has the same effect.
void CWinApp::SetRegistryKey(const char* key) {
  m_registryKey = key ? key : "";
  m_profileName = ProgramNameFromPath(Win32::GetModuleFileNameA());
}

namespace {

std::string SectionPath(const std::string& key, const std::string& profile, const char* section) {
  return "Software\\" + key + "\\" + profile + "\\" + (section ? section : "");
}

}  // namespace

// The default comes back as unsigned, so -1 arrives as 4294967295 and the caller has to cast it
// back to int.
uint32_t CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  if (m_registryKey.empty() || m_profileName.empty()) return static_cast<uint32_t>(defaultValue);
  Win32::HKEY key = nullptr;
  // Reading opens the key only: a run that stores nothing leaves no key behind.
  if (Win32::RegOpenKeyExA(Win32::HKeyCurrentUser(),
                           SectionPath(m_registryKey, m_profileName, section).c_str(), Win32::KEY_READ,
                           &key) != Win32::ERROR_SUCCESS ||
      !key)
    return static_cast<uint32_t>(defaultValue);
  uint32_t type = 0, value = 0, size = sizeof(value);
  const int32_t result = Win32::RegQueryValueExA(key, entry, &type, &value, &size);
  // Closed before the result is judged, so the key is released on both paths.
  Win32::RegCloseKey(key);
  // Only a four-byte REG_DWORD counts; a value of another type or size gives the default.
  if (result != Win32::ERROR_SUCCESS || type != Win32::REG_DWORD || size != sizeof(value))
    return static_cast<uint32_t>(defaultValue);
  return value;
}

// Creates the section's key when it is missing, unlike the read. Negative values are stored by
// their bits and survive the round trip through GetProfileInt.
bool CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  if (m_registryKey.empty() || m_profileName.empty()) return false;
  Win32::HKEY key = nullptr;
  if (Win32::RegCreateKeyExA(
          Win32::HKeyCurrentUser(), SectionPath(m_registryKey, m_profileName, section).c_str(),
          Win32::KEY_SET_VALUE | Win32::KEY_CREATE_SUB_KEY, &key) != Win32::ERROR_SUCCESS ||
      !key)
    return false;
  const uint32_t data = static_cast<uint32_t>(value);
  const int32_t result = Win32::RegSetValueExA(key, entry, Win32::REG_DWORD, &data, sizeof(data));
  Win32::RegCloseKey(key);
  return result == Win32::ERROR_SUCCESS;
}

int AfxWinMain() {
  CWinApp* app = CWinApp::Current();
  // The application object must exist before this runs, for example as a global; without one the
  // status is 1.
  if (!app) return 1;
  // The application ends when start-up returns; its status is the program's.
  app->InitInstance();
  return app->ExitInstance();
}
