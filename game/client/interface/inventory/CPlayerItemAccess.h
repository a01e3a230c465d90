// One item source of an item screen (an inventory, a container, the ground) seen through places: a place
// kind and an index. The screens move stacks only through these accesses, with MoveItemStack.
#pragma once

#include <cstdint>

#include "game/client/interface/inventory/EInventoryPlace.h"
#include "game/logic/strategic/CItemStack.h"

class CUIWindow;

namespace Logic::BK {
class CConfigDatabase;
class CItemDescription;
class CWorldFinances;
}  // namespace Logic::BK

namespace Client::Interface {

class CPlayerItemAccessCallbacks;

class CPlayerItemAccess {
 public:
  // desktop: the window that plays the interface sounds (may be null: silent).
  CPlayerItemAccess(CUIWindow* desktop, uint32_t tag, const Logic::BK::CConfigDatabase* database)
      : m_desktop(desktop), m_tag(tag), m_database(database) {}
  virtual ~CPlayerItemAccess() = default;

  // Null for an empty place, kind 12 or an unknown id.
  virtual const Logic::BK::CItemDescription* GetItemDescription(int32_t kind, int32_t index) = 0;
  // The stack in the source itself; null where the source has no such place.
  virtual const Logic::BK::CItemStack* GetStack(int32_t kind, int32_t index) = 0;
  virtual bool AcceptsWeaponAt(int32_t kind, int32_t index) = 0;
  // Any kind but weapons.
  virtual bool AcceptsOtherAt(int32_t kind, int32_t index) = 0;
  // An empty place gives {-1, 0, 0, 0}.
  virtual void TakeStack(Logic::BK::CItemStack& out, int32_t kind, int32_t index) = 0;
  // False when the stack was not kept (never when CanStore said yes).
  virtual bool PutStack(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) = 0;
  // The source takes this item at all.
  virtual bool CanAccept(const Logic::BK::CItemDescription& description) = 0;
  virtual bool CanTakeFrom(int32_t kind, int32_t index) = 0;
  // Whether PutStack would keep the stack there (stored, or paid in for money): a move asks before it takes
  // anything, so that a stack is never lost on the way.
  virtual bool CanStore(int32_t kind, int32_t index, const Logic::BK::CItemStack& stack) = 0;

  void PlaySound(int32_t sound) const;
  void PlayMoveSound(const Logic::BK::CItemDescription& description) const;

  CUIWindow* GetDesktop() const { return m_desktop; }
  uint32_t GetTag() const { return m_tag; }
  const Logic::BK::CConfigDatabase* GetDatabase() const { return m_database; }
  void SetDatabase(const Logic::BK::CConfigDatabase* database) { m_database = database; }
  const Logic::BK::CItemDescription* Describe(const Logic::BK::CItemStack& stack) const;

  // A drop on an occupied place exchanges the stacks only when both accesses allow it.
  bool m_swapAllowed = false;
  CPlayerItemAccessCallbacks* m_callbacks = nullptr;

 protected:
  CUIWindow* m_desktop;
  uint32_t m_tag;
  const Logic::BK::CConfigDatabase* m_database;
};

// The merge sound.
constexpr int32_t kMergeSound = 55;

// Moves (or swaps, or merges) the stacks of two places; true when done or nothing to do. A refused move
// changes neither place and plays nothing.
bool MoveItemStack(CPlayerItemAccess& source, int32_t sourceKind, int32_t sourceIndex,
                   CPlayerItemAccess& target, int32_t targetKind, int32_t targetIndex);

bool IsStackableKind(int32_t kind);
// Pays a money item into the finances (a looted-money transaction); false, nothing booked, when the
// finances refuse it.
bool CanPayMoneyItem(const Logic::BK::CWorldFinances* finances, const Logic::BK::CItemStack& stack);
bool PayMoneyItem(Logic::BK::CWorldFinances* finances, const Logic::BK::CItemStack& stack);

}  // namespace Client::Interface
