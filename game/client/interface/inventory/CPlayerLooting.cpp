#include "game/client/interface/inventory/CPlayerLooting.h"

#include <algorithm>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

namespace {

const char* const kLootingNames[] = {"LOOT_ContainerName", "LOOT_BackgroundFrame", "LOOT_Title",
                                     "LOOT_CloseButton", "LOOT_TotalBalance"};
constexpr int32_t kLootingTemplate = 151;
constexpr int kLootingLayer = 60;
constexpr int32_t kLootingSlotCommand = 425;
constexpr int32_t kLootingDropCommand = 585;
constexpr int32_t kLootingPrevious = 2303, kLootingNext = 2304;

}  // namespace

CPlayerLooting::CPlayerLooting(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kLootingNames, 5) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kLootingTemplate, *this, this, kLootingLayer);
  if (!m_containerSlots.empty()) m_slotsPerPage = int32_t(m_containerSlots.size());
}

CPlayerLooting::~CPlayerLooting() = default;

CUIWindowElement* CPlayerLooting::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                    CUIStyle* style, int32_t command) {
  if (name != "LOOT_PlayerInv" && name != "LOOT_ContainerInv")
    return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  auto* slot = new CPlayerInventorySlot(style, this, INVENTORY_BAG, rect, 0, true);
  slot->SetDesktop(COverlayWindow::m_desktop);
  return slot;
}

CPlayerInventorySlot* CPlayerLooting::GetDragSlot(int32_t side, int32_t index) const {
  for (const SSlotButton& s : side == 0 ? m_panelSlots : m_containerSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button);
        slot != nullptr && slot->GetIndex() == index)
      return slot;
  return nullptr;
}

void CPlayerLooting::AttachContainers() {
  m_containers.clear();
  m_playerAccess = std::make_unique<CPlayerItemAccessInventory>(COverlayWindow::m_desktop, kTagPlayer,
                                                                &m_inventory, m_database, m_finances);
  m_playerAccess->m_swapAllowed = true;
  m_containerAccess =
      std::make_unique<CPlayerItemAccessContainer>(COverlayWindow::m_desktop, kTagContainer, m_working.get());
  m_containerAccess->m_swapAllowed = true;
  m_containerAccess->m_baseIndex = m_page * m_slotsPerPage;
  for (auto* list : {&m_panelSlots, &m_containerSlots})
    for (const SSlotButton& s : *list)
      if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) {
        slot->m_database = m_database;
        CPlayerItemAccess* access = list == &m_panelSlots
                                        ? static_cast<CPlayerItemAccess*>(m_playerAccess.get())
                                        : m_containerAccess.get();
        m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
            COverlayWindow::m_desktop, access, slot, this, kLootingDropCommand));
      }
}

void CPlayerLooting::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CPlayerLooting::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  if (name == "LOOT_PlayerInv") {
    m_panelSlots.push_back({button, button->m_parameter});
    button->m_command = kLootingSlotCommand;
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button))
      slot->SetIndex(PanelPlace(button->m_parameter).place);
  } else if (name == "LOOT_ContainerInv") {
    m_containerSlots.push_back({button, button->m_parameter});
    button->m_command = kLootingSlotCommand;
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button)) slot->SetIndex(button->m_parameter);
    button->m_parameter = int32_t(m_containerSlots.size() - 1) | kSecondSideBit;
  }
}

int32_t CPlayerLooting::Money() const { return m_finances != nullptr ? m_finances->GetMoney() : 0; }

void CPlayerLooting::Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CContainer* container,
                          Logic::BK::CWorldFinances* finances) {
  m_mercenary = mercenary;
  m_container = container;
  m_finances = finances;
  m_database = container != nullptr ? container->GetDatabase() : nullptr;
  m_page = 0;
  m_inventory = Logic::BK::CWorldCharacterInventory(m_database);
  if (mercenary != nullptr) m_inventory.Assign(mercenary->inventory);
  if (container != nullptr) {
    m_working = std::make_unique<Logic::BK::CContainer>(container->GetKind(), m_database);
    m_working->Assign(*container);
    if (COverlayWindow::m_desktop != nullptr)
      m_elements.SetText(kContainerName,
                         COverlayWindow::m_desktop->GetText(kTextMain, kTitleText + container->GetKind()));
  } else {
    m_working.reset();
  }
  m_counter.target = m_counter.shown = Money();
  m_counter.jump = false;
  Repage();
  AttachContainers();
  RefreshSlots();
}

bool CPlayerLooting::ClickPanel(int32_t position) {
  const SPanelPlace place = PanelPlace(position);
  if (!place.IsValid() || m_working == nullptr) return false;
  const Logic::BK::CItemStack stack = m_inventory.GetSlotStack(place.slot, place.place);
  if (stack.IsEmpty()) return false;
  Logic::BK::CItemStack taken;
  m_inventory.TakeFromSlot(taken, place.slot, place.place);
  if (!m_working->AddStack(taken, true)) {
    // The container has no key left: the stack stays with the soldier.
    m_inventory.SetSlot(taken, place.slot, place.place);
    PlaySound(kRefusedSound);
    return false;
  }
  if (const Logic::BK::CItemDescription* d = Describe(m_database, taken)) PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerLooting::TakeKey(int32_t key, bool quiet) {
  const auto it = m_working->GetSlots().find(key);
  if (it == m_working->GetSlots().end() || it->second.IsEmpty()) return false;
  const Logic::BK::CItemStack stack = it->second;
  const Logic::BK::CItemDescription* d = Describe(m_database, stack);
  if (IsMoneyStack(m_database, stack)) {
    if (!PayIn(m_finances, stack)) return false;
    m_working->RemoveSlot(key);
    if (d != nullptr) PlayItemMoveSound(*d, *this);
    return true;
  }
  Logic::BK::CItemStack rest = stack;
  if (!m_inventory.AddStackPieces(rest)) {
    if (!quiet) PlaySound(kRefusedSound);
    return false;
  }
  m_working->RemoveSlot(key);
  if (!rest.IsEmpty()) m_working->SetSlot(key, rest);
  if (d != nullptr) PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerLooting::ClickContainer(int32_t pageSlot, bool quiet) {
  if (m_working == nullptr || pageSlot < 0) return false;
  const int32_t base = m_page * m_slotsPerPage;
  const int32_t index =
      pageSlot < int32_t(m_containerSlots.size()) ? m_containerSlots[size_t(pageSlot)].index : pageSlot;
  return TakeKey(index + base, quiet);
}

void CPlayerLooting::TakeAll() {
  if (m_working == nullptr) return;
  m_working->UpdateHighestKey();
  const int32_t highest = m_working->GetHighestKey();
  for (int32_t key = 0; key <= highest && key < Logic::BK::CContainer::kMaxKeys; ++key) TakeKey(key, true);
}

void CPlayerLooting::Repage() {
  if (m_working != nullptr) m_working->UpdateHighestKey();
  const int32_t highest = m_working != nullptr && !m_working->IsEmpty() ? m_working->GetHighestKey() : -1;
  m_pages = (highest + 1) / std::max(1, m_slotsPerPage) + 1;
  if (m_page >= m_pages) m_page = m_pages - 1;
}

void CPlayerLooting::SetPage(int32_t page) {
  m_page = std::clamp(page, 0, m_pages - 1);
  if (m_containerAccess != nullptr) m_containerAccess->m_baseIndex = m_page * m_slotsPerPage;
  RefreshSlots();
}

void CPlayerLooting::StepCounter() {
  m_counter.target = Money();
  if (m_counter.jump) {
    m_counter.shown = m_counter.target;
    m_counter.jump = false;
  } else {
    m_counter.Step();
  }
  m_elements.SetTextNumber(kTotalBalance, m_counter.shown);
}

void CPlayerLooting::RefreshSlots() {
  if (m_containerAccess != nullptr) m_containerAccess->m_baseIndex = m_page * m_slotsPerPage;
  for (const auto& container : m_containers) container->Refresh();
  for (SSlotButton& s : m_panelSlots) {
    if (dynamic_cast<CPlayerInventorySlot*>(s.button) != nullptr) continue;  // it draws its own
    const SPanelPlace place = PanelPlace(s.index);
    ShowStackOn(s, COverlayWindow::m_desktop, m_database,
                place.IsValid() ? m_inventory.GetSlotStack(place.slot, place.place) : Logic::BK::CItemStack{},
                -1);
  }
  const int32_t base = m_page * m_slotsPerPage;
  for (SSlotButton& s : m_containerSlots) {
    if (dynamic_cast<CPlayerInventorySlot*>(s.button) != nullptr) continue;
    Logic::BK::CItemStack stack;
    if (m_working != nullptr) {
      const auto it = m_working->GetSlots().find(s.index + base);
      if (it != m_working->GetSlots().end()) stack = it->second;
    }
    ShowStackOn(s, COverlayWindow::m_desktop, m_database, stack, -1);
  }
}

bool CPlayerLooting::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case kLootingSlotCommand:
      if (!secondary) {
        if ((parameter & kSecondSideBit) != 0)
          ClickContainer(parameter & ~kSecondSideBit);
        else
          ClickPanel(parameter);
      }
      break;
    case kTakeAllCommand:
      TakeAll();
      break;
    case kLootingDropCommand:
      break;
    case kLootingPrevious:
    case kLootingNext:
      SetPage(m_page + (command == kLootingNext ? 1 : -1));
      return true;
    default:
      return COverlayWindow::OnCommand(secondary, command, parameter);
  }
  // The current page stays while it exists, else the last one is shown.
  Repage();
  RefreshSlots();
  return true;
}

bool CPlayerLooting::Update(CUIControls& input, float seconds) {
  if (m_working != nullptr) StepCounter();
  return COverlayWindow::Update(input, seconds);
}

void CPlayerLooting::OnClose() {
  if (m_container != nullptr && m_working != nullptr) {
    m_working->Compact();
    m_container->Assign(*m_working);
  }
  if (m_mercenary != nullptr) m_mercenary->inventory.Assign(m_inventory);
  // The working copy stays until the next show: the places' drag containers still point at it.
  m_container = nullptr;
  m_mercenary = nullptr;
}

}  // namespace Client::Interface
