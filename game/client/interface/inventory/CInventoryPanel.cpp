/*
 * Shows one mercenary's portrait, name, load and backpack over a working copy of his inventory,
 * which reaches him through WriteBack alone. Slots are created and elements bound while the
 * overlay builds its template; AttachContainers then gives each slot its drag and drop container.
 * SetSources supplies database and purse, and SetCharacter fills the copy and the display.
 * PeekSlot, TakeSlot and RemovePieces work on that same copy by list position, and leave it to the
 * caller to run RefreshSlots and UpdateLoad.
 */
#include "game/client/interface/inventory/CInventoryPanel.h"

#include "engine/display/CDspMain.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "platform/win32/WinCrt.h"

namespace Client::Interface {

using Logic::BK::CItemStack;

namespace {

const char* const kNames[2][CInventoryPanel::kEntries] = {
    {"LOOT_Portrait", "LOOT_PlayerName", "LOOT_LoadWeight"},
    {"LOOT_Portrait_Other", "LOOT_PlayerName_Other", "LOOT_LoadWeight_Other"}};

}  // namespace

// The access keeps the address of m_copy, so the panel must stay where it was built. A side other
// than 1 counts as 0, both for m_side and for the row of element names.
CInventoryPanel::CInventoryPanel(CDesktop* desktop, Game::BK::CSystem* game, int32_t side, uint32_t tag,
                                 CItemInfo* info, const Logic::BK::CConfigDatabase* database,
                                 Logic::BK::CWorldFinances* finances)
    : m_desktop(desktop),
      m_game(game),
      m_side(side == 1 ? 1 : 0),
      m_info(info),
      m_copy(database),
      m_access(desktop, tag, &m_copy, database, finances),
      m_elements(kNames[side == 1 ? 1 : 0], kEntries) {
  m_access.m_swapAllowed = true;
}

CInventoryPanel::~CInventoryPanel() = default;

CPlayerInventorySlot* CInventoryPanel::CreateSlot(const CUIRect& rect, CUIStyle* style, CUIWindow* window) {
  auto* slot = new CPlayerInventorySlot(style, window, INVENTORY_BAG, rect, -1, true);
  slot->m_command = CPlayerInventorySlot::kCommand;
  slot->m_itemInfo = m_info;
  slot->SetDesktop(m_desktop);
  slot->m_database = m_access.GetDatabase();
  // The container stays null until AttachContainers, because the slot learns its backpack index
  // only after this call.
  m_slots.push_back({slot, nullptr});
  return slot;
}

bool CInventoryPanel::BindElement(const std::string& name, CUIWindowElement* element) {
  return m_elements.BindByName(name, element);
}

void CInventoryPanel::AttachContainers(CUIWindow* overlay, bool sellPrices) {
  for (size_t n = 0; n < m_slots.size(); ++n) {
    CPlayerInventorySlot* slot = m_slots[n].slot;
    // The index must be read before the next line overwrites m_parameter. On side 1 the third slot
    // with parameter 7 gets index 7 and parameter 2 plus the side bit; a second run would take
    // that for an index.
    slot->SetIndex(slot->m_parameter);
    slot->m_parameter = int32_t(n) | (m_side == 1 ? CPlayerInventorySlot::kSecondSide : 0);
    slot->m_priceMode = sellPrices ? CPlayerInventorySlot::PRICE_SELL : CPlayerInventorySlot::PRICE_NONE;
    m_slots[n].container = std::make_unique<CPlayerInventoryDragDropContainer>(m_desktop, &m_access, slot,
                                                                               overlay, kNotifyCommand);
  }
}

void CInventoryPanel::SetSources(const Logic::BK::CConfigDatabase* database,
                                 Logic::BK::CWorldFinances* finances) {
  if (m_access.GetDatabase() != database) {
    // Assigned in place, so the address held by m_access stays valid. The old contents are lost,
    // and SetCharacter has to fill the copy again.
    m_copy = Logic::BK::CWorldCharacterInventory(database);
    m_access.SetDatabase(database);
  }
  m_access.SetFinances(finances);
  for (SSlot& s : m_slots) s.slot->m_database = database;
}

void CInventoryPanel::SetCharacter(Logic::BK::CWorldCharacter& character) {
  m_character = &character;
  Game::BK::CCharacterResources* resources = m_game ? m_game->GetCharacterResources() : nullptr;
  // Without resources, display or database the portrait is left out, but name, load and slots are
  // still filled.
  if (resources && CDspMain::Get() && m_access.GetDatabase()) {
    if (!m_portrait) m_portrait = std::make_unique<CPortraitRenderer>(kPortraitPixels, kPortraitPixels);
    m_portrait->SetCharacter(*resources, CPortraitCharacter::From(character, *m_access.GetDatabase()), false);
    m_redraw = true;
  }
  m_maximumLoad = int32_t(character.GetDerivedValue(Logic::BK::DERIVED_CARRYING_CAPACITY, nullptr));
  m_elements.SetTextNarrow(kName, character.name);
  m_live = &character.inventory;
  // The copy is filled before the two calls below, which display what it holds.
  m_copy.Assign(*m_live);
  RefreshSlots();
  UpdateLoad();
}

void CInventoryPanel::RefreshSlots() {
  for (SSlot& s : m_slots)
    if (s.container) s.container->Refresh();
}

void CInventoryPanel::UpdateLoad() {
  // The load is rounded up and the maximum down: 12001 g shows as 13 kg, 12000 g as 12 kg.
  const int32_t kilograms = (m_copy.GetWeight() + 999) / 1000;
  m_elements.SetTextIntPair(kLoad, kilograms, m_maximumLoad / 1000, " kg");
}

const CInventoryPanel::SSlot* CInventoryPanel::At(int32_t position) const {
  return position >= 0 && size_t(position) < m_slots.size() ? &m_slots[size_t(position)] : nullptr;
}

CItemStack CInventoryPanel::PeekSlot(int32_t position) const {
  const SSlot* s = At(position);
  if (!s) return {};
  const int32_t index = s->slot->GetIndex();
  if (!m_copy.GetItemInSlot(INVENTORY_BAG, index)) return {};
  return m_copy.GetSlotStack(INVENTORY_BAG, index);
}

bool CInventoryPanel::TakeSlot(int32_t position, CItemStack& out) {
  // Cleared first, so a failed take hands back an empty stack.
  out = CItemStack{};
  const SSlot* s = At(position);
  if (!s || !m_copy.GetItemInSlot(INVENTORY_BAG, s->slot->GetIndex())) return false;
  m_copy.TakeFromSlot(out, INVENTORY_BAG, s->slot->GetIndex());
  return !out.IsEmpty();
}

bool CInventoryPanel::RemovePieces(int32_t position, int32_t count) {
  const SSlot* s = At(position);
  // Outside the list, a request succeeds only if it asks for no pieces.
  if (!s) return count <= 0;
  const int32_t index = s->slot->GetIndex();
  for (int32_t n = 0; n < count; ++n) {
    // Stack and item are read anew each round, since UsePiece changes the slot. On an early stop
    // the pieces already used stay used.
    CItemStack& stack = m_copy.GetSlotStack(INVENTORY_BAG, index);
    const Logic::BK::CItemDescription* d = m_copy.GetItemInSlot(INVENTORY_BAG, index);
    if (stack.IsEmpty() || !d || !IsStackableKind(d->GetKind())) return false;
    if (stack.count < 1) {
      m_copy.SetSlot(CItemStack{}, INVENTORY_BAG, index);
      return false;
    }
    m_copy.UsePiece(INVENTORY_BAG, index);
  }
  return true;
}

void CInventoryPanel::RenderPortrait() {
  // m_redraw stays set when something is missing, so a later call can still draw.
  if (!m_redraw || !m_portrait || !m_game || !m_game->GetCharacterResources()) return;
  m_portrait->Render(*m_game->GetCharacterResources(), float(Game::BK::PresentationRand() % 100) * 0.01f);
  m_redraw = false;
}

void CInventoryPanel::ShowPortrait() {
  CUIWindowElement* face = m_elements.GetWindow(kPortrait);
  if (face == nullptr || !m_portrait || m_portrait->GetTexture() == nullptr) return;
  face->m_image = m_portrait->GetTexture();
  face->m_imageSource = CUIRect{0, 0, int16_t(kPortraitPixels), int16_t(kPortraitPixels)};
}

void CInventoryPanel::WriteBack() {
  if (!m_live) return;
  m_live->Assign(m_copy);
  // Letting go makes a second call do nothing until SetCharacter names a mercenary again.
  m_live = nullptr;
}

}  // namespace Client::Interface
