/*
 * Filters the package descriptors down to the level groups with a usable template, builds an item
 * window for each that the library can supply, and starts the selected one. m_items and m_pairs
 * run in parallel: the same index finds the window and the content it stands for. Selection and
 * scroll position are independent, and Refresh turns both into what is visible and highlighted. A
 * start is first checked for missing files, then the content is selected in the rules, and only
 * then does the command go on to the base page.
 */
#include "game/client/interface/options/COptionsDLCWindow.h"

#include "code_shared/base/CBaseStringParser.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
const char* const kPackageListNames[] = {"DLC_ListFrame", "DLC_ButtonStart"};

// The refusal names files and packages: ASCII, or kept byte for byte.
std::u16string WidenRefusal(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool HasValue(const std::map<std::string, std::string>& data, const char* key, const char* value) {
  const auto it = data.find(key);
  return it != data.end() && it->second == value;
}
}  // namespace

std::vector<SLevelPackageItem> CollectLevelPackages(
    const std::vector<Network::Content::SDescriptor>& packages) {
  std::vector<SLevelPackageItem> items;
  for (const Network::Content::SDescriptor& package : packages) {
    if (!HasValue(package.data, "Description", "Level package")) continue;
    for (size_t g = 0; g < package.groups.size(); ++g) {
      const Network::Content::SDescriptor::SGroup& group = package.groups[g];
      if (!HasValue(group.data, "Type", "Level")) continue;
      const auto ui = group.data.find("UI");
      if (ui == group.data.end()) continue;
      CBaseStringParser parser(ui->second, true);
      int32_t templateId = 0;
      // No number, 0 or a negative one: the group has no item.
      if (!parser.ReadInt(templateId) || templateId <= 0) continue;
      // g is the group's place among all groups of the package, not among the accepted ones: if
      // only the second group of package 7 is a level, the pair is {7, 1}.
      items.push_back({{package.contentId, int32_t(g)}, templateId});
    }
  }
  return items;
}

COptionsDLCWindow::COptionsDLCWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsListPage(desktop, rect, kPackageListNames, 2, game) {
  Build(kTemplate);
  const CUIRect frame = m_table.GetRect(kListFrame);
  const std::vector<SLevelPackageItem> packages = CollectLevelPackages(
      game.listPackages ? game.listPackages() : std::vector<Network::Content::SDescriptor>());
  for (const SLevelPackageItem& package : packages) {
    // Taken from the items kept so far, so a skipped template leaves no gap and the index stays
    // valid for both m_items and m_pairs.
    const int32_t index = int32_t(m_items.size());
    // Two items share a scroll position, one above the other: index 3 has 3 % 2 = 1 and starts 8 +
    // 248 = 256 below the frame's top.
    const int16_t top = int16_t(frame.top + kItemInset + (index % 2) * kItemPitch);
    const CUIRect itemRect{int16_t(frame.left + kItemInset), top,
                           int16_t(frame.left + kItemInset + (frame.right - frame.left)),
                           int16_t(top + kItemHeight)};
    auto* item = new COptionsDLCItemWindow(desktop, itemRect, package.templateId, index);
    if (!item->IsBuilt()) {
      delete item;
      continue;
    }
    AddChild(item);
    m_items.push_back(item);
    m_pairs.push_back(package.pair);
  }
  Refresh();
}

void COptionsDLCWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown) return;
  // The scroller goes back to the first page before Select, whose Refresh reads its position.
  ResetPages(PageCount());
  Select(-1);
}

void COptionsDLCWindow::Select(int32_t index) {
  m_selected = index >= 0 && size_t(index) < m_items.size() ? index : -1;
  m_table.SetEnabled(kButtonStart, m_selected != -1);
  Refresh();
}

void COptionsDLCWindow::Refresh() {
  const int64_t position = GetScroller().GetPosition();
  for (COptionsDLCItemWindow* item : m_items) {
    const int64_t index = item->GetIndex();
    // Items 4 and 5 both give 2 and show at position 2.
    item->Show(index / 2 == position);
    item->SetSelected(index == m_selected);
  }
}

bool COptionsDLCWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (HandleScroll(command, parameter, PageCount())) {
    Refresh();
    return true;
  }
  if (command == kCommandItem) {
    // An index the list does not have leaves the selection as it is.
    if (parameter >= 0 && size_t(parameter) < m_items.size()) Select(parameter);
    return true;
  }
  if (command == kCommandStart) {
    if (m_selected == -1) return true;
    const Logic::BK::SContentPair& pair = m_pairs[size_t(m_selected)];
    // A package that lacks a file its start reads is refused here, with the content as it was.
    if (m_game.rules && m_game.network) {
      // An empty refusal lets the start go on.
      const std::string refusal =
          m_game.network->RefuseContentStart(pair, m_game.rules->GetConfig().GetStartFiles("dlc_"));
      if (!refusal.empty()) {
        m_items[size_t(m_selected)]->ShowRefusal(WidenRefusal(refusal));
        return true;
      }
    }
    // Selected before the command is passed on, so that its handler finds the new content in the
    // rules.
    if (m_game.rules) m_game.rules->SelectContent(&pair, false, false);
    return COptionsListPage::OnCommand(secondary, kCommandStart, 0);
  }
  return COptionsListPage::OnCommand(secondary, command, parameter);
}

}  // namespace Client::Interface
