/*
 * Lets the player trade by click or drag between backpack, ground and a working copy of the
 * trader's stock, while no money changes hands for the goods until closing. Show fills the copy
 * and resets the balance; a click or drag then checks who can pay, moves the stack and books its
 * price in m_balance through RecordSale or RecordPurchase. A positive balance is what the player
 * owes, a negative one what the trader owes. MayClose settles the balance, and OnClose then writes
 * goods, backpack and ground changes back. Show must run before any trading, since it creates the
 * goods and their drag containers.
 */
#include "game/client/interface/inventory/CPlayerTrade.h"

#include <algorithm>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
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

// The order is that of the element enum in the header, and the constructor passes the count 7, so
// a new element has to be added in all three places.
const char* const kTradeNames[] = {"TRADER_CloseButton", "TRADER_BackgroundFrame", "TRADER_Dialog",
                                   "TRADER_Name",        "TRADER_Wealth",          "TRADER_Portrait",
                                   "PLAYER_Wealth"};
constexpr int32_t kTradeTemplate = 162;
constexpr int kTradeLayer = 60;
constexpr int32_t kTraderGreeting = 4758;
// The goods' page buttons.
constexpr int32_t kGoodsPrevious = 2301, kGoodsNext = 2302;

// Turns each char into one UTF-16 unit without decoding, which suits the digits, commas and minus
// sign that Thousands passes in.
std::u16string WidenTrade(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The value with thousands separators, as the wealth lines show money.
std::u16string Thousands(int32_t value) {
  // Negating in 64 bits keeps INT32_MIN from overflowing.
  std::string digits = std::to_string(value < 0 ? -int64_t(value) : int64_t(value));
  // Works from the right so that earlier insertions don't shift later ones: 1234567 becomes
  // 1234,567 at i = 4 and 1,234,567 at i = 1. The sign is added afterwards so it never counts as a
  // digit.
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
      // An 'l' is skipped just when another character follows; a text ending in "%l" is printed as
      // it stands.
      if (format[j] == u'l' && j + 1 < format.size()) ++j;
      if (format[j] == u's' || format[j] == u'd') {
        // The order of the placeholders decides what they receive, not their letter: a "%d" that
        // comes first still gets the name. A third or later placeholder vanishes from the text.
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

// The item info window comes first because panel and ground both receive it, and panel and ground
// have to exist before the template is instantiated, because the visitor methods below hand them
// slots and elements.
CPlayerTrade::CPlayerTrade(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kTradeNames, 7) {
  // Until the first show the counters jump to their targets.
  m_traderCounter.jump = m_playerCounter.jump = true;
  m_itemInfo = new CPlayerItemInfo(desktop);
  m_panel = std::make_unique<CInventoryPanel>(desktop, game, 0, kTagPlayer, m_itemInfo, nullptr, nullptr);
  m_ground = std::make_unique<CSectorInventory>(desktop, nullptr, CGroundItemList::kAllKinds, m_itemInfo);
  // Every move of the panel and the ground is priced here; the ground list hears of them from here.
  m_panel->GetAccess().m_callbacks = this;
  m_ground->GetAccess().m_callbacks = this;
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) {
    delete m_itemInfo;
    m_itemInfo = nullptr;
    return;
  }
  desktop->GetTemplates()->Instantiate(kTradeTemplate, *this, this, kTradeLayer);
  // The page size follows the number of goods places the template made; without any, the default
  // of 12 stays.
  if (!m_goodsSlots.empty()) m_slotsPerPage = int32_t(m_goodsSlots.size());
  // Containers can be attached only now that the template has created the slots they serve.
  m_panel->AttachContainers(this, true);
  m_ground->AttachContainers(this, nullptr);
  // Above the slots, at the bottom left corner of the frame.
  AddChild(m_itemInfo);
  const CUIWindowElement* frame = m_elements.GetWindow(kBackgroundFrame);
  // Falls back to the overlay's own rectangle when the template bound no background frame.
  const CUIRect at = frame ? frame->GetRect() : GetRect();
  m_itemInfo->PlaceAt(at.left, int16_t(at.bottom - CPlayerItemInfo::kHeight));
  m_itemInfo->Reset();
}

CPlayerTrade::~CPlayerTrade() = default;

// Compares the slots' own index, not their position in the list, and returns null when no slot has
// that index.
CPlayerInventorySlot* CPlayerTrade::GetDragSlot(int32_t side, int32_t index) const {
  if (side == 0) {
    for (size_t n = 0; n < m_panel->GetSlotCount(); ++n)
      if (CPlayerInventorySlot* slot = m_panel->GetSlot(n); slot != nullptr && slot->GetIndex() == index)
        return slot;
    return nullptr;
  }
  for (const SSlotButton& s : m_goodsSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button);
        slot != nullptr && slot->GetIndex() == index)
      return slot;
  return nullptr;
}

// The name is offered to the overlay's table, then the panel, then the ground; the first one that
// accepts it ends the search.
void CPlayerTrade::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  if (!m_elements.BindByName(name, element) && !m_panel->BindElement(name, element))
    m_ground->BindElement(name, element);
}

CUIWindowElement* CPlayerTrade::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                  CUIStyle* style, int32_t command) {
  // Three names become drag and drop slots, made by the panel, by the ground or here; any other
  // button takes the visitor's default path.
  if (name == "PLAYER_Inv") return m_panel->CreateSlot(rect, style, this);
  if (name == "CD_INV_Bag") {
    // What lies on the ground is priced as the trader would buy it.
    CPlayerInventorySlot* slot = m_ground->CreateSlot(rect, style, this);
    slot->m_priceMode = CPlayerInventorySlot::PRICE_SELL;
    return slot;
  }
  if (name != "TRADER_Inv") return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  auto* slot = new CPlayerInventorySlot(style, this, INVENTORY_BAG, rect, 0, true);
  slot->SetDesktop(COverlayWindow::m_desktop);
  slot->m_itemInfo = m_itemInfo;
  // Goods show what the player would pay, while ground slots above show what the trader would
  // give.
  slot->m_priceMode = CPlayerInventorySlot::PRICE_BUY;
  return slot;
}

void CPlayerTrade::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  if (name != "TRADER_Inv") return;
  // The position is taken before the push, so the first goods button gets 0. The template's
  // parameter has to be saved in the list and the slot index before the last line replaces it with
  // the click code: the third button gets 2 with the kSecondSide bit, which OnCommand strips again
  // for ClickGoods.
  const int32_t position = int32_t(m_goodsSlots.size());
  m_goodsSlots.push_back({button, button->m_parameter});
  if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button)) slot->SetIndex(button->m_parameter);
  button->m_command = CPlayerInventorySlot::kCommand;
  button->m_parameter = position | CPlayerInventorySlot::kSecondSide;
}

// Without finances the player counts as having no money.
int32_t CPlayerTrade::Money() const { return m_finances != nullptr ? m_finances->GetMoney() : 0; }

// Starts a fresh trade and drops any balance left from the last one. Without a trader there is no
// database and there are no goods, so both payment checks fail and the clicks do nothing.
void CPlayerTrade::Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* traderCharacter,
                        Logic::BK::CWorldTrader* trader, Logic::BK::CWorldFinances* finances,
                        Logic::BK::CWorld* world, Logic::BK::CCombat* level) {
  m_traderCharacter = traderCharacter;
  m_trader = trader;
  m_finances = finances;
  m_page = 0;
  m_database = trader != nullptr ? trader->GetStock().GetDatabase() : nullptr;
  m_panel->SetSources(m_database, finances);
  if (mercenary != nullptr) m_panel->SetCharacter(*mercenary);
  m_ground->SetDatabase(m_database);
  if (mercenary != nullptr) m_ground->Show(*mercenary, world, level);
  if (trader != nullptr) {
    // Sorting is applied to the trader's own stock, before the copy is made. From here on trades
    // change the copy alone; the stock is replaced in OnClose after payment.
    trader->GetStock().SortById();
    m_goods = std::make_unique<Logic::BK::CContainer>(trader->GetStock().GetKind(), m_database);
    m_goods->Assign(trader->GetStock());
  } else {
    m_goods.reset();
  }
  if (traderCharacter != nullptr) m_elements.SetTextNarrow(kName, traderCharacter->name);
  Repage();
  // Has to follow the creation of the new goods before anything refreshes, as the previous access
  // was built on the container just replaced.
  AttachGoods();
  m_balance = 0;
  // Target and shown value start equal and the jump is cleared, so the opening amounts appear at
  // once and later trades roll from them.
  m_traderCounter.target = m_traderCounter.shown = trader != nullptr ? trader->money : 0;
  m_playerCounter.target = m_playerCounter.shown = Money();
  m_traderCounter.jump = m_playerCounter.jump = false;
  // The greeting is chosen by the character's text index: an index of 3 gives 4758 + 3 = 4761. It
  // is looked up in the character texts, whereas SetDialog uses the main texts.
  m_dialogText =
      kTraderGreeting + (traderCharacter != nullptr
                             ? traderCharacter->GetDefinition().values[Logic::BK::CHARVAL_TEXT_INDEX]
                             : 0);
  if (COverlayWindow::m_desktop != nullptr)
    m_elements.SetText(kDialog, COverlayWindow::m_desktop->GetText(kTextCharacter, m_dialogText));
  RefreshSlots();
  if (m_itemInfo != nullptr) m_itemInfo->Reset();
}
// Counts what is already owed: with 500 in the purse and a balance of 200, a stack worth 300 is
// accepted and one worth 301 is not. The 64-bit sum can't overflow.
bool CPlayerTrade::PlayerCanPay(const Logic::BK::CItemStack& stack) const {
  if (m_database == nullptr) return false;
  return int64_t(Money()) - m_balance >= Logic::BK::GetItemStackValue(stack, *m_database);
}

// The trader can spend what the player already owes him: with 100 in money and a balance of 200 he
// can take a stack with a sell value of up to 300. Money stacks are refused as goods.
bool CPlayerTrade::TraderCanPay(const Logic::BK::CItemStack& stack) const {
  if (m_trader == nullptr || m_database == nullptr || IsMoneyStack(m_database, stack)) return false;
  return int64_t(m_trader->money) + m_balance >= Logic::BK::GetItemStackSellValue(*m_database, stack);
}

bool CPlayerTrade::CanMove(uint32_t targetTag, uint32_t sourceTag, const Logic::BK::CItemStack& stack,
                           int32_t targetKind, int32_t targetIndex) {
  // The ground's rules come first and also bind moves within one side, which are otherwise free of
  // any price check.
  if (!m_ground->CanMove(targetTag, sourceTag, stack, targetKind, targetIndex)) return false;
  if (targetTag == sourceTag) return true;
  switch (targetTag) {
    case kTagTrader: {
      // Slot indices count within the page, container keys across all pages: index 5 on page 2
      // with 12 places is key 29. An occupied place is refused, so a drop here never swaps.
      const int32_t key = targetIndex + m_page * m_slotsPerPage;
      if (m_goods != nullptr && m_goods->GetItemAt(key) != nullptr) return false;
      return TraderCanPay(stack);
    }
    case kTagPlayer: {
      // Kinds from SLOT_BACKPACK upwards are looked up as backpack places by index; lower kinds
      // are looked up at index 0.
      const bool backpack = targetKind >= Logic::BK::SLOT_BACKPACK;
      if (!m_panel->GetCopy()
               .GetSlotStack(backpack ? Logic::BK::SLOT_BACKPACK : targetKind, backpack ? targetIndex : 0)
               .IsEmpty())
        return false;
      return PlayerCanPay(stack);
    }
    case kTagGround: {
      if (m_ground->FindPosition(targetIndex) < 0) return false;
      // The index is shifted by the ground access's base index to find the stack in the view, and
      // the place must be empty.
      const Logic::BK::CItemStack* there =
          m_ground->GetView().GetStack(targetIndex + m_ground->GetAccess().m_baseIndex);
      if (there != nullptr && !there->IsEmpty()) return false;
      return PlayerCanPay(stack);
    }
    default:
      return true;
  }
}

// The ground hears of each move, even one within a side. The balance changes just for moves into
// or out of the trader's goods; those between backpack and ground cost nothing. A sale can raise
// the highest goods key, so the pages are counted again.
void CPlayerTrade::OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack& stack) {
  m_ground->OnItemMoved(fromTag, toTag, stack);
  if (fromTag == toTag) return;
  if (toTag == kTagTrader) {
    RecordSale(stack);
    Repage();
  } else if (fromTag == kTagTrader) {
    RecordPurchase(stack);
  }
}

void CPlayerTrade::SetDialog(int32_t text, const Logic::BK::CItemStack* stack, int32_t value) {
  // The number is stored before the desktop check, so GetDialogText answers even without a
  // desktop.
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

// Selling lowers the balance by the sell value, buying raises it by the full value: a sale for 40
// and a purchase for 100 leave 60 to pay. Call it after the stack has moved, as it checks no funds
// itself.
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

// Takes the stack out of the backpack first and puts it back if the trader can't pay or the goods
// don't accept it; both cases give the same refusal.
void CPlayerTrade::ClickPanel(int32_t position) {
  CPlayerInventorySlot* slot = position >= 0 ? m_panel->GetSlot(size_t(position)) : nullptr;
  if (slot == nullptr || m_goods == nullptr) return;
  Logic::BK::CItemStack stack;
  if (!m_panel->TakeSlot(position, stack)) return;
  if (TraderCanPay(stack) && m_goods->AddStack(stack, true)) {
    RecordSale(stack);
    Repage();
    return;
  }
  // Back where it came from: the place it was taken from is empty again.
  m_panel->GetCopy().SetSlot(stack, Logic::BK::SLOT_BACKPACK, slot->GetIndex());
  Refuse(kTextTraderCannotPay);
}

void CPlayerTrade::ClickGoods(int32_t pageSlot) {
  if (m_goods == nullptr || pageSlot < 0) return;
  const int32_t key = pageSlot + m_page * m_slotsPerPage;
  const auto it = m_goods->GetSlots().find(key);
  if (it == m_goods->GetSlots().end() || it->second.IsEmpty()) return;
  Logic::BK::CItemStack rest = it->second;
  // The whole stack has to be affordable, even if just a part of it will fit.
  if (!PlayerCanPay(rest)) {
    Refuse(kTextTooDear);
    return;
  }
  const int16_t before = rest.count;
  // Works on a copy, which is left holding the pieces that found no room.
  if (!m_panel->GetCopy().AddStackPieces(rest)) {
    Refuse(kTextNoRoom);
    return;
  }
  // Charges just the pieces that moved: with 10 before and 4 left over, 6 are bought. The copy is
  // made while the iterator is still valid, ahead of RemoveSlot.
  Logic::BK::CItemStack bought = it->second;
  bought.count = int16_t(before - (rest.IsEmpty() ? 0 : rest.count));
  RecordPurchase(bought);
  m_goods->RemoveSlot(key);
  // Leftover pieces return under the same key, so they stay in the place the player clicked.
  if (!rest.IsEmpty()) m_goods->SetSlot(key, rest);
}

void CPlayerTrade::ClickGround(int32_t position) {
  // Nothing is taken from a ground that cannot be reached (a level at war).
  if (m_goods == nullptr || !m_ground->GetView().IsUsable()) return;
  const Logic::BK::CItemStack* there = m_ground->StackAt(position);
  if (there == nullptr || there->IsEmpty()) return;
  // Copied because the stack is still needed for the price and the sound after TakeAt has removed
  // it from the ground.
  const Logic::BK::CItemStack stack = *there;
  // Money goes straight into the purse, bypassing the balance, and leaves the ground only once
  // PayIn has accepted it.
  if (IsMoneyStack(m_database, stack)) {
    if (!PayIn(m_finances, stack)) return;
    m_ground->TakeAt(position);
    if (const Logic::BK::CItemDescription* d = Describe(m_database, stack)) PlayItemMoveSound(*d, *this);
    return;
  }
  // The goods receive the stack before the ground gives it up, so a refusal needs nothing put
  // back.
  if (TraderCanPay(stack) && m_goods->AddStack(stack, true)) {
    m_ground->TakeAt(position);
    RecordSale(stack);
    Repage();
    return;
  }
  Refuse(kTextTooDear);
}

// A balance of 60 books -60 on the purse and adds 60 to the trader's money. On a refusal balance
// and trader's money stay as they were. Success clears the balance, so the second call, from
// OnClose after MayClose, books nothing twice.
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
  // With an unpaid balance nothing is written back: stock, soldier and ground keep their state.
  if (!Settle()) return;
  if (m_trader != nullptr && m_goods != nullptr) {
    m_goods->Compact();
    m_trader->GetStock().Assign(*m_goods);
  }
  m_panel->WriteBack();
  Logic::BK::CSectorInventory& ground = m_ground->GetView();
  while (!ground.GetPending().empty()) ground.CommitFirstPending();
  // The working goods stay until the next show: the places' drag containers still point at them.
  m_trader = nullptr;
}

void CPlayerTrade::AttachGoods() {
  // A show brings new working goods: their access and the goods places' containers follow them.
  m_containers.clear();
  // The old containers were given a raw pointer to the old access, which is why they are cleared
  // before it is replaced.
  m_goodsAccess =
      std::make_unique<CPlayerItemAccessContainer>(COverlayWindow::m_desktop, kTagTrader, m_goods.get());
  m_goodsAccess->m_swapAllowed = true;
  m_goodsAccess->m_callbacks = this;
  m_goodsAccess->m_baseIndex = m_page * m_slotsPerPage;
  for (const SSlotButton& s : m_goodsSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) {
      slot->m_database = m_database;
      m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
          COverlayWindow::m_desktop, m_goodsAccess.get(), slot, this, CInventoryPanel::kNotifyCommand));
    }
}

void CPlayerTrade::Repage() {
  const int32_t highest = m_goods != nullptr ? m_goods->GetHighestKey() : -1;
  // With 12 places, a highest key of 10 gives one page and 11 gives two: a full last page is
  // followed by an empty one, leaving places to drop goods on. Empty goods give one page, and the
  // inner maximum prevents a division by zero.
  m_pages = std::max(0, highest + 1) / std::max(1, m_slotsPerPage) + 1;
  if (m_page >= m_pages) m_page = m_pages - 1;
}

void CPlayerTrade::SetPage(int32_t page) {
  // Repage keeps m_pages at 1 or more, so the range is valid and paging past either end stays on
  // the last or first page. The access's base index has to move before the refresh, or the slots
  // would show the old page.
  m_page = std::clamp(page, 0, m_pages - 1);
  if (m_goodsAccess != nullptr) m_goodsAccess->m_baseIndex = m_page * m_slotsPerPage;
  RefreshSlots();
}

void CPlayerTrade::RefreshSlots() {
  m_panel->RefreshSlots();
  m_panel->UpdateLoad();
  m_ground->Repage();
  for (const auto& container : m_containers) container->Refresh();
}

bool CPlayerTrade::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case CPlayerInventorySlot::kCommand:
      // A plain click moves; the other activation does nothing here.
      if (!secondary) {
        // The ground flag is tested first, then the goods flag; a parameter with neither is a
        // plain position in the panel. The flag is removed before the position is used.
        if ((uint32_t(parameter) & CPlayerInventorySlot::kGroundList) != 0)
          ClickGround(int32_t(uint32_t(parameter) & ~CPlayerInventorySlot::kGroundList));
        else if ((parameter & CPlayerInventorySlot::kSecondSide) != 0)
          ClickGoods(parameter & ~CPlayerInventorySlot::kSecondSide);
        else
          ClickPanel(parameter);
        RefreshSlots();
      }
      return true;
    // Sent by the drag containers, whose moves are already priced through OnItemMoved, so a
    // refresh is enough.
    case CInventoryPanel::kNotifyCommand:
    case CGroundItemList::kNotifyCommand:
      RefreshSlots();
      return true;
    case kGoodsPrevious:
    case kGoodsNext:
      SetPage(m_page + (command == kGoodsNext ? 1 : -1));
      return true;
    default:
      // The ground gets the remaining commands first, and the base window those it doesn't take.
      if (m_ground->OnCommand(command, parameter)) return true;
      return COverlayWindow::OnCommand(secondary, command, parameter);
  }
}

// Shows both fortunes as if the balance were already paid: with a balance of 60, a trader with
// 1000 rolls to 1060 and a player with 500 to 440. Settle moves the balance into the trader's
// money, so his target stays the same. Once OnClose has cleared the trader, the counters stand
// still.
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
  // The counters advance one step per call, whatever time has passed.
  StepCounters();
  if (m_itemInfo != nullptr) m_itemInfo->UpdateFade(seconds, GetAlpha());
  m_panel->ShowPortrait();
  return COverlayWindow::Update(input, seconds);
}

void CPlayerTrade::RenderOffscreen(float seconds) {
  (void)seconds;
  m_panel->RenderPortrait();
}

}  // namespace Client::Interface
