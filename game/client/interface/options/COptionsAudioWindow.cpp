/*
 * Connects the volume sliders to the stored game settings. CreateImageButton turns the template's
 * buttons of the slider names into division buttons, OnShow sets them from the settings, and
 * OnCommand writes a moved slider back and applies the change. A volume is five times its division
 * in both directions.
 */
#include "game/client/interface/options/COptionsAudioWindow.h"

#include <strings.h>

#include "game/game/tactical/CSystem.h"

namespace Client::Interface {

namespace {
const char* const kAudioNames[] = {"SOITEM_Name"};
const char* const kSliderNames[COptionsAudioWindow::kSliders] = {
    "AUDIO_VolumeSFX", "AUDIO_VolumeMusic", "AUDIO_VolumeSpeech", "AUDIO_VolumeInterface"};
// Indices into the settings' values and changed arrays, in the order of kSliderNames.
constexpr int kVolumeSettings[COptionsAudioWindow::kSliders] = {5, 6, 7, 8};
}  // namespace

COptionsAudioWindow::COptionsAudioWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, kAudioNames, 1, game) {
  Build(kTemplate);
}

int COptionsAudioWindow::SettingOfSlider(int i) { return i >= 0 && i < kSliders ? kVolumeSettings[i] : -1; }

CUIWindowElement* COptionsAudioWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                         CUIStyle* style, int32_t command) {
  for (int i = 0; i < kSliders; ++i) {
    if (strcasecmp(name.c_str(), kSliderNames[i]) != 0) continue;
    auto* slider = new CDynamicDivisionButton(style, rect, command, false);
    slider->SetDivisionCount(kDivisions);
    // The first button of a name is the one the page reads and sets; a later one still becomes a
    // slider but is not kept.
    if (!m_sliders[i]) m_sliders[i] = slider;
    return slider;
  }
  return COptionsSubWindow::CreateImageButton(name, rect, style, command);
}

void COptionsAudioWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown || !m_game.settings) return;
  for (int i = 0; i < kSliders; ++i) {
    if (!m_sliders[i]) continue;
    // Division rounds down, so a stored 47 shows as division 9, and the setting stays 47 until the
    // slider is used. A value outside the divisions selects none.
    const int32_t division = m_game.settings->values[kVolumeSettings[i]] / 5;
    m_sliders[i]->SetSelected(division >= 0 && division < kDivisions ? division : -1);
  }
}

bool COptionsAudioWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command != kCommandVolume) return COptionsSubWindow::OnCommand(secondary, command, parameter);
  // The parameter names the slider; others are not this page's.
  if (parameter < 0 || parameter >= kSliders || !m_sliders[parameter] || !m_game.settings) return true;
  // A division past the last counts as the first.
  int32_t division = m_sliders[parameter]->GetSelected();
  // No division is selected, so the volume stays and the command counts as handled.
  if (division < 0) return true;
  if (division >= kDivisions) division = 0;
  const int setting = kVolumeSettings[parameter];
  const int32_t volume = division * 5;
  // Only a real difference is marked as changed: division 9 over a stored 45 writes nothing,
  // though ApplySettings is still called.
  if (m_game.settings->values[setting] != volume) {
    m_game.settings->values[setting] = volume;
    m_game.settings->changed[setting] = true;
  }
  m_game.ApplySettings();
  return true;
}

}  // namespace Client::Interface
