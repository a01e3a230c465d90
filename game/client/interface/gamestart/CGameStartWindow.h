// The starting team before a campaign begins: up to six portraits of the free mercenaries, their count
// and the button that starts the campaign once there is at least one.
#pragma once

#include <string>
#include <vector>

#include "game/client/interface/options/COptionsSubWindow.h"
#include "game/logic/CNetwork.h"

class CDspTexture;

namespace Client::Interface {

class CGameStartWindow : public COptionsSubWindow {
 public:
  static constexpr int kPortraits = 6;
  static constexpr int kLayer = 1;
  static constexpr int32_t kCommandConsumed = 3238;
  enum { kStartButton, kNumberOfMercs };

  struct SMember {
    std::string name;
    CDspTexture* mugshot = nullptr;
    CUIRect source{0, 0, 1, 1};
  };

  CGameStartWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game, int32_t templateId);
  // The template for the selected content: 183 for package 5, 184 for package 6, 175 for others; without
  // a package 185 in the second campaign and 175 otherwise.
  static int32_t GetTemplateFor(const Logic::BK::SContentPair* content, bool ao);

  // Keeps the portrait buttons by their parameter (0 to 5); others are left as plain buttons.
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;

  // The free mercenaries of the player in their order on the world map.
  std::vector<SMember> CollectTeam() const;
  // The first six members fill the portraits, the rest hide; the count text and the start button follow.
  void ShowTeam(const std::vector<SMember>& team);
  int32_t GetTemplate() const { return m_template; }
  CUIWindowButtonElement* GetPortrait(int i) const {
    return i >= 0 && i < kPortraits ? m_portraits[i] : nullptr;
  }

 private:
  CUIWindowButtonElement* m_portraits[kPortraits] = {};
  int32_t m_template;
};

}  // namespace Client::Interface
