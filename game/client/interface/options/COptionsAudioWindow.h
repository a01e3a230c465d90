// The audio page: four division sliders for the sound, music, speech and interface volumes, applied to
// the mixer as soon as one is clicked.
#pragma once

#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsAudioWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 140;
  static constexpr int32_t kCommandVolume = 3224;
  static constexpr int32_t kDivisions = 21;
  static constexpr int kSliders = 4;

  COptionsAudioWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);

  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  // Slider i: sound, music, speech, interface; null when the template has none.
  CDynamicDivisionButton* GetSlider(int i) const { return i >= 0 && i < kSliders ? m_sliders[i] : nullptr; }
  // The setting a slider stands for.
  static int SettingOfSlider(int i);

 private:
  CDynamicDivisionButton* m_sliders[kSliders] = {};
};

}  // namespace Client::Interface
