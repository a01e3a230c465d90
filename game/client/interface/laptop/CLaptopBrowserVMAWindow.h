// The mercenary agency's list page: every hireable mercenary as a portrait card, thirty at a time in rows
// of six, sorted by price or by an attribute or skill.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"

namespace Logic::BK {
struct CCharacterDefinition;
}

namespace Client::Interface {

// One card: name, portrait and, for a mercenary not to be had, why.
class CLaptopVMAMercItemWindow : public CLaptopPage {
 public:
  enum { kName, kStatus, kStatusBackground, kPortrait };
  static constexpr int32_t kUnavailableText = 1017, kHiredText = 1018;

  CLaptopVMAMercItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index);
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void SetMercenary(const std::string& name, bool available, bool hired);

  const std::string& GetName() const { return m_name; }
  int32_t GetIndex() const { return m_index; }

 private:
  std::string m_name;
  int32_t m_index;
};

class CLaptopBrowserVMAWindow : public CLaptopBrowserURLWindow {
 public:
  static constexpr int kCards = 30, kColumns = 6, kCriteria = 11;
  static constexpr int32_t kCommandDetails = 2011, kCommandSortFirst = 2015, kCommandReset = 2026;

  struct SEntry {
    std::string name;
    const Logic::BK::CCharacterDefinition* definition = nullptr;
    int32_t cost = 0;
    int32_t sortValue = 0;
  };

  CLaptopBrowserVMAWindow(CDesktop* desktop, const CUIRect& rect);

  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  // The entry after (forward) or before the named one in the current order, round at both ends; empty
  // for a name not listed.
  std::string GetNeighbour(const std::string& name, bool forward) const;
  void Sort(int criterion);

  const std::vector<SEntry>& GetEntries() const { return m_entries; }
  CLaptopVMAMercItemWindow* GetCard(int i) const { return i >= 0 && i < kCards ? m_cards[i] : nullptr; }
  CLaptopScroller& GetScroller() { return m_scroller; }

 private:
  void BuildEntries();
  void SetUpScroller();
  void RefreshCards();

  CLaptopScroller m_scroller;
  std::vector<SEntry> m_entries;
  CLaptopVMAMercItemWindow* m_cards[kCards] = {};
};

}  // namespace Client::Interface
