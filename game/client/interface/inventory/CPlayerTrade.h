// The overlay of the trade with a merchant: the soldier's inventory, the merchant's goods and the ground.
// Every move between the merchant and anything else is priced into a running balance; the balance is
// settled in one payment when the overlay closes, and only a payment the purse accepts lets it close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CAnimatedCounter.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CInventoryPanel.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerItemAccessCallbacks.h"
#include "game/client/interface/inventory/CSectorInventory.h"
#include "game/client/interface/inventory/ItemOverlayRules.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

namespace Logic::BK {
class CCombat;
class CConfigDatabase;
class CWorld;
class CWorldCharacter;
class CWorldFinances;
class CWorldTrader;
}  // namespace Logic::BK

namespace Client::Interface {

class CPlayerInventorySlot;
class CPlayerItemAccessContainer;
class CPlayerItemInfo;

class CPlayerTrade : public COverlayWindow, public CUITemplatesVisitor, public CPlayerItemAccessCallbacks {
 public:
  enum : uint32_t { kCloseButton, kBackgroundFrame, kDialog, kName, kTraderWealth, kPortrait, kPlayerWealth };
  static constexpr int32_t kTypeTrade = 18;
  static constexpr int32_t kSaleSound = 26, kPurchaseSound = 23;
  static constexpr int32_t kTextTooDear = 522, kTextTraderCannotPay = 523, kTextBought = 524, kTextSold = 525,
                           kTextNoRoom = 527;

  CPlayerTrade(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CPlayerTrade() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RenderOffscreen(float seconds) override;
  bool MayClose() override;
  void OnClose() override;

  // The rules the overlay trades over; the purse is the player's. The ground list shows what lies around
  // the mercenary in the running level, or in his sector on the world map (level null); without a world
  // and a level nothing can be reached there.
  void Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* traderCharacter,
            Logic::BK::CWorldTrader* trader, Logic::BK::CWorldFinances* finances, Logic::BK::CWorld* world,
            Logic::BK::CCombat* level);

  // Whether a drop of the stack from the source onto the target is accepted (the ground's usability first).
  bool CanMove(uint32_t targetTag, uint32_t sourceTag, const Logic::BK::CItemStack& stack, int32_t targetKind,
               int32_t targetIndex) override;
  void OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack& stack) override;
  bool PlayerCanPay(const Logic::BK::CItemStack& stack) const;
  bool TraderCanPay(const Logic::BK::CItemStack& stack) const;

  // The clicks: a position of the panel's slot list, a goods slot of the shown page, a position of the
  // ground list's page.
  void ClickPanel(int32_t position);
  void ClickGoods(int32_t pageSlot);
  void ClickGround(int32_t position);
  // The payment of the balance; false (nothing paid, nothing credited) when the purse refuses it.
  bool Settle();

  // The drag and drop slot of a backpack place (side 0) or of a goods place of the page (side 1).
  CPlayerInventorySlot* GetDragSlot(int32_t side, int32_t index) const;
  int32_t GetBalance() const { return m_balance; }
  int32_t GetDialogText() const { return m_dialogText; }
  const Logic::BK::CWorldCharacterInventory& GetInventory() const { return m_panel->GetCopy(); }
  CInventoryPanel& GetPanel() { return *m_panel; }
  CSectorInventory& GetGround() { return *m_ground; }
  const Logic::BK::CContainer* GetGoods() const { return m_goods.get(); }
  const CAnimatedCounter& GetTraderCounter() const { return m_traderCounter; }
  const CAnimatedCounter& GetPlayerCounter() const { return m_playerCounter; }
  int32_t GetPageCount() const { return m_pages; }
  int32_t GetSlotsPerPage() const { return m_slotsPerPage; }
  void SetPage(int32_t page);
  // One frame of the two wealth counters.
  void StepCounters();
  CElementTable& GetElements() { return m_elements; }

 private:
  bool RecordSale(const Logic::BK::CItemStack& stack);
  bool RecordPurchase(const Logic::BK::CItemStack& stack);
  void SetDialog(int32_t text, const Logic::BK::CItemStack* stack, int32_t value);
  void Refuse(int32_t text);
  void Repage();
  void RefreshSlots();
  void AttachGoods();
  int32_t Money() const;

  CElementTable m_elements;
  CPlayerItemInfo* m_itemInfo = nullptr;  // a child window of the overlay
  // The soldier's backpack and the ground, whose moves this overlay prices through its callbacks.
  std::unique_ptr<CInventoryPanel> m_panel;
  std::unique_ptr<CSectorInventory> m_ground;
  const Logic::BK::CConfigDatabase* m_database = nullptr;
  Logic::BK::CWorldCharacter* m_traderCharacter = nullptr;
  Logic::BK::CWorldTrader* m_trader = nullptr;
  Logic::BK::CWorldFinances* m_finances = nullptr;
  std::unique_ptr<Logic::BK::CContainer> m_goods;
  std::vector<SSlotButton> m_goodsSlots;
  // Drags between the goods and the rest, priced through this overlay's callbacks.
  std::unique_ptr<CPlayerItemAccessContainer> m_goodsAccess;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
  int32_t m_slotsPerPage = 12;
  int32_t m_page = 0;
  int32_t m_pages = 1;
  int32_t m_balance = 0;
  int32_t m_dialogText = 0;
  CAnimatedCounter m_traderCounter, m_playerCounter;
};

}  // namespace Client::Interface
