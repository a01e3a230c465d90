// The overlay of a squad member's character sheet and inventory: his places and backpack, load,
// camouflage and armour, his portrait dressed as he is, the list of mercenaries items can be given to, and
// the attribute and statistics pages. Escape leaves it open while its split-count window is. It keeps which
// soldiers' equipment it changed, so that the combat screen can have them re-arm or change clothes when it
// closes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/ItemOverlayRules.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

namespace Game::BK {
class CCharacterResources;
}

namespace Logic::BK {
class CCombat;
class CSectorInventory;
class CWorld;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Client::Interface {

class CItemCountWindow;
class CPlayerCharacterContainer;
class CPlayerCharacterStatistics;
class CPlayerCharacterStats;
class CPlayerInventorySlot;
class CPlayerItemAccessInventory;
class CPlayerMercItem;
class CPortraitRenderer;

// Where the sheet finds the world, the running level and the soldiers standing in it. Unset parts come
// from the desktop's rules.
struct SCharacterSheetSources {
  Logic::BK::CWorld* world = nullptr;
  Logic::BK::CCombat* level = nullptr;
  // The level lets soldiers hand items only to those within reach.
  bool distanceRule = true;
  // A soldier's position in the level, by character; false when he stands in none.
  std::function<bool(const Logic::BK::CWorldCharacter&, CMatVector3&)> soldierPosition;
  Game::BK::CCharacterResources* resources = nullptr;
};

class CPlayerCharacter : public COverlayWindow,
                         public CUITemplatesVisitor,
                         public CPlayerInventoryDragDropContainerCallback {
 public:
  // What the screen changed of a soldier's equipment.
  enum EChange : uint32_t {
    kChangedWeapon = 0x1,
    kChangedClothing = 0x2,
    kChangedAmmunition = 0x4,
    kChangedAttachment = 0x8
  };
  enum : uint32_t {
    kBackgroundFrame,
    kBackgroundTitle,
    kCloseButton,
    kArmorTorso,
    kArmorHead,
    kArmorLegs,
    kLoadWeight,
    kItemInfo,
    kName,
    kPortrait,
    kEnergy,
    kHealth,
    kCamoUrban,
    kCamoNight,
    kCamoJungle,
    kCamoDesert,
    kScrollUp,
    kScrollDown,
    kPrevMerc,
    kNextMerc,
    kElementCount
  };
  static constexpr int32_t kEntries = 17;
  static constexpr float kHandingReach = 50.0f;

  CPlayerCharacter(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CPlayerCharacter() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnDragStarted(CPlayerInventoryDragDropContainer& container) override;
  void OnDragEnded(CPlayerInventoryDragDropContainer& container) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RenderOffscreen(float seconds) override;
  void Invalidate() override;
  void OnClose() override;
  bool HasOpenDialog() const override { return m_countWindow != nullptr && m_countWindow->IsVisible(); }

  // The soldier the sheet opens on and where he stands; the change record starts empty.
  void Show(Logic::BK::CWorldCharacter* character, const CMatVector3& position);
  void SetSources(const SCharacterSheetSources& sources) { m_sources = sources; }
  Logic::BK::CWorldCharacter* GetCharacter() const { return m_character; }
  const CMatVector3& GetPosition() const { return m_position; }
  void SetChangeFlag(int32_t characterId, uint32_t flag) { m_changes[characterId] |= flag; }
  bool HasChangeFlag(int32_t characterId, uint32_t flag) const {
    const auto it = m_changes.find(characterId);
    return it != m_changes.end() && (it->second & flag) != 0;
  }

  // A click on a place of the sheet (a panel position); a click on a ground slot.
  void Click(int32_t position);
  void ClickGround(int32_t slot);
  // Shift on a stack: the split window opens for it (stacks of two and more outside the ammunition place).
  bool OpenSplit(int32_t position);
  // The split window's OK with its count; false when nothing moved.
  bool ConfirmSplit(int32_t count);
  // A stack of a place dropped on a mercenary entry; false (sound 24, nothing moved) when he cannot take it.
  bool GiveToEntry(int32_t entry, int32_t position);
  // The stack of a place dropped on the remove area: it is put down where the soldier stands.
  bool DropToRemove(int32_t position);
  // Commits the working copy to the soldier and records what changed.
  void ApplyChanges();
  void OnDragStarted();
  void OnDragEnded();
  void ScrollList(int32_t step);
  void ShowNext(int32_t step);

  // "20/30" for rounds under a weapon with a magazine, else the count alone.
  std::string GetAmmunitionText() const;
  std::u16string GetLoadText() const;
  int32_t GetCamouflage(int32_t kind) const;
  const Logic::BK::CWorldCharacterInventory& GetInventory() const { return m_inventory; }
  // The item place of the kind (and backpack index); null without templates.
  CPlayerInventorySlot* GetPlaceSlot(int32_t kind, int32_t index) const;
  CPlayerMercItem* GetEntry(int32_t n) const {
    return n >= 0 && n < kEntries ? m_entries[size_t(n)] : nullptr;
  }
  int32_t GetListOffset() const { return m_offset; }
  int32_t GetMemberCount() const { return m_memberCount; }
  bool IsScrollDownEnabled() const { return m_offset + 16 < m_memberCount; }
  const std::vector<Logic::BK::CWorldCharacter*>& GetSelectable() const { return m_selectable; }
  int32_t GetRedresses() const { return m_redresses; }
  CPlayerCharacterStats* GetStatsPage() const { return m_stats; }
  CPlayerCharacterStatistics* GetStatisticsPage() const { return m_statistics; }
  CPlayerCharacterContainer* GetGroundPage() const { return m_groundPage; }
  CPortraitRenderer* GetPortrait() const { return m_portrait.get(); }
  int32_t GetShownPage() const { return m_page; }
  CElementTable& GetElements() { return m_elements; }

  // The split-count window, a child of the overlay once the screen makes it.
  CUIWindow* m_countWindow = nullptr;

 private:
  struct SSheetSlot {
    CUIWindowButtonElement* button;
    int32_t kind;
    int32_t index;
  };
  void ShowCharacter(Logic::BK::CWorldCharacter* character);
  void RefreshSlots();
  void RefreshNumbers();
  void RebuildList();
  void UpdateProximity();
  void Redress();
  void CommitGround();
  std::u16string HintFor(const SPanelPlace& place) const;
  bool MayHandTo(const Logic::BK::CWorldCharacter& other) const;
  Logic::BK::CWorld* World() const;
  Logic::BK::CCombat* Level() const;
  const Logic::BK::CConfigDatabase* Database() const;
  SPanelPlace PlaceOf(int32_t position) const;
  void ShowPage(int32_t page);

  CElementTable m_elements;
  SCharacterSheetSources m_sources;
  Logic::BK::CWorldCharacter* m_character = nullptr;
  CMatVector3 m_position;
  Logic::BK::CWorldCharacterInventory m_inventory{nullptr};
  Logic::BK::CWorldCharacterInventory m_saved{nullptr};
  std::vector<SSheetSlot> m_slots;
  // Drags and drops: the places over the working copy, the drop-to-remove area and the entries.
  std::unique_ptr<CPlayerItemAccessInventory> m_access;
  std::vector<std::unique_ptr<CPlayerInventoryDragDropContainer>> m_containers;
  CUIWindowButtonElement* m_removeButton = nullptr;
  std::unique_ptr<CPlayerInventoryDragDropContainerRemove> m_removeArea;
  std::array<std::unique_ptr<CPlayerInventoryDragDropContainerExchange>, kEntries> m_entryContainers;
  std::vector<Logic::BK::CItemStack> m_removed;
  std::unique_ptr<Logic::BK::CSectorInventory> m_ground;
  std::unique_ptr<CPortraitRenderer> m_portrait;
  bool m_redraw = true;
  int32_t m_redresses = 0;
  CItemCountWindow* m_count = nullptr;
  int32_t m_splitPosition = -1;
  CPlayerCharacterStats* m_stats = nullptr;
  CPlayerCharacterStatistics* m_statistics = nullptr;
  CPlayerCharacterContainer* m_groundPage = nullptr;
  int32_t m_page = 0;
  std::array<CPlayerMercItem*, kEntries> m_entries{};
  int32_t m_offset = 0;
  int32_t m_memberCount = 0;
  std::vector<Logic::BK::CWorldCharacter*> m_selectable;
  std::map<int32_t, uint32_t> m_changes;
};

}  // namespace Client::Interface
