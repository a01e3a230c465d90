// The list of installed level packages: every level group of every package, two to a scroll position;
// starting the selected one selects its content set in the rules.
#pragma once

#include <vector>

#include "game/client/interface/options/COptionsDLCItemWindow.h"
#include "game/client/interface/options/COptionsListPage.h"
#include "game/logic/CNetwork.h"

namespace Client::Interface {

// A level group the list offers: its content pair and the template of its item.
struct SLevelPackageItem {
  Logic::BK::SContentPair pair;
  int32_t templateId = 0;
};
// Packages whose "Description" is "Level package", and of each its groups of "Type" "Level" with a "UI"
// template number other than 0, in order.
std::vector<SLevelPackageItem> CollectLevelPackages(
    const std::vector<Network::Content::SDescriptor>& packages);

class COptionsDLCWindow : public COptionsListPage {
 public:
  static constexpr int32_t kTemplate = 179;
  static constexpr int32_t kCommandItem = 3240, kCommandStart = 3241;
  static constexpr int16_t kItemHeight = 240, kItemPitch = 248, kItemInset = 8;
  enum { kListFrame, kButtonStart };

  COptionsDLCWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game);

  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  // An index outside the list selects none.
  void Select(int32_t index);
  void Refresh();
  int32_t GetSelected() const { return m_selected; }
  const std::vector<COptionsDLCItemWindow*>& GetItems() const { return m_items; }
  const std::vector<Logic::BK::SContentPair>& GetPairs() const { return m_pairs; }

 private:
  int32_t PageCount() const { return int32_t((m_items.size() + 1) / 2); }

  std::vector<COptionsDLCItemWindow*> m_items;
  std::vector<Logic::BK::SContentPair> m_pairs;
  int32_t m_selected = -1;
};

}  // namespace Client::Interface
