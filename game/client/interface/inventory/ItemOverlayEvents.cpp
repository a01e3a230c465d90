/*
 * Turns a soldier's event into the item overlay that belongs to it. Each case finds the other
 * party and the overlay's window, gives up with false when one is missing or unfit, fills the
 * window through its Show and only then opens the overlay. Looting also works without a campaign
 * world, while exchange, militia and trade need one.
 */
#include "game/client/interface/inventory/ItemOverlayEvents.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerExchange.h"
#include "game/client/interface/inventory/CPlayerLooting.h"
#include "game/client/interface/inventory/CPlayerMilitia.h"
#include "game/client/interface/inventory/CPlayerTrade.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CPlayer.h"

namespace Client::Interface {

namespace {

constexpr uint32_t kMilitiaFlag = 0x200;

// Either flag is enough: a character who is still dying is refused like a dead one.
bool Gone(const Logic::BK::CWorldCharacter& c) {
  return (c.flags & (Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD)) != 0;
}

// Whether the overlay is the one open now (opening answers whether it was shown before).
bool Open(CDesktop& desktop, int overlay) {
  desktop.OpenOverlay(overlay);
  return desktop.GetOverlayNumber() == overlay;
}

}  // namespace

bool OpenItemOverlayForEvent(CDesktop& desktop, Logic::BK::CCombat& level, Logic::BK::CPlayer& soldier,
                             const Logic::BK::CCharacterEvent& event) {
  // This comes first because the cases below refill overlay windows, which must not happen while
  // an overlay is in use.
  if (desktop.GetOverlay() != nullptr) return false;
  Logic::BK::CSystem* rules = desktop.GetRules();
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  switch (event.type) {
    case Logic::BK::CHAREVENT_CONTAINER_OPENED: {
      Logic::BK::CCombatItem* item = level.GetCombatItem(event.value);
      // The event's value is an item number in the level; the kind is checked before the cast, so
      // any other item yields null and the event is dropped.
      auto* container = item && item->GetKind() == Logic::BK::ITEMKIND_CONTAINER
                            ? static_cast<Logic::BK::CCombatItemContainer*>(item)
                            : nullptr;
      auto* looting = static_cast<CPlayerLooting*>(desktop.GetOverlayWindow(kOverlayLooting));
      if (container == nullptr || looting == nullptr) return false;
      // Without a campaign there is no purse: money stays in the container.
      looting->Show(&soldier.GetCharacter(), &container->GetContainer(),
                    world ? &world->GetFinances() : nullptr);
      return Open(desktop, kOverlayLooting);
    }
    case Logic::BK::CHAREVENT_TRADE: {
      // The value -1 names nobody and is not looked up. A soldier who names himself is refused
      // below, since both sides of the exchange would be the same inventory.
      Logic::BK::CPlayer* other = event.value != -1 ? level.GetPlayer(event.value) : nullptr;
      auto* exchange = static_cast<CPlayerExchange*>(desktop.GetOverlayWindow(kOverlayExchange));
      if (world == nullptr || other == nullptr || other == &soldier || Gone(other->GetCharacter()) ||
          exchange == nullptr)
        return false;
      exchange->Show(&soldier.GetCharacter(), &other->GetCharacter(), &world->GetConfig());
      return Open(desktop, kOverlayExchange);
    }
    case Logic::BK::CHAREVENT_COMMUNICATE: {
      Logic::BK::CPlayer* other = level.GetPlayer(event.value);
      if (world == nullptr || other == nullptr || other == &soldier) return false;
      Logic::BK::CWorldCharacter& c = other->GetCharacter();
      const int32_t side = other->GetSide();
      // Only characters of sides 0, 1 and 5 answer; one of side 2, for example, is refused before
      // any window is touched.
      if ((side != 0 && side != 1 && side != 5) || Gone(c)) return false;
      // The militia flag is tested before trading, so a militia member who also has trade items
      // gets the equipment overlay.
      if ((c.flags & kMilitiaFlag) != 0) {
        auto* militia = static_cast<CPlayerMilitia*>(desktop.GetOverlayWindow(kOverlayMilitia));
        if (militia == nullptr) return false;
        militia->Show(other->GetPosition(), &soldier.GetCharacter(), &c, &world->GetConfig(), world, &level);
        return Open(desktop, kOverlayMilitia);
      }
      // The world is searched by the definition's name only if the definition lists trade items;
      // anyone else has no trader, and the event opens nothing.
      Logic::BK::CWorldTrader* trader =
          c.GetDefinition().tradeItems.empty() ? nullptr : world->FindTrader(c.GetDefinition().name);
      auto* trade = static_cast<CPlayerTrade*>(desktop.GetOverlayWindow(kOverlayTrade));
      if (trader == nullptr || trade == nullptr) return false;
      trade->Show(&soldier.GetCharacter(), &c, trader, &world->GetFinances(), world, &level);
      return Open(desktop, kOverlayTrade);
    }
    default:
      return false;
  }
}

}  // namespace Client::Interface
