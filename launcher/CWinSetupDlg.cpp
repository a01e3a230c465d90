/*
 * Shows the launcher's settings and stores them when the user confirms. OnInitDialog loads the
 * profile into m_settings and fills the controls from it; OnOK goes the other way, through
 * ReadControls, to the profile. List entries carry their value as item data, so code reads that
 * and not the entry's position or wording. For resolutions the value is an index into m_modes, so
 * the list and that vector must be rebuilt together.
 */
#include "launcher/CWinSetupDlg.h"

#include <climits>
#include <cstdio>

#include "launcher/CWinSetupApp.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinWindow.h"

namespace {

// Entry texts are formatted into buffers of this many wide characters, the terminator included.
constexpr size_t kEntryBuffer = 500;

std::u16string Ascii(const char* text) {
  std::u16string out;
  // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9, where a
  // signed char would give 0xFFE9.
  for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

std::u16string Bounded(std::u16string text) {
  // Leaves at most 499 characters, so one of the 500 remains for the terminator.
  if (text.size() > kEntryBuffer - 1) text.resize(kEntryBuffer - 1);
  return text;
}

// Replaces the first "%s" of format with argument (the multisampling entries).
std::u16string FormatWith(const std::u16string& format, const std::u16string& argument) {
  const size_t at = format.find(u"%s");
  if (at == std::u16string::npos) return Bounded(format);
  // Skips the two characters of the marker: "4x4 %s" with "AA" gives "4x4 AA".
  return Bounded(format.substr(0, at) + argument + format.substr(at + 2));
}

}  // namespace

CWinSetupDlg::CWinSetupDlg(CUIText* texts) : CDialog(IDD, nullptr), m_texts(texts) {
  m_icon = LoadIconW(1);
  OnCommandMessage(BN_CLICKED, IDOK, [this] { OnOK(); });
  OnCommandMessage(CBN_SELCHANGE, 1004, [this] { OnAdapterChanged(); });
  OnWindowMessage(WM_PAINT, [this] {
    OnPaint();
    return intptr_t(0);
  });
  OnWindowMessage(WM_QUERYDRAGICON, [this] { return reinterpret_cast<intptr_t>(OnQueryDragIcon()); });
}

const std::u16string& CWinSetupDlg::Text(uint32_t id) const {
  // Static, because the function returns a reference that must stay valid after the call when
  // there is no text table.
  static const std::u16string kNone;
  return m_texts ? m_texts->GetText(id) : kNone;
}

void CWinSetupDlg::DoDataExchange(CDataExchange* exchange) {
  DDX_Control(exchange, 1001, m_resolutionList);
  DDX_Control(exchange, 1002, m_multisamplingList);
  DDX_Control(exchange, 1003, m_anisotropyList);
  DDX_Control(exchange, 1000, m_fullscreenBox);
  DDX_Control(exchange, 1004, m_adapterList);
  DDX_Control(exchange, 1005, m_verticalSyncBox);
  DDX_Control(exchange, 1012, m_refreshField);
}

bool CWinSetupDlg::OnInitDialog() {
  // While this is set OnAdapterChanged returns at once, so a selection notice cannot refill the
  // resolutions before the settings are ready.
  m_initialising = true;
  // The base call runs DoDataExchange, which ties the members to their controls. They cannot be
  // used before it.
  CDialog::OnInitDialog();
  SetIcon(m_icon, true);
  SetIcon(m_icon, false);

  const int screenWidth = Win32::GetSystemMetrics(Win32::SM_CXSCREEN);
  const int screenHeight = Win32::GetSystemMetrics(Win32::SM_CYSCREEN);
  CWinSetupApp* app = CWinSetupApp::Instance();
  // Without an application object each setting takes its fallback.
  auto read = [app](const char* name, int32_t fallback) {
    return app ? app->GetProfileSetting(name, fallback) : fallback;
  };
  m_settings.adapter = read("adapter", 0);
  m_settings.width = read("resolution_w", screenWidth);
  m_settings.height = read("resolution_h", screenHeight);
  // Only a stored 1 counts as on; 0 or any other number means windowed. Vertical sync follows the
  // same rule.
  m_settings.fullscreen = read("fullscreen", 1) == 1;
  m_settings.verticalSync = read("vsynch", 1) == 1;
  m_settings.anisotropy = read("anisotropy", 2);
  m_settings.multisampling = read("multisampling", 1);
  m_settings.refreshRate = read("refreshrate", 100);
  // Fixed here, not read from the profile. It has to be set before the adapter loop, since
  // IsAdapterSupported tests formats against it.
  m_settings.displayFormat = 1;

  m_fullscreenBox.SetCheck(m_settings.fullscreen ? BST_CHECKED : BST_UNCHECKED);
  m_verticalSyncBox.SetCheck(m_settings.verticalSync ? BST_CHECKED : BST_UNCHECKED);
  char number[16];
  std::snprintf(number, sizeof(number), "%d", m_settings.refreshRate);
  m_refreshField.SetWindowText(Ascii(number));

  m_adapterList.ResetContent();
  int select = CB_ERR;
  CDspMain* display = CDspMain::Get();
  const int adapters = display ? display->GetAdapterCount() : 0;
  for (int i = 0; i < adapters; ++i) {
    if (!IsAdapterSupported(i)) continue;
    std::string name;
    display->GetAdapterName(name, static_cast<unsigned>(i));
    std::u16string wide;
    for (char c : name) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    const int entry = m_adapterList.AddString(Bounded(wide));
    // Skipped adapters make positions and adapter numbers differ: if adapter 0 is unsupported,
    // adapter 1 can be the first entry, yet its item data is still 1.
    m_adapterList.SetItemData(entry, i);
    // The first supported adapter is the choice until the stored one turns up. With 0 and 2
    // supported and 2 stored, the choice moves from 0 to 2.
    if (select == CB_ERR || i == m_settings.adapter) select = entry;
  }
  m_adapterList.SetCurSel(select);
  // No adapter qualified, so there is nothing to configure: the user is told and the window is
  // closed.
  if (select == CB_ERR) {
    MessageBox(Text(kTextNoShaderModel3), Text(kTextErrorCaption), Win32::MB_ICONWARNING);
    DestroyWindow();
    return false;
  }
  // The selected adapter may not be the stored one, and FillResolutions takes its modes from
  // m_settings.adapter, so this is updated first.
  m_settings.adapter = static_cast<int32_t>(m_adapterList.GetItemData(select));
  FillResolutions();
  FillOptions();
  m_initialising = false;
  return true;
}

bool CWinSetupDlg::IsAdapterSupported(int adapter) {
  CDspMainDX9* display = CDspMainDX9::Current();
  IDirect3D9* d3d = display ? display->GetDirect3D() : nullptr;
  if (!d3d || adapter < 0) return false;
  // A failing query does not qualify the adapter.
  D3DCAPS9 caps;
  if (FAILED(d3d->GetDeviceCaps(static_cast<UINT>(adapter), D3DDEVTYPE_HAL, &caps))) return false;
  // The low word holds the version as major and minor bytes. 0xFFFE0300 masks to 0x0300 and
  // passes, while 0xFFFE0200 masks to 0x0200 and fails.
  if ((caps.VertexShaderVersion & 0xFFFF) < 0x0300 || (caps.PixelShaderVersion & 0xFFFF) < 0x0300)
    return false;
  const D3DFORMAT adapterFormat = CDspMainDX9::ToD3DFormat(m_settings.displayFormat);
  // Both formats must work as render target textures; one refusal rules the adapter out.
  for (D3DFORMAT target : {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}) {
    if (FAILED(d3d->CheckDeviceFormat(static_cast<UINT>(adapter), D3DDEVTYPE_HAL, adapterFormat,
                                      D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, target)))
      return false;
  }
  return true;
}

void CWinSetupDlg::FillResolutions() {
  CDspMainDX9* display = CDspMainDX9::Current();
  const CDspMainDX9::Adapter* info = display ? display->GetAdapterInfo(m_settings.adapter) : nullptr;
  m_modes.clear();
  m_resolutionList.ResetContent();
  CDspMainDX9::CollectDisplayModes(1, info, true, m_modes);
  int select = CB_ERR;
  for (size_t k = 0; k < m_modes.size(); ++k) {
    const CDspMainDX9::DisplayMode& mode = m_modes[k];
    // Both minimums apply, so 1280 x 720 is left out for its height. Skipped modes stay in
    // m_modes, which is why the entry stores k: if mode 0 is 800 x 600 and mode 1 is 1024 x 768,
    // the first entry added holds 1.
    if (mode.width < 1024 || mode.height < 768) continue;
    char text[32];
    std::snprintf(text, sizeof(text), "%d x %d", static_cast<int>(mode.width), static_cast<int>(mode.height));
    const int entry = m_resolutionList.AddString(Ascii(text));
    m_resolutionList.SetItemData(entry, static_cast<intptr_t>(k));
    // Falls back to the first listed mode when none has the size in m_settings.
    if (select == CB_ERR || (static_cast<int64_t>(mode.width) == m_settings.width &&
                             static_cast<int64_t>(mode.height) == m_settings.height))
      select = entry;
  }
  m_resolutionList.SetCurSel(select);
}

void CWinSetupDlg::FillOptions() {
  // Each pair is a control id and the id of its text. Controls 1 and 2 are the standard OK and
  // Cancel buttons.
  static const int kTextOfControl[][2] = {{1006, 0}, {1007, 1}, {1008, 2}, {1009, 3}, {1000, 4},
                                          {1005, 5}, {1, 6},    {2, 7},    {1010, 18}};
  for (const auto& pair : kTextOfControl) {
    if (CWnd* control = GetDlgItem(pair[0])) control->SetWindowText(Text(static_cast<uint32_t>(pair[1])));
  }

  m_anisotropyList.ResetContent();
  int select = 0;
  for (int j = 0; j < 5; ++j) {
    // Gives 1, 2, 4, 8 and 16. The value itself is stored, not j, so the profile's 4 selects the
    // third entry added; a value outside the series, such as 3, leaves entry 0 selected.
    const int value = 1 << j;
    char head[16];
    std::snprintf(head, sizeof(head), "x %d ", value);
    std::u16string text = Ascii(head);
    if (value == 1) text += Text(10);
    if (value == 4) text += Text(12);
    if (value == 16) text += Text(11);
    const int entry = m_anisotropyList.AddString(Bounded(text));
    m_anisotropyList.SetItemData(entry, value);
    if (value == m_settings.anisotropy) select = entry;
  }
  m_anisotropyList.SetCurSel(select);

  m_multisamplingList.ResetContent();
  // The first format comes from the text table and may hold a "%s" or not, as FormatWith accepts
  // both.
  const std::u16string formats[3] = {Text(9), u"2x2 %s", u"4x4 %s"};
  select = 0;
  for (int i = 0; i < 3; ++i) {
    const int entry = m_multisamplingList.AddString(FormatWith(formats[i], Text(13)));
    // The stored setting is the index, not a sample count: 1 stands for 2x2 and 2 for 4x4.
    m_multisamplingList.SetItemData(entry, i);
    if (i == m_settings.multisampling) select = entry;
  }
  m_multisamplingList.SetCurSel(select);
}

void CWinSetupDlg::OnAdapterChanged() {
  if (m_initialising) return;
  const int selected = m_adapterList.GetCurSel();
  if (selected == CB_ERR) return;
  m_settings.adapter = static_cast<int32_t>(m_adapterList.GetItemData(selected));
  // The rebuilt list looks for the size in m_settings. That size changes in ReadControls, not when
  // the user picks an entry, so a pick made for the previous adapter is not carried over.
  FillResolutions();
}

int32_t CWinSetupDlg::ParseRefreshRate(const std::u16string& text) {
  int64_t value = 0;
  for (size_t i = 0; i < text.size() && i < 15; ++i) {
    const char16_t c = text[i];
    // Stops at the first character that is not a digit: "144 Hz" gives 144, and an empty field or
    // "abc" gives 0.
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    // Checked after every digit, so the 64-bit value cannot overflow. Ten nines exceed the limit
    // at the tenth digit and return 2147483647.
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

void CWinSetupDlg::ReadControls() {
  int selected = m_adapterList.GetCurSel();
  if (selected != CB_ERR) m_settings.adapter = static_cast<int32_t>(m_adapterList.GetItemData(selected));
  m_settings.fullscreen = m_fullscreenBox.GetCheck() == BST_CHECKED;
  m_settings.verticalSync = m_verticalSyncBox.GetCheck() == BST_CHECKED;
  // With no listed mode (another adapter, or none from 1024 x 768) the size read at start stays.
  selected = m_resolutionList.GetCurSel();
  if (selected != CB_ERR) {
    const intptr_t k = m_resolutionList.GetItemData(selected);
    if (k >= 0 && static_cast<size_t>(k) < m_modes.size()) {
      m_settings.width = static_cast<int32_t>(m_modes[static_cast<size_t>(k)].width);
      m_settings.height = static_cast<int32_t>(m_modes[static_cast<size_t>(k)].height);
    }
  }
  selected = m_multisamplingList.GetCurSel();
  if (selected != CB_ERR)
    m_settings.multisampling = static_cast<int32_t>(m_multisamplingList.GetItemData(selected));
  selected = m_anisotropyList.GetCurSel();
  if (selected != CB_ERR)
    m_settings.anisotropy = static_cast<int32_t>(m_anisotropyList.GetItemData(selected));
  const int32_t refresh = ParseRefreshRate(m_refreshField.GetWindowText());
  // Zero means no usable number was typed, and the rate loaded at start is kept.
  if (refresh > 0) m_settings.refreshRate = refresh;
}

void CWinSetupDlg::OnOK() {
  // Must run first, since the lines below write m_settings and not the controls.
  ReadControls();
  CWinSetupApp* app = CWinSetupApp::Instance();
  bool stored = app != nullptr;
  if (app) {
    // Every value is tried, so one that fails does not lose the others.
    stored &= app->SetProfileSetting("adapter", m_settings.adapter);
    stored &= app->SetProfileSetting("resolution_w", m_settings.width);
    stored &= app->SetProfileSetting("resolution_h", m_settings.height);
    // Written as 1 or 0 to match the comparison with 1 in OnInitDialog.
    stored &= app->SetProfileSetting("fullscreen", m_settings.fullscreen ? 1 : 0);
    stored &= app->SetProfileSetting("vsynch", m_settings.verticalSync ? 1 : 0);
    stored &= app->SetProfileSetting("anisotropy", m_settings.anisotropy);
    stored &= app->SetProfileSetting("multisampling", m_settings.multisampling);
    stored &= app->SetProfileSetting("refreshrate", m_settings.refreshRate);
  }
  // Set before the base call ends the dialog, because InitInstance asks Stored() once DoModal has
  // returned.
  m_stored = stored;
  CDialog::OnOK();
}

void CWinSetupDlg::OnPaint() {
  if (!IsIconic()) {
    LogPaint({PaintRecord::kDialog, 0, 0, nullptr});
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<intptr_t>(dc.GetSafeHdc()), 0);
  const int cxIcon = Win32::GetSystemMetrics(Win32::SM_CXICON);
  const int cyIcon = Win32::GetSystemMetrics(Win32::SM_CYICON);
  int width = 0, height = 0;
  GetClientRect(&width, &height);
  // Centres the icon, rounding an odd remainder up: a client width of 37 and an icon of 32 give
  // (37 - 32 + 1) / 2 = 3.
  dc.DrawIcon((width - cxIcon + 1) / 2, (height - cyIcon + 1) / 2, m_icon);
}
