// The items lying where a character is, as the inventory screens show them: in a running level the
// level's containers, on the world map the containers and the piles of the character's sector. Stacks are
// numbered as slots; a take is only recorded and applied to its source later, so that a stack put back
// leaves the source untouched.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {

class CCombat;
class CConfigDatabase;
class CSystem;
class CWorld;
class CWorldCharacter;
class CWorldMapSetting;

class CSectorInventory {
 public:
  // Where a slot's stack lies; object names it: the level's container item id, the setting's container id,
  // or the index of the setting's pile.
  enum ESource : int32_t { SOURCE_LEVEL_CONTAINER = 0, SOURCE_SETTING_CONTAINER = 1, SOURCE_LYING = 2 };
  struct SEntry {
    CItemStack stack;
    int32_t source = SOURCE_LEVEL_CONTAINER;
    int32_t object = -1;
    bool operator==(const SEntry&) const = default;
  };
  static constexpr int32_t kDeliveryContainerId = 12345;

  explicit CSectorInventory(const CConfigDatabase* database) : m_database(database) {}

  void Init(const CWorldCharacter& character, CSystem& root);
  // The same with the rules root's world and running level (either may be null).
  void Init(const CWorldCharacter& character, CWorld* world, CCombat* level);
  void Refresh();
  const CItemStack* GetStack(int32_t slot) const;
  bool TakeStack(CItemStack& out, int32_t slot);
  void PutStack(int32_t slot, const CItemStack& stack);
  void CommitFirstPending();
  int32_t FindSlotOfStack(const CItemStack& stack) const;
  int32_t GetHighestSlot() const;

  bool IsUsable() const { return m_usable; }
  CCombat* GetLevel() const { return m_level; }
  CWorldMapSetting* GetSetting() const { return m_setting; }
  const CMatVector3& GetPosition() const { return m_position; }
  const std::map<int32_t, SEntry>& GetSlots() const { return m_slots; }
  const std::list<SEntry>& GetPending() const { return m_pending; }

  int32_t kindMask = 0;  // bit 1 << kind; the screens set it

 private:
  bool IsShown(const CItemStack& stack) const;
  void Apply(const SEntry& change);
  // After piles were dropped from the setting: entries of later piles follow them down.
  void RenumberPiles(int32_t removed);

  const CConfigDatabase* m_database;
  CCombat* m_level = nullptr;
  CWorldMapSetting* m_setting = nullptr;
  CMatVector3 m_position{0.0f, 0.0f, 0.0f};
  bool m_usable = false;
  std::map<int32_t, SEntry> m_slots;
  std::list<SEntry> m_pending;
};

}  // namespace Logic::BK
