#include "game/client/interface/inventory/CPlayerTrade.h"

#include <algorithm>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldTrader.h"

namespace Client::Interface {

namespace {

const char* const kTradeNames[] = {"TRADER_CloseButton", "TRADER_BackgroundFrame", "TRADER_Dialog",
                                   "TRADER_Name",        "TRADER_Wealth",          "TRADER_Portrait",
                                   "PLAYER_Wealth"};
constexpr int32_t kTradeTemplate = 162;
constexpr int kTradeLayer = 60;
constexpr int32_t kTradeSlotCommand = 425;
constexpr int32_t kTradeDropCommand = 585;
constexpr int32_t kTraderGreeting = 4758;
// The goods' page buttons.
constexpr int32_t kGoodsPrevious = 2301, kGoodsNext = 2302;
constexpr int32_t kGroundPrevious = 708, kGroundNext = 709;

std::u16string WidenTrade(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The value with thousands separators, as the wealth lines show money.
std::u16string Thousands(int32_t value) {
  std::string digits = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  if (value < 0) digits.insert(digits.begin(), '-');
  return WidenTrade(digits);
}

// The text with its first "%s" or "%ls" taken by the item's name and the next "%s"/"%ls"/"%d" by the
// value. The table is data: any other conversion is printed as it stands, never handed to printf.
std::u16string FillTradeText(const std::u16string& format, const std::u16string& name,
                             const std::u16string& value) {
  std::u16string out;
  int filled = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      size_t j = i + 1;
      if (format[j] == u'l' && j + 1 < format.size()) ++j;
      if (format[j] == u's' || format[j] == u'd') {
        out += filled == 0 ? name : filled == 1 ? value : std::u16string();
        ++filled;
        i = j;
        continue;
      }
      if (format[j] == u'%') {
        out += u'%';
        i = j;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

CPlayerTrade::CPlayerTrade(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kTradeNames, 7) {
  // Until the first show the counters jump to their targets.
  m_traderCounter.jump = m_playerCounter.jump = true;
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kTradeTemplate, *this, this, kTradeLayer);
  if (!m_goodsSlots.empty()) m_slotsPerPage = int32_t(m_goodsSlots.size());
}

CPlayerTrade::~CPlayerTrade() = default;

CPlayerInventorySlot* CPlayerTrade::GetDragSlot(int32_t side, int32_t index) const {
  for (const SSlotButton& s : side == 0 ? m_panelSlots : m_goodsSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button);
        slot != nullptr && slot->GetIndex() == index)
      return slot;
  return nullptr;
}

void CPlayerTrade::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

CUIWindowElement* CPlayerTrade::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                  CUIStyle* style, int32_t command) {
  if (name != "PLAYER_Inv" && name != "TRADER_Inv")
    return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  auto* slot = new CPlayerInventorySlot(style, this, INVENTORY_BAG, rect, 0, true);
  slot->SetDesktop(COverlayWindow::m_desktop);
  slot->m_priceMode =
      name == "PLAYER_Inv" ? CPlayerInventorySlot::PRICE_SELL : CPlayerInventorySlot::PRICE_BUY;
  return slot;
}

void CPlayerTrade::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  std::vector<SSlotButton>* list = name == "PLAYER_Inv"   ? &m_panelSlots
                                   : name == "TRADER_Inv" ? &m_goodsSlots
                                   : name == "CD_INV_Bag" ? &m_groundSlots
                                                          : nullptr;
  if (list == nullptr) return;
  const int32_t position = int32_t(list->size());
  list->push_back({button, button->m_parameter});
  if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button))
    slot->SetIndex(list == &m_panelSlots ? PanelPlace(button->m_parameter).place : button->m_parameter);
  button->m_command = kTradeSlotCommand;
  button->m_parameter = list == &m_panelSlots   ? list->back().index
                        : list == &m_goodsSlots ? position | kSecondSideBit
                                                : position | kGroundBit;
}

int32_t CPlayerTrade::Money() const { return m_finances != nullptr ? m_finances->GetMoney() : 0; }

void CPlayerTrade::Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* traderCharacter,
                        Logic::BK::CWorldTrader* trader, Logic::BK::CWorldFinances* finances,
                        Logic::BK::CSectorInventory* ground) {
  m_mercenary = mercenary;
  m_traderCharacter = traderCharacter;
  m_trader = trader;
  m_finances = finances;
  m_ground = ground;
  m_page = 0;
  m_database = trader != nullptr ? trader->GetStock().GetDatabase() : nullptr;
  m_inventory = Logic::BK::CWorldCharacterInventory(m_database);
  if (mercenary != nullptr) m_inventory.Assign(mercenary->inventory);
  if (m_ground != nullptr) m_ground->kindMask = 127;
  if (trader != nullptr) {
    trader->GetStock().SortById();
    m_goods = std::make_unique<Logic::BK::CContainer>(trader->GetStock().GetKind(), m_database);
    m_goods->Assign(trader->GetStock());
  } else {
    m_goods.reset();
  }
  if (traderCharacter != nullptr) m_elements.SetTextNarrow(kName, traderCharacter->name);
  Repage();
  AttachContainers();
  m_balance = 0;
  m_traderCounter.target = m_traderCounter.shown = trader != nullptr ? trader->money : 0;
  m_playerCounter.target = m_playerCounter.shown = Money();
  m_traderCounter.jump = m_playerCounter.jump = false;
  m_dialogText =
      kTraderGreeting + (traderCharacter != nullptr
                             ? traderCharacter->GetDefinition().values[Logic::BK::CHARVAL_TEXT_INDEX]
                             : 0);
  if (COverlayWindow::m_desktop != nullptr)
    m_elements.SetText(kDialog, COverlayWindow::m_desktop->GetText(kTextCharacter, m_dialogText));
  RefreshSlots();
}

bool CPlayerTrade::PlayerCanPay(const Logic::BK::CItemStack& stack) const {
  if (m_database == nullptr) return false;
  return int64_t(Money()) - m_balance >= Logic::BK::GetItemStackValue(stack, *m_database);
}

bool CPlayerTrade::TraderCanPay(const Logic::BK::CItemStack& stack) const {
  if (m_trader == nullptr || m_database == nullptr || IsMoneyStack(m_database, stack)) return false;
  return int64_t(m_trader->money) + m_balance >= Logic::BK::GetItemStackSellValue(*m_database, stack);
}

bool CPlayerTrade::CanMove(uint32_t targetTag, uint32_t sourceTag, const Logic::BK::CItemStack& stack,
                           int32_t targetKind, int32_t targetIndex) {
  if (targetTag == kTagGround && (m_ground == nullptr || !m_ground->IsUsable())) return false;
  if (targetTag == sourceTag) return true;
  switch (targetTag) {
    case kTagTrader: {
      const int32_t key = targetIndex + m_page * m_slotsPerPage;
      if (m_goods != nullptr && m_goods->GetItemAt(key) != nullptr) return false;
      return TraderCanPay(stack);
    }
    case kTagPlayer: {
      const bool backpack = targetKind >= Logic::BK::SLOT_BACKPACK;
      if (!m_inventory
               .GetSlotStack(backpack ? Logic::BK::SLOT_BACKPACK : targetKind, backpack ? targetIndex : 0)
               .IsEmpty())
        return false;
      return PlayerCanPay(stack);
    }
    case kTagGround: {
      const Logic::BK::CItemStack* there = m_ground->GetStack(targetIndex);
      if (targetIndex < 0 || targetIndex > m_ground->GetHighestSlot() + 1) return false;
      if (there != nullptr && !there->IsEmpty()) return false;
      return PlayerCanPay(stack);
    }
    default:
      return true;
  }
}

void CPlayerTrade::OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack& stack) {
  if (fromTag == toTag) return;
  if (toTag == kTagTrader) {
    RecordSale(stack);
    Repage();
  } else if (fromTag == kTagTrader) {
    RecordPurchase(stack);
  }
}

void CPlayerTrade::SetDialog(int32_t text, const Logic::BK::CItemStack* stack, int32_t value) {
  m_dialogText = text;
  if (COverlayWindow::m_desktop == nullptr) return;
  std::u16string name;
  if (stack != nullptr) name = COverlayWindow::m_desktop->GetText(kTextEquipment, stack->id);
  m_elements.SetText(
      kDialog, FillTradeText(COverlayWindow::m_desktop->GetText(kTextMain, text), name, Thousands(value)));
}

void CPlayerTrade::Refuse(int32_t text) {
  SetDialog(text, nullptr, 0);
  PlaySound(kRefusedSound);
}

bool CPlayerTrade::RecordSale(const Logic::BK::CItemStack& stack) {
  if (stack.IsEmpty() || m_database == nullptr) return false;
  const int32_t value = Logic::BK::GetItemStackSellValue(*m_database, stack);
  m_balance -= value;
  SetDialog(kTextSold, &stack, value);
  PlaySound(kSaleSound);
  return true;
}

bool CPlayerTrade::RecordPurchase(const Logic::BK::CItemStack& stack) {
  if (stack.IsEmpty() || m_database == nullptr) return false;
  const int32_t value = Logic::BK::GetItemStackValue(stack, *m_database);
  m_balance += value;
  SetDialog(kTextBought, &stack, value);
  PlaySound(kPurchaseSound);
  return true;
}

void CPlayerTrade::ClickPanel(int32_t position) {
  const SPanelPlace place = PanelPlace(position);
  if (!place.IsValid() || m_goods == nullptr) return;
  Logic::BK::CItemStack stack;
  m_inventory.TakeFromSlot(stack, place.slot, place.place);
  if (stack.IsEmpty()) return;
  if (TraderCanPay(stack) && m_goods->AddStack(stack, true)) {
    RecordSale(stack);
    Repage();
    return;
  }
  // Back where it came from: the place it was taken from is empty again.
  m_inventory.SetSlot(stack, place.slot, place.place);
  Refuse(kTextTraderCannotPay);
}

void CPlayerTrade::ClickGoods(int32_t pageSlot) {
  if (m_goods == nullptr || pageSlot < 0) return;
  const int32_t key = pageSlot + m_page * m_slotsPerPage;
  const auto it = m_goods->GetSlots().find(key);
  if (it == m_goods->GetSlots().end() || it->second.IsEmpty()) return;
  Logic::BK::CItemStack rest = it->second;
  if (!PlayerCanPay(rest)) {
    Refuse(kTextTooDear);
    return;
  }
  const int16_t before = rest.count;
  if (!m_inventory.AddStackPieces(rest)) {
    Refuse(kTextNoRoom);
    return;
  }
  Logic::BK::CItemStack bought = it->second;
  bought.count = int16_t(before - (rest.IsEmpty() ? 0 : rest.count));
  RecordPurchase(bought);
  m_goods->RemoveSlot(key);
  if (!rest.IsEmpty()) m_goods->SetSlot(key, rest);
}

void CPlayerTrade::ClickGround(int32_t slot) {
  if (m_ground == nullptr || m_goods == nullptr) return;
  const Logic::BK::CItemStack* there = m_ground->GetStack(slot);
  if (there == nullptr || there->IsEmpty()) return;
  const Logic::BK::CItemStack stack = *there;
  if (IsMoneyStack(m_database, stack)) {
    Logic::BK::CItemStack taken;
    if (PayIn(m_finances, stack) && m_ground->TakeStack(taken, slot))
      if (const Logic::BK::CItemDescription* d = Describe(m_database, stack)) PlayItemMoveSound(*d, *this);
    return;
  }
  if (TraderCanPay(stack) && m_goods->AddStack(stack, true)) {
    Logic::BK::CItemStack taken;
    m_ground->TakeStack(taken, slot);
    RecordSale(stack);
    Repage();
    return;
  }
  Refuse(kTextTooDear);
}

bool CPlayerTrade::Settle() {
  if (m_balance == 0) return true;
  if (m_finances == nullptr) return false;
  const std::string name = m_traderCharacter != nullptr ? m_traderCharacter->name : std::string();
  if (!m_finances->Book(-m_balance, kTypeTrade, name)) return false;
  if (m_trader != nullptr)
    m_trader->money =
        int32_t(std::clamp<int64_t>(int64_t(m_trader->money) + m_balance, INT32_MIN, INT32_MAX));
  m_balance = 0;
  return true;
}

bool CPlayerTrade::MayClose() {
  if (Settle()) return true;
  // The player cannot pay what he took: the goods stay where they are until he puts some back.
  Refuse(kTextNoRoom);
  return false;
}

void CPlayerTrade::OnClose() {
  if (!Settle()) return;
  if (m_trader != nullptr && m_goods != nullptr) {
    m_goods->Compact();
    m_trader->GetStock().Assign(*m_goods);
  }
  if (m_mercenary != nullptr) m_mercenary->inventory.Assign(m_inventory);
  if (m_ground != nullptr)
    while (!m_ground->GetPending().empty()) m_ground->CommitFirstPending();
  // The working goods stay until the next show: the places' drag containers still point at them.
  m_mercenary = nullptr;
  m_trader = nullptr;
}

void CPlayerTrade::AttachContainers() {
  m_containers.clear();
  m_playerAccess = std::make_unique<CPlayerItemAccessInventory>(COverlayWindow::m_desktop, kTagPlayer,
                                                                &m_inventory, m_database, m_finances);
  m_playerAccess->m_swapAllowed = true;
  m_playerAccess->m_callbacks = this;
  m_goodsAccess =
      std::make_unique<CPlayerItemAccessContainer>(COverlayWindow::m_desktop, kTagTrader, m_goods.get());
  m_goodsAccess->m_swapAllowed = true;
  m_goodsAccess->m_callbacks = this;
  m_goodsAccess->m_baseIndex = m_page * m_slotsPerPage;
  for (auto* list : {&m_panelSlots, &m_goodsSlots})
    for (const SSlotButton& s : *list)
      if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) {
        slot->m_database = m_database;
        CPlayerItemAccess* access = list == &m_panelSlots
                                        ? static_cast<CPlayerItemAccess*>(m_playerAccess.get())
                                        : m_goodsAccess.get();
        m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
            COverlayWindow::m_desktop, access, slot, this, kTradeDropCommand));
      }
}

void CPlayerTrade::Repage() {
  const int32_t highest = m_goods != nullptr ? m_goods->GetHighestKey() : -1;
  m_pages = std::max(0, highest + 1) / std::max(1, m_slotsPerPage) + 1;
  if (m_page >= m_pages) m_page = m_pages - 1;
}

void CPlayerTrade::SetPage(int32_t page) {
  m_page = std::clamp(page, 0, m_pages - 1);
  if (m_goodsAccess != nullptr) m_goodsAccess->m_baseIndex = m_page * m_slotsPerPage;
  RefreshSlots();
}

void CPlayerTrade::RefreshSlots() {
  for (const auto& container : m_containers) container->Refresh();
  for (size_t i = 0; i < m_panelSlots.size(); ++i) {
    if (dynamic_cast<CPlayerInventorySlot*>(m_panelSlots[i].button) != nullptr) continue;  // it draws its own
    const SPanelPlace place = PanelPlace(m_panelSlots[i].index);
    const Logic::BK::CItemStack& s = m_inventory.GetSlotStack(place.slot, place.place);
    ShowStackOn(m_panelSlots[i], COverlayWindow::m_desktop, m_database, s,
                s.IsEmpty() || m_database == nullptr ? -1 : Logic::BK::GetItemStackSellValue(*m_database, s));
  }
  for (size_t i = 0; i < m_goodsSlots.size(); ++i) {
    if (dynamic_cast<CPlayerInventorySlot*>(m_goodsSlots[i].button) != nullptr) continue;
    Logic::BK::CItemStack s;
    if (m_goods != nullptr) {
      const auto it = m_goods->GetSlots().find(int32_t(i) + m_page * m_slotsPerPage);
      if (it != m_goods->GetSlots().end()) s = it->second;
    }
    ShowStackOn(m_goodsSlots[i], COverlayWindow::m_desktop, m_database, s,
                s.IsEmpty() || m_database == nullptr ? -1 : Logic::BK::GetItemStackValue(s, *m_database));
  }
  for (size_t i = 0; i < m_groundSlots.size(); ++i) {
    const Logic::BK::CItemStack* s = m_ground != nullptr ? m_ground->GetStack(int32_t(i)) : nullptr;
    ShowStackOn(m_groundSlots[i], COverlayWindow::m_desktop, m_database, s ? *s : Logic::BK::CItemStack{},
                s == nullptr || s->IsEmpty() || m_database == nullptr
                    ? -1
                    : Logic::BK::GetItemStackSellValue(*m_database, *s));
  }
}

bool CPlayerTrade::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case kTradeSlotCommand:
      // A plain click moves; the other activation does nothing here.
      if (!secondary) {
        if (parameter < 0)
          ClickGround(parameter & ~kGroundBit);
        else if ((parameter & kSecondSideBit) != 0)
          ClickGoods(parameter & ~kSecondSideBit);
        else
          ClickPanel(parameter);
        RefreshSlots();
      }
      return true;
    case kTradeDropCommand:
    case 423:
      RefreshSlots();
      return true;
    case kGoodsPrevious:
    case kGoodsNext:
      SetPage(m_page + (command == kGoodsNext ? 1 : -1));
      return true;
    case kGroundPrevious:
    case kGroundNext:
      return true;
    default:
      return COverlayWindow::OnCommand(secondary, command, parameter);
  }
}

void CPlayerTrade::StepCounters() {
  const auto roll = [](CAnimatedCounter& c, int64_t target) {
    c.target = int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
    if (c.jump) {
      c.shown = c.target;
      c.jump = false;
    } else {
      c.Step();
    }
  };
  if (m_trader == nullptr) return;
  roll(m_traderCounter, int64_t(m_trader->money) + m_balance);
  roll(m_playerCounter, int64_t(Money()) - m_balance);
  m_elements.SetText(kTraderWealth, Thousands(m_traderCounter.shown));
  m_elements.SetText(kPlayerWealth, Thousands(m_playerCounter.shown));
}

bool CPlayerTrade::Update(CUIControls& input, float seconds) {
  StepCounters();
  return COverlayWindow::Update(input, seconds);
}

Logic::BK::CSectorInventory* CPlayerTrade::MakeGround(const Logic::BK::CWorldCharacter& mercenary,
                                                      Logic::BK::CWorld* world, Logic::BK::CCombat* level) {
  if (world == nullptr) return nullptr;
  m_ownGround = std::make_unique<Logic::BK::CSectorInventory>(&world->GetConfig());
  m_ownGround->kindMask = 127;
  m_ownGround->Init(mercenary, world, level);
  return m_ownGround.get();
}

}  // namespace Client::Interface
