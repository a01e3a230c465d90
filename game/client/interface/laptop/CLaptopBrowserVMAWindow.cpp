/*
 * Fills the agency's list page from the character configuration and shows a slice of it on a fixed
 * set of cards. The first show collects the entries, sizes the scroller and sorts by price.
 * Sorting, scrolling and later shows end in RefreshCards, which turns the scroller's position into
 * a range of m_entries and reads the state of those mercenaries from the world again. A portrait
 * carries its card's index as parameter, so the details command can find the card, take its name
 * and hand it to the base class through m_pageName. GetNeighbour walks the same sorted entries.
 */
#include "game/client/interface/laptop/CLaptopBrowserVMAWindow.h"

#include <algorithm>

#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {
// The order must match the enum of CLaptopVMAMercItemWindow, whose values index m_table.
const char* const kCardNames[] = {"MITEM_Name", "MITEM_Status", "MITEM_Status_Background", "MITEM_Portrait"};
// A name's position is its criterion: 0 is the price and k stands for effective value k - 1, so
// strength at 3 reads value 2. The sort commands count from kCommandSortFirst in the same order.
const char* const kSortNames[] = {
    "VMA_Button_SortPrice",    "VMA_Button_SortAgility",      "VMA_Button_SortDexterity",
    "VMA_Button_SortStrength", "VMA_Button_SortIntelligence", "VMA_Button_SortPerception",
    "VMA_Button_SortMedical",  "VMA_Button_SortExplosives",   "VMA_Button_SortMarksmanship",
    "VMA_Button_SortStealth",  "VMA_Button_SortMechanical"};
constexpr int32_t kListTemplate = 22, kCardTemplate = 23;
constexpr int kCardLayer = 63;
// The portrait is drawn over the whole button.
constexpr uint8_t kPortraitFlag = kUIElementStretchImage;
}  // namespace

CLaptopVMAMercItemWindow::CLaptopVMAMercItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t index)
    : CLaptopPage(desktop, rect, kPageFlags, kCardNames, 4), m_index(index) {
  // m_index is set in the initialiser list, before this call, because OnButtonConfigured copies it
  // into the portrait button.
  Build(kCardTemplate, kCardLayer);
}

void CLaptopVMAMercItemWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  CLaptopPage::OnButtonConfigured(name, button);
  if (name != "MITEM_Portrait") return;
  button->m_parameter = m_index;
  button->m_elementFlags |= kPortraitFlag;
}

void CLaptopVMAMercItemWindow::SetMercenary(const std::string& name, bool available, bool hired) {
  m_name = name;
  m_table.SetTextNarrow(kName, name);
  CUIRect source{0, 0, 1, 1};
  if (m_gameDesktop != nullptr)
    if (CDspTexture* mugshot = m_gameDesktop->GetCharacterMugshot(name, source))
      m_table.SetImage(kPortrait, mugshot, source);
  m_table.Show(kStatus, false);
  m_table.Show(kStatusBackground, false);
  // Being unavailable outranks being hired: with available false the text is 1017 whatever hired
  // says. The status was hidden just above because a card is reused for other mercenaries.
  if (!available || hired) {
    m_table.SetText(kStatus, Text(kTextMain, available ? kHiredText : kUnavailableText));
    m_table.Show(kStatus, true);
    m_table.Show(kStatusBackground, true);
  }
}

CLaptopBrowserVMAWindow::CLaptopBrowserVMAWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopBrowserURLWindow(desktop, rect, 0, kSortNames, kCriteria), m_scroller(this) {
  Build(kListTemplate, kHostLayer);
  for (int i = 0; i < kCards; ++i) {
    const int c = i % kColumns, r = i / kColumns;
    // Cards fill row by row. Card 8 has c = 2 and r = 1 and gets the rectangle (66, -122, 150,
    // -26): 84 wide with a gap of 4 to the next column, 96 high with none between rows.
    m_cards[i] = new CLaptopVMAMercItemWindow(
        desktop, AtCentre(-110 + 88 * c, -218 + 96 * r, -26 + 88 * c, -122 + 96 * r), i);
    AddChild(m_cards[i]);
    m_cards[i]->Show(false);
  }
}

CUIWindowElement* CLaptopBrowserVMAWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                             CUIStyle* style, int32_t command) {
  // The scroller gets the first chance at each button; a null result means the name is not one of
  // its own and the base class creates it.
  if (CUIWindowElement* selector = m_scroller.CreateSelector(name, rect, style, command)) return selector;
  return CLaptopBrowserURLWindow::CreateImageButton(name, rect, style, command);
}

void CLaptopBrowserVMAWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  CLaptopBrowserURLWindow::OnElementCreated(name, element);
  m_scroller.Bind(name, element);
}

void CLaptopBrowserVMAWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  CLaptopBrowserURLWindow::OnButtonConfigured(name, button);
  m_scroller.BindButton(name, button);
}

void CLaptopBrowserVMAWindow::OnShow(bool shown) {
  CLaptopBrowserURLWindow::OnShow(shown);
  if (!shown) return;
  // Built once; later shows keep the order and place (the browser resets them by command) but read who is
  // hired anew: back from the hiring talk the cards would tell the old state.
  if (!m_entries.empty()) {
    RefreshCards();
    return;
  }
  BuildEntries();
  SetUpScroller();
  Sort(0);
}

void CLaptopBrowserVMAWindow::BuildEntries() {
  m_entries.clear();
  Logic::BK::CWorld* world = World();
  if (world == nullptr) return;
  for (const auto& [name, definition] : world->GetConfig().GetCharacters()) {
    // Only who asks a fee is for hire.
    if (definition->values[Logic::BK::CHARVAL_HIRING_FEE] <= 0) continue;
    SEntry entry;
    // The configuration key stands in for an empty name. This name is later used to look up the
    // character, the mugshot and the player's troops.
    entry.name = definition->name.empty() ? name : definition->name;
    // A plain pointer into the configuration, which keeps ownership, so the entry must not outlive
    // it.
    entry.definition = definition.get();
    entry.cost = definition->values[Logic::BK::CHARVAL_TOTAL_FEE];
    entry.sortValue = entry.cost;
    m_entries.push_back(entry);
  }
}

void CLaptopBrowserVMAWindow::SetUpScroller() {
  // Counts the scroll positions, one per row beyond the first thirty cards plus the top one. With
  // 45 entries 15 are beyond, (15 + 5) / 6 + 1 = 4 positions, and the last starts at entry 18. Up
  // to 30 entries give one position.
  const int64_t beyond = std::max<int64_t>(int64_t(m_entries.size()) - kCards, 0);
  m_scroller.SetCount(int32_t((beyond + kColumns - 1) / kColumns + 1));
  m_scroller.OnCommand(CScrollList::kCommandSelect, 0);
}

bool CLaptopBrowserVMAWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (m_scroller.OnCommand(command, parameter)) {
    RefreshCards();
    return true;
  }
  if (command == kCommandDetails) {
    const CLaptopVMAMercItemWindow* card = GetCard(parameter);
    // A hidden card keeps the name it last showed, so visibility has to be tested as well as the
    // name.
    if (card == nullptr || !card->IsVisible() || card->GetName().empty()) return true;
    m_pageName = card->GetName();
    return CLaptopBrowserURLWindow::OnCommand(false, 2000, 24);
  }
  // Covers 2015 to 2025; kCommandReset at 2026 follows directly, so another criterion would need
  // the reset command moved.
  if (command >= kCommandSortFirst && command < kCommandSortFirst + kCriteria) {
    Sort(command - kCommandSortFirst);
    return true;
  }
  if (command == kCommandReset) {
    SetUpScroller();
    Sort(0);
    return true;
  }
  return CLaptopBrowserURLWindow::OnCommand(secondary, command, parameter);
}

void CLaptopBrowserVMAWindow::Sort(int criterion) {
  Logic::BK::CWorld* world = World();
  for (SEntry& entry : m_entries) {
    // Starts from the cost, which stays the sort value for criterion 0 and for a name without a
    // character in the world. Otherwise values of 80 and 60 become -80 and -60, and ascending
    // order puts the 80 first.
    entry.sortValue = entry.cost;
    const Logic::BK::CWorldCharacter* character =
        world != nullptr ? world->FindCharacter(entry.name) : nullptr;
    // The strongest first: the value counts down.
    if (criterion > 0 && character != nullptr) entry.sortValue = -character->GetEffectiveValue(criterion - 1);
  }
  // Equal values cheaper first, and equal in both by name, so that every run lists alike.
  std::sort(m_entries.begin(), m_entries.end(), [](const SEntry& a, const SEntry& b) {
    if (a.sortValue != b.sortValue) return a.sortValue < b.sortValue;
    if (a.cost != b.cost) return a.cost < b.cost;
    return a.name < b.name;
  });
  for (int k = 0; k < kCriteria; ++k) m_table.SetSelected(uint32_t(k), k == criterion);
  RefreshCards();
}

void CLaptopBrowserVMAWindow::RefreshCards() {
  for (CLaptopVMAMercItemWindow* card : m_cards) card->Show(false);
  Logic::BK::CWorld* world = World();
  // The position counts rows, not cards: position 2 starts at entry 12. A negative position is
  // taken as 0 before the conversion to an unsigned type.
  const size_t first = size_t(std::max(m_scroller.GetPosition(), 0)) * kColumns;
  for (size_t i = first, card = 0; i < m_entries.size() && card < size_t(kCards); ++i, ++card) {
    const std::string& name = m_entries[i].name;
    const Logic::BK::CWorldCharacter* character = world != nullptr ? world->FindCharacter(name) : nullptr;
    const bool available = character != nullptr && (character->flags & Logic::BK::CHARFLAG_DEAD) == 0;
    const bool hired = world != nullptr && world->GetTroops().HasPlayerObject(name);
    m_cards[card]->Show(true);
    m_cards[card]->SetMercenary(name, available, hired);
  }
}

std::string CLaptopBrowserVMAWindow::GetNeighbour(const std::string& name, bool forward) const {
  const auto it =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const SEntry& e) { return e.name == name; });
  if (it == m_entries.end()) return {};
  const size_t n = m_entries.size(), at = size_t(it - m_entries.begin());
  // Going back adds n - 1 instead of subtracting 1, since at is unsigned and 0 - 1 would wrap.
  // With five entries, back from 0 gives (0 + 4) % 5 = 4. A lone entry is its own neighbour.
  return m_entries[forward ? (at + 1) % n : (at + n - 1) % n].name;
}

}  // namespace Client::Interface
