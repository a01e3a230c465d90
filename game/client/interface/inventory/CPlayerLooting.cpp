/*
 * Lets a soldier and a container exchange stacks by clicks and drags that work on copies until the
 * overlay closes. Show copies the container into m_working and hands the soldier to the panel,
 * which keeps its own copy of his inventory; OnClose writes both sides back together. Money is the
 * exception, as TakeKey passes it to the live finances at once. Template callbacks collect the
 * slots during construction, and the number of container slots found becomes the page size that
 * turns a slot on the page into a container key. After a command that may have moved something,
 * OnCommand recounts the pages before it refreshes the slots.
 */
#include "game/client/interface/inventory/CPlayerLooting.h"

#include <algorithm>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/client/interface/inventory/ItemOverlayRules.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

namespace {

// The order is that of the enum in the class, whose values index this table, and the constructor
// passes the length as a number: a new name has to be entered in all three places.
const char* const kLootingNames[] = {"LOOT_ContainerName", "LOOT_BackgroundFrame", "LOOT_Title",
                                     "LOOT_CloseButton", "LOOT_TotalBalance"};
constexpr int32_t kLootingTemplate = 151;
constexpr int kLootingLayer = 60;

}  // namespace

CPlayerLooting::CPlayerLooting(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game),
      CUITemplatesVisitor(desktop),
      m_elements(kLootingNames, 5),
      m_containerAccess(desktop, kTagContainer, nullptr),
      m_scroll(this) {
  m_containerAccess.m_swapAllowed = true;
  // Created before the template is instantiated, because CreateImageButton hands this pointer to
  // the container slots while the template is being built.
  m_itemInfo = new CPlayerItemInfo(desktop);
  m_panel = std::make_unique<CInventoryPanel>(desktop, game, 0, kTagPlayer, m_itemInfo, nullptr, nullptr);
  // Without templates the constructor ends before AddChild, so no window tree would take over the
  // info window. Show and Update test the pointer for null.
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) {
    delete m_itemInfo;
    m_itemInfo = nullptr;
    return;
  }
  // The callbacks of this class run inside this call and fill m_containerSlots, the panel's slots
  // and m_selector. Whatever needs those has to come after it.
  desktop->GetTemplates()->Instantiate(kLootingTemplate, *this, this, kLootingLayer);
  m_panel->AttachContainers(this, false);
  // Each place gets its drag container only now that its slot exists; they share one access, whose
  // base index decides which page they show.
  for (SContainerSlot& s : m_containerSlots)
    s.container = std::make_unique<CPlayerInventoryDragDropContainer>(desktop, &m_containerAccess, s.slot,
                                                                      this, CInventoryPanel::kNotifyCommand);
  // If the template brings no container slots the default of 12 stays, so the page size is never
  // zero.
  if (!m_containerSlots.empty()) m_slotsPerPage = int32_t(m_containerSlots.size());
  // The last child, drawn over the template, at the bottom left corner of the frame.
  AddChild(m_itemInfo);
  const CUIWindowElement* frame = m_elements.GetWindow(kBackgroundFrame);
  // Falls back to the overlay's own rectangle when the template has no background frame.
  const CUIRect at = frame ? frame->GetRect() : GetRect();
  m_itemInfo->PlaceAt(at.left, int16_t(at.bottom - CPlayerItemInfo::kHeight));
  m_itemInfo->Reset();
}

// Defined here and not in the header, because destroying the unique pointers needs the complete
// type of the drag container, which the header only declares.
CPlayerLooting::~CPlayerLooting() = default;

// Chooses the class of a button by its template name: soldier places come from the panel, the page
// selector and the container places are made here, and other names get the visitor's default
// button.
CUIWindowElement* CPlayerLooting::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                    CUIStyle* style, int32_t command) {
  if (name == "LOOT_PlayerInv") return m_panel->CreateSlot(rect, style, this);
  if (name == "SCROLL_Select") return m_selector = new CDynamicDivisionButton(style, rect, command, false);
  if (name != "LOOT_ContainerInv") return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  // The index is -1 until OnButtonConfigured reads the real one from the template's parameter.
  auto* slot = new CPlayerInventorySlot(style, this, INVENTORY_BAG, rect, -1, true);
  slot->m_command = CPlayerInventorySlot::kCommand;
  slot->m_itemInfo = m_itemInfo;
  slot->SetDesktop(COverlayWindow::m_desktop);
  // The drag container stays null until the constructor has the complete slot list, which is why
  // RefreshSlots tests it.
  m_containerSlots.push_back({slot, nullptr});
  return slot;
}

CPlayerInventorySlot* CPlayerLooting::GetDragSlot(int32_t side, int32_t index) const {
  if (side == 0) {
    // Compares the slot's own index, since its position in the panel's list need not be the same
    // number.
    for (size_t n = 0; n < m_panel->GetSlotCount(); ++n)
      if (CPlayerInventorySlot* slot = m_panel->GetSlot(n); slot != nullptr && slot->GetIndex() == index)
        return slot;
    return nullptr;
  }
  for (const SContainerSlot& s : m_containerSlots)
    if (s.slot->GetIndex() == index) return s.slot;
  return nullptr;
}

void CPlayerLooting::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  // The tables are asked in turn and the first that knows the name keeps the element, so a name
  // present in two of them would reach only the earlier one.
  if (!m_elements.BindByName(name, element) && !m_panel->BindElement(name, element))
    m_scroll.GetTable().BindByName(name, element);
}

void CPlayerLooting::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  m_scroll.GetTable().BindButtonByName(name, button);
  if (name != "LOOT_ContainerInv") return;
  // The template's parameter is the place on the page; the command names the place in the list.
  const auto it = std::find_if(m_containerSlots.begin(), m_containerSlots.end(),
                               [button](const SContainerSlot& s) { return s.slot == button; });
  if (it == m_containerSlots.end()) return;
  // The template's parameter must be read before the next line overwrites it.
  it->slot->SetIndex(button->m_parameter);
  // The third slot created gets 2 with the kSecondSide bit set. OnCommand tests and strips that
  // bit, and ClickContainer uses the 2 to look up the slot and its page index.
  button->m_parameter = int32_t(it - m_containerSlots.begin()) | CPlayerInventorySlot::kSecondSide;
}

int32_t CPlayerLooting::Money() const { return m_finances != nullptr ? m_finances->GetMoney() : 0; }

void CPlayerLooting::Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CContainer* container,
                          Logic::BK::CWorldFinances* finances) {
  // With nobody to carry it nothing is looted: a stack taken now would have nowhere to be written back.
  if (mercenary == nullptr) container = nullptr;
  m_container = container;
  m_finances = finances;
  m_database = container != nullptr ? container->GetDatabase() : nullptr;
  // The scroll state of the previous container is dropped here; Repage below sets the real page
  // count once the working copy exists.
  m_scroll.Reset(1);
  m_panel->SetSources(m_database, finances);
  if (mercenary != nullptr) m_panel->SetCharacter(*mercenary);
  if (container != nullptr) {
    // Replacing m_working destroys the copy of the previous show, to which the access still points
    // until SetContainer below.
    m_working = std::make_unique<Logic::BK::CContainer>(container->GetKind(), m_database);
    m_working->Assign(*container);
    // The title depends on the kind of container: kind 2 shows text 1218 + 2 = 1220.
    if (COverlayWindow::m_desktop != nullptr)
      m_elements.SetText(kContainerName,
                         COverlayWindow::m_desktop->GetText(kTextMain, kTitleText + container->GetKind()));
  } else {
    // A null working copy is the mark for "nothing to loot" that the click handlers, TakeAll,
    // Repage and Update test.
    m_working.reset();
  }
  m_containerAccess.SetContainer(m_working.get());
  m_containerAccess.SetDatabase(m_database);
  for (SContainerSlot& s : m_containerSlots) s.slot->m_database = m_database;
  // Both values start at the current money, so opening the overlay does not set the counter
  // running.
  m_counter.target = m_counter.shown = Money();
  m_counter.jump = false;
  Repage();
  RefreshSlots();
  m_panel->UpdateLoad();
  if (m_itemInfo != nullptr) m_itemInfo->Reset();
}

// The stack is only looked at first and leaves the soldier after the container has accepted it, so
// a refusal changes neither side.
bool CPlayerLooting::ClickPanel(int32_t position) {
  if (m_working == nullptr || m_panel->GetLive() == nullptr) return false;
  const Logic::BK::CItemStack stack = m_panel->PeekSlot(position);
  if (stack.IsEmpty()) return false;
  // The container has no key left: the stack stays with the soldier.
  if (!m_working->AddStack(stack, true)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CItemStack taken;
  m_panel->TakeSlot(position, taken);
  // An item without a description moves silently; the move itself still counts.
  if (const Logic::BK::CItemDescription* d = Describe(m_database, taken)) PlayItemMoveSound(*d, *this);
  return true;
}

// Moves the stack under one container key to the purse or the soldier and returns whether anything
// moved. m_working must not be null; both callers check that.
bool CPlayerLooting::TakeKey(int32_t key, bool quiet) {
  const auto it = m_working->GetSlots().find(key);
  if (it == m_working->GetSlots().end() || it->second.IsEmpty()) return false;
  // A copy, because the map entry is gone after RemoveSlot while the stack is still needed.
  const Logic::BK::CItemStack stack = it->second;
  const Logic::BK::CItemDescription* d = Describe(m_database, stack);
  // Money is handled before the test for a soldier because it goes to the finances and takes no
  // room in his inventory.
  if (IsMoneyStack(m_database, stack)) {
    if (!PayIn(m_finances, stack)) return false;
    m_working->RemoveSlot(key);
    if (d != nullptr) PlayItemMoveSound(*d, *this);
    return true;
  }
  // Without a soldier shown nothing could be written back.
  if (m_panel->GetLive() == nullptr) return false;
  Logic::BK::CItemStack rest = stack;
  // Takes as much as fits and leaves the remainder in rest: of 10 pieces with room for 6, rest
  // keeps 4.
  if (!m_panel->GetCopy().AddStackPieces(rest)) {
    if (!quiet) PlaySound(kRefusedSound);
    return false;
  }
  m_working->RemoveSlot(key);
  // The remainder returns under the same key, so it stays at its place on the page.
  if (!rest.IsEmpty()) m_working->SetSlot(key, rest);
  if (d != nullptr) PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerLooting::ClickContainer(int32_t pageSlot, bool quiet) {
  if (m_working == nullptr || pageSlot < 0) return false;
  // With 12 slots a page, page 2 starts at key 24, and the slot with index 3 on it stands for key
  // 27.
  const int32_t base = GetPage() * m_slotsPerPage;
  // A number beyond the slot list, as when no template was loaded, is used directly as the index
  // on the page.
  const int32_t index = pageSlot < int32_t(m_containerSlots.size())
                            ? m_containerSlots[size_t(pageSlot)].slot->GetIndex()
                            : pageSlot;
  return TakeKey(index + base, quiet);
}

void CPlayerLooting::TakeAll() {
  if (m_working == nullptr) return;
  // Earlier moves may have removed the last stack, so the bound is brought up to date before it is
  // read.
  m_working->UpdateHighestKey();
  const int32_t highest = m_working->GetHighestKey();
  // A refused or empty key does not end the loop: a later, smaller stack may still fit. Quiet
  // keeps a full backpack from sounding once per stack.
  for (int32_t key = 0; key <= highest && key < Logic::BK::CContainer::kMaxKeys; ++key) TakeKey(key, true);
}

void CPlayerLooting::Repage() {
  if (m_working != nullptr) m_working->UpdateHighestKey();
  // An empty container counts as highest key -1, which gives the one page that has to remain.
  const int32_t highest = m_working != nullptr && !m_working->IsEmpty() ? m_working->GetHighestKey() : -1;
  // One page more than the used ones fill, so that a stack can be put on a fresh page; the current page
  // stays while it exists.
  m_scroll.SetCount((highest + 1) / std::max(1, m_slotsPerPage) + 1);
  ShowPage();
}

void CPlayerLooting::ShowPage() {
  if (m_selector == nullptr) return;
  // The scroll list holds the count and the position; the selector merely mirrors them.
  m_selector->SetDivisionCount(m_scroll.GetCount());
  m_selector->SetSelected(m_scroll.GetPosition());
}

void CPlayerLooting::SetPage(int32_t page) {
  // A step back from page 0 asks for -1 and stays at 0. The clamp needs a count of at least 1,
  // which Repage guarantees.
  m_scroll.OnCommand(CScrollList::kCommandSelect, std::clamp(page, 0, m_scroll.GetCount() - 1));
  ShowPage();
  RefreshSlots();
}

void CPlayerLooting::StepCounter() {
  m_counter.target = Money();
  // The jump flag works once: the number shown is set straight to the target, and later frames
  // step again.
  if (m_counter.jump) {
    m_counter.shown = m_counter.target;
    m_counter.jump = false;
  } else {
    m_counter.Step();
  }
  m_elements.SetTextNumber(kTotalBalance, m_counter.shown);
}

void CPlayerLooting::RefreshSlots() {
  // Must be set before the containers refresh, because they read their stacks through the access
  // from this key onward.
  m_containerAccess.m_baseIndex = GetPage() * m_slotsPerPage;
  m_panel->RefreshSlots();
  for (const SContainerSlot& s : m_containerSlots)
    if (s.container) s.container->Refresh();
}

bool CPlayerLooting::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case CPlayerInventorySlot::kCommand:
      if (!secondary) {
        // The bit set in OnButtonConfigured tells a container place from a panel position.
        if ((parameter & CPlayerInventorySlot::kSecondSide) != 0)
          ClickContainer(parameter & ~CPlayerInventorySlot::kSecondSide);
        else
          ClickPanel(parameter);
      }
      break;
    case kTakeAllCommand:
      TakeAll();
      break;
    // A drag has already moved its stack through the accesses, so only the common refresh below is
    // left to do.
    case CInventoryPanel::kNotifyCommand:
      break;
    case CScrollList::kCommandNext:
    case CScrollList::kCommandPrevious:
      SetPage(GetPage() + (command == CScrollList::kCommandNext ? 1 : -1));
      // Returns at once: nothing was moved, and SetPage has already refreshed the slots.
      return true;
    case CScrollList::kCommandSelect:
      SetPage(m_selector != nullptr ? m_selector->GetSelected() : parameter);
      return true;
    default:
      return COverlayWindow::OnCommand(secondary, command, parameter);
  }
  // The current page stays while it exists, else the last one is shown.
  Repage();
  // Repage may have gone back to an earlier page, so the base index has to be computed again here.
  RefreshSlots();
  m_panel->UpdateLoad();
  return true;
}

bool CPlayerLooting::Update(CUIControls& input, float seconds) {
  if (m_itemInfo != nullptr) m_itemInfo->UpdateFade(seconds, GetAlpha());
  m_panel->ShowPortrait();
  if (m_working != nullptr) StepCounter();
  return COverlayWindow::Update(input, seconds);
}

void CPlayerLooting::RenderOffscreen(float seconds) {
  (void)seconds;
  m_panel->RenderPortrait();
}

void CPlayerLooting::Invalidate() {
  COverlayWindow::Invalidate();
  // The panel is held by pointer and not added as a child window, so the call is passed on by
  // hand.
  m_panel->Invalidate();
}

void CPlayerLooting::OnClose() {
  if (m_container != nullptr && m_working != nullptr) {
    // Runs before the Assign, so that the live container receives the compacted contents.
    m_working->Compact();
    m_container->Assign(*m_working);
  }
  // Both sides are written in the same close; writing just one would double the moved stacks or
  // lose them.
  m_panel->WriteBack();
  // The working copy stays until the next show: the places' drag containers still point at it.
  m_container = nullptr;
}

}  // namespace Client::Interface
