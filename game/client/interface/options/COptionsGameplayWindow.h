// The gameplay page: a toggle for each of the eleven automatic pauses and one for the kill camera, each
// stored as soon as it is switched.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsGameplayWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 94;
  static constexpr int32_t kCommandPause = 3217, kCommandKillCam = 3225;
  static constexpr int kPauses = 11;

  COptionsGameplayWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);
  // Keeps a button of the pause command as the toggle of the pause its parameter names (0 to 10).
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  CUIWindowButtonElement* GetToggle(int i) const { return i >= 0 && i < kPauses ? m_toggles[i] : nullptr; }

 private:
  CUIWindowButtonElement* m_toggles[kPauses] = {};
};

}  // namespace Client::Interface
