// The settings dialog: the adapters that offer shader model 3.0, the display modes from 1024 x 768, window
// mode, vertical sync, anisotropic filtering, multisampling and the maximum refresh rate.
#pragma once

#include <vector>

#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/ui/CUIText.h"
#include "platform/mfc/Mfc.h"

class CWinSetupDlg : public CDialog {
 public:
  enum { IDD = 102 };

  struct CSettings {
    int32_t displayFormat = 1;
    bool fullscreen = true;
    int32_t width = 0;
    int32_t height = 0;
    int32_t multisampling = 1;
    int32_t anisotropy = 2;
    int32_t refreshRate = 100;
    bool verticalSync = true;
    int32_t adapter = 0;
  };

  explicit CWinSetupDlg(CUIText* texts);

  const CSettings& Settings() const { return m_settings; }
  const std::vector<CDspMainDX9::DisplayMode>& Modes() const { return m_modes; }
  // False when "Start game" could not store every value.
  bool Stored() const { return m_stored; }

  bool IsAdapterSupported(int adapter);
  void FillResolutions();
  void FillOptions();
  void OnAdapterChanged();
  void ReadControls();
  void OnPaint();
  HICON OnQueryDragIcon() { return m_icon; }

  // The refresh field's number: the leading digits of its first 15 characters, held at the int32 limit.
  static int32_t ParseRefreshRate(const std::u16string& text);

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const std::u16string& Text(uint32_t id) const;

  HICON m_icon = nullptr;
  CUIText* m_texts;
  CComboBox m_adapterList;
  CComboBox m_resolutionList;
  CComboBox m_multisamplingList;
  CComboBox m_anisotropyList;
  CButton m_fullscreenBox;
  CEdit m_refreshField;
  CSettings m_settings;
  std::vector<CDspMainDX9::DisplayMode> m_modes;
  bool m_initialising = true;
  CButton m_verticalSyncBox;
  bool m_stored = true;
};
