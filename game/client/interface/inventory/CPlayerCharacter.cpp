/*
 * Runs the mercenary sheet: worn places, backpack, squad list, values and the pages beside them.
 * ShowCharacter loads a working copy of the inventory; clicks, drags, splits and handing over edit
 * that copy, and ApplyChanges compares it with m_saved, stores it in the character, records what
 * changed and puts down removed stacks. List entries, proximity and portraits follow the character
 * shown. What is taken from m_ground stays pending until CommitGround, which runs on a change of
 * character and on closing.
 */
#include "game/client/interface/inventory/CPlayerCharacter.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/inventory/CItemCountWindow.h"
#include "game/client/interface/inventory/CPlayerCharacterContainer.h"
#include "game/client/interface/inventory/CPlayerCharacterStatistics.h"
#include "game/client/interface/inventory/CPlayerCharacterStats.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/CPlayerMercItem.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "platform/win32/WinCrt.h"

namespace Client::Interface {

namespace {

// A name's position is the index by which m_elements is asked for its element, so names and
// element constants must keep the same order.
const char* const kSheetNames[CPlayerCharacter::kElementCount] = {
    "CD_BackgroundFrame",
    "CD_BackgroundTitle",
    "CD_CloseButton",
    "CD_Armor_Torso",
    "CD_Armor_Head",
    "CD_Armor_Legs",
    "CD_LoadWeight",
    "CD_ItemInfo",
    "CD_Name",
    "CD_Portrait",
    "QV_EP",
    "QV_HP",
    "CD_Camo_Urban",
    "CD_Camo_Night",
    "CD_Camo_Jungle",
    "CD_Camo_Desert",
    "CD_ScrollUp",
    "CD_ScrollDown",
    "CD_PrevMerc",
    "CD_NextMerc",
};
// The place buttons by place kind.
const char* const kPlaceNames[] = {
    "CD_INV_Primary", "CD_INV_Secondary", "CD_INV_Head", "CD_INV_Glasses",      "CD_INV_Torso",
    "CD_INV_Vest",    "CD_INV_Boots",     "CD_INV_Legs", "CD_INV_Primary_Ammo", "CD_INV_Primary_Attachment",
    "CD_INV_Bag",     "CD_INV_Other"};
constexpr int32_t kSheetTemplate = 15;
constexpr int kSheetLayer = 60;
constexpr uint32_t kSheetPortraitSize = 168;
constexpr int32_t kSheetSlotCommand = 425, kSheetDropCommand = 423, kSheetRemoveCommand = 424;
constexpr int32_t kSplitSound = 54, kConsumeSound = 72, kConsumeFlaggedSound = 73;
constexpr int32_t kEntryCommand = 2400;
// Weapons of this class count as having no magazine: RefreshSlots sets no limit and the ammunition
// text leaves out the clip size.
constexpr int32_t kKnifeClass = 3;
// The rules' clothing properties, by the camouflage each line shows.
constexpr int32_t kCamouflageProperties[4] = {2, 3, 1, 0};  // urban, night, jungle, desert
constexpr int32_t kCamouflageTrait = 30;
// A member with either flag still takes a line in the list, but the line is disabled and the step
// buttons pass him over.
constexpr uint32_t kUnlistedFlags = Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD;
constexpr int32_t kSquadText = 793;  // "Squad %s" of the squad's letter
constexpr int32_t kHintWear = 620, kHintUnequip = 621, kHintConsume = 622, kHintConsumeFlagged = 623;

// Copies each byte to one UTF-16 unit, which is right for the digits and slash it is given here.
std::u16string WidenSheet(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

CPlayerCharacter::CPlayerCharacter(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game),
      CUITemplatesVisitor(desktop),
      m_elements(kSheetNames, kElementCount) {
  // Without templates no child, access or container is made, so the other methods have to test
  // these pointers for null.
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) return;
  m_stats = new CPlayerCharacterStats(desktop, rect);
  AddChild(m_stats);
  m_statistics = new CPlayerCharacterStatistics(desktop, rect);
  AddChild(m_statistics);
  m_statistics->Show(false);
  // Instantiate calls back into CreateImageButton, OnButtonConfigured and OnElementCreated. These
  // fill m_elements, m_slots and m_removeButton, on which everything below depends.
  desktop->GetTemplates()->Instantiate(kSheetTemplate, *this, this, kSheetLayer);
  const CUIRect frame = m_elements.GetRect(kBackgroundFrame);
  for (int32_t n = 0; n < kEntries; ++n) {
    // The entries form one column, 8 pixels in from the frame's corner, each a pitch below the
    // last.
    const int16_t left = int16_t(frame.left + 8), top = int16_t(frame.top + 8 + n * CPlayerMercItem::kPitch);
    m_entries[size_t(n)] = new CPlayerMercItem(
        desktop,
        CUIRect{left, top, int16_t(left + CPlayerMercItem::kWidth), int16_t(top + CPlayerMercItem::kHeight)});
    AddChild(m_entries[size_t(n)]);
    m_entries[size_t(n)]->Show(false);
  }
  // The places move stacks by drag and drop over the working copy; the rules' database outlives the sheet.
  Logic::BK::CSystem* rules = desktop->GetRules();
  // The access keeps the address of m_inventory, which is why ShowCharacter assigns to that member
  // and does not replace it.
  m_access = std::make_unique<CPlayerItemAccessInventory>(desktop, kTagPlayer, &m_inventory,
                                                          rules ? &rules->GetConfig() : nullptr, nullptr);
  m_access->m_swapAllowed = true;
  // The ground page: the items lying around the soldier, in the sheet's right column.
  const CUIRect frame2 = m_elements.GetRect(kBackgroundFrame);
  const CUIRect ground{int16_t(frame2.left + 580), int16_t(frame2.top + 84), int16_t(frame2.left + 1136),
                       int16_t(frame2.top + 690)};
  m_groundPage = new CPlayerCharacterContainer(desktop, m_access->GetDatabase(), ground, nullptr, this);
  if (m_groundPage->Build()) {
    AddChild(m_groundPage);
    // The base class is named because the page has a Show of its own, which takes a character. The
    // page stays hidden until ShowPage(2).
    m_groundPage->CUIWindow::Show(false);
    // Drops between the places and the ground commit their pending changes through the page.
    m_access->m_callbacks = m_groundPage;
  } else {
    delete m_groundPage;
    // A null page is a supported state: OnCommand then sends ground clicks to ClickGround.
    m_groundPage = nullptr;
  }
  // The list was filled by the template above. Each place that is an inventory slot gets the
  // database and a container that reports drops with kSheetDropCommand.
  for (const SSheetSlot& s : m_slots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) {
      slot->m_database = m_access->GetDatabase();
      m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
          desktop, m_access.get(), slot, this, kSheetDropCommand, this));
    }
  if (m_removeButton != nullptr) {
    m_removeArea =
        std::make_unique<CPlayerInventoryDragDropContainerRemove>(desktop, this, kSheetRemoveCommand);
    // The remove area collects what is dropped on the button; the kSheetRemoveCommand branch of
    // OnCommand empties it.
    m_removeButton->SetDragDropContainer(m_removeArea.get());
  }
  // Each list entry's button becomes a drop target for handing items over. UpdateProximity sets
  // whose inventory it fills and whether it is enabled.
  for (int32_t n = 0; n < kEntries; ++n) {
    CUIWindowButtonElement* button = m_entries[size_t(n)]->GetElements().GetButton(CPlayerMercItem::kButton);
    if (button == nullptr) continue;
    m_entryContainers[size_t(n)] = std::make_unique<CPlayerInventoryDragDropContainerExchange>(desktop, this);
    button->SetDragDropContainer(m_entryContainers[size_t(n)].get());
  }
  m_count = new CItemCountWindow(desktop, rect);
  AddChild(m_count);
  m_count->Show(false);
  m_countWindow = m_count;
}

CPlayerCharacter::~CPlayerCharacter() = default;

// Gives null both when no place has this kind and index and when its button is not an inventory
// slot.
CPlayerInventorySlot* CPlayerCharacter::GetPlaceSlot(int32_t kind, int32_t index) const {
  for (const SSheetSlot& s : m_slots)
    if (s.kind == kind && s.index == index) return dynamic_cast<CPlayerInventorySlot*>(s.button);
  return nullptr;
}

void CPlayerCharacter::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

CUIWindowElement* CPlayerCharacter::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                      CUIStyle* style, int32_t command) {
  if (name == "CD_INV_Drop") return new CPlayerInventorySlotRemove(COverlayWindow::m_desktop, style, rect);
  // A name's position in kPlaceNames is its slot kind, so the table must follow the order of the
  // inventory's slot constants.
  for (int32_t kind = 0; kind < int32_t(std::size(kPlaceNames)); ++kind)
    if (name == kPlaceNames[kind]) {
      auto* slot = new CPlayerInventorySlot(style, this, kind, rect, 0, true);
      slot->SetDesktop(COverlayWindow::m_desktop);
      // A press drags, Shift with a press uses the item, the other button splits a stack.
      slot->SetFlags(slot->GetFlags() | kUISecondaryEnabled);
      return slot;
    }
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
}

void CPlayerCharacter::OnDragStarted(CPlayerInventoryDragDropContainer&) { OnDragStarted(); }
void CPlayerCharacter::OnDragEnded(CPlayerInventoryDragDropContainer&) { OnDragEnded(); }

void CPlayerCharacter::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  if (name == "CD_INV_Drop") {
    button->m_command = kSheetRemoveCommand;
    m_removeButton = button;
    return;
  }
  for (int32_t kind = 0; kind < int32_t(std::size(kPlaceNames)); ++kind) {
    if (name != kPlaceNames[kind]) continue;
    // Backpack buttons bring their index as the template's parameter; other kinds have a single
    // place, 0. It must be read before the parameter is replaced below by the list position, which
    // PlaceOf later turns back into kind and index.
    const int32_t index = kind == Logic::BK::SLOT_BACKPACK ? button->m_parameter : 0;
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button)) slot->SetIndex(index);
    button->m_command = kSheetSlotCommand;
    button->m_parameter = int32_t(m_slots.size());
    m_slots.push_back({button, kind, index});
    return;
  }
}

Logic::BK::CWorld* CPlayerCharacter::World() const {
  // A world set in m_sources takes precedence over the desktop's. Level() works the same way.
  if (m_sources.world != nullptr) return m_sources.world;
  Logic::BK::CSystem* rules = COverlayWindow::m_desktop ? COverlayWindow::m_desktop->GetRules() : nullptr;
  return rules ? rules->GetWorld() : nullptr;
}

Logic::BK::CCombat* CPlayerCharacter::Level() const {
  if (m_sources.level != nullptr) return m_sources.level;
  Logic::BK::CSystem* rules = COverlayWindow::m_desktop ? COverlayWindow::m_desktop->GetRules() : nullptr;
  Logic::BK::CSystemLevelInstance* level = rules ? rules->GetLevelInstance() : nullptr;
  // Null means that no tactical level is running, and callers then follow the rules of the
  // strategic map.
  return level ? &level->GetCombat() : nullptr;
}

const Logic::BK::CConfigDatabase* CPlayerCharacter::Database() const {
  Logic::BK::CWorld* world = World();
  return world ? &world->GetConfig() : nullptr;
}

SPanelPlace CPlayerCharacter::PlaceOf(int32_t listPosition) const {
  if (listPosition < 0 || listPosition >= int32_t(m_slots.size())) return {};
  const SSheetSlot& s = m_slots[size_t(listPosition)];
  if (s.kind < Logic::BK::SLOT_BACKPACK) return {s.kind, 0};
  if (s.kind == Logic::BK::SLOT_BACKPACK) return {s.kind, s.index};
  // Kinds after the backpack have no place in the inventory; the invalid place makes callers skip
  // them.
  return {};
}

void CPlayerCharacter::Show(Logic::BK::CWorldCharacter* character, const CMatVector3& position) {
  m_position = position;
  // Change flags are gathered per player id for as long as the sheet is open, so they are reset
  // here and not when another soldier is chosen.
  m_changes.clear();
  m_offset = 0;
  // The list comes first, because ShowCharacter marks the selected entry and sets who accepts
  // items from the characters the entries hold.
  RebuildList();
  ShowCharacter(character);
}

void CPlayerCharacter::ShowCharacter(Logic::BK::CWorldCharacter* character) {
  m_character = character;
  // With no soldier the old display stays as it is; m_character is already null, which makes the
  // editing methods return early.
  if (character == nullptr) return;
  // In a level the soldier may have moved since the sheet was opened, and m_position is where
  // ApplyChanges drops removed items.
  if (Level() != nullptr && m_sources.soldierPosition) m_sources.soldierPosition(*character, m_position);
  // A fresh copy bound to the current database, assigned in place so that the pointer in m_access
  // stays good.
  m_inventory = Logic::BK::CWorldCharacterInventory(Database());
  m_inventory.Assign(character->inventory);
  // The places reach the campaign's items and purse: a campaign started after the sheet was made brings
  // its own.
  Logic::BK::CWorld* world = World();
  Logic::BK::CWorldFinances* finances = world != nullptr ? &world->GetFinances() : nullptr;
  if (m_access != nullptr && Database() != nullptr &&
      (m_access->GetDatabase() != Database() || m_access->GetFinances() != finances)) {
    // This destroys the old access, so each container must be given the new one before it is used
    // again. The swap flag and the callbacks belong to the access and have to be set anew.
    m_access = std::make_unique<CPlayerItemAccessInventory>(COverlayWindow::m_desktop, kTagPlayer,
                                                            &m_inventory, Database(), finances);
    m_access->m_swapAllowed = true;
    m_access->m_callbacks = m_groundPage;
    for (const auto& container : m_containers) {
      container->SetAccess(m_access.get());
      container->GetSlot()->m_database = Database();
    }
  }
  // The state against which ApplyChanges compares; it has to equal the copy before the first edit.
  m_saved = Logic::BK::CWorldCharacterInventory(Database());
  m_saved.Assign(m_inventory);
  m_elements.SetTextNarrow(kName, character->name);
  RefreshSlots();
  RefreshNumbers();
  if (m_stats != nullptr) m_stats->SetCharacter(character);
  if (m_statistics != nullptr) m_statistics->ShowStatistics(character->statistics);
  if (Database() != nullptr) {
    // Must run before m_ground is replaced, or the pickups still pending in the old one would be
    // lost with it.
    CommitGround();
    m_ground = std::make_unique<Logic::BK::CSectorInventory>(Database());
    m_ground->kindMask = 127;
    m_ground->Init(*character, World(), Level());
  }
  if (m_groundPage != nullptr) m_groundPage->Show(*character, World(), Level());
  Redress();
  // Entries are matched by pointer, so a soldier scrolled out of the list leaves no entry marked.
  for (CPlayerMercItem* entry : m_entries)
    if (entry != nullptr) entry->SetSelected(entry->GetCharacter() == character);
  // Who can receive items depends on the soldier shown, so this is worked out again for each one.
  UpdateProximity();
}

// Dresses the portraits from the character's own inventory and not from the working copy, so the
// copy must have been stored in him first, as ApplyChanges does.
void CPlayerCharacter::Redress() {
  ++m_redresses;
  m_redraw = true;
  const Logic::BK::CConfigDatabase* database = Database();
  Game::BK::CCharacterResources* resources = m_sources.resources ? m_sources.resources
                                             : m_game            ? m_game->GetCharacterResources()
                                                                 : nullptr;
  if (m_character == nullptr || database == nullptr || resources == nullptr || CDspMain::Get() == nullptr)
    return;
  // The portrait's target needs a display; it is made for the first soldier dressed.
  if (m_portrait == nullptr)
    m_portrait = std::make_unique<CPortraitRenderer>(kSheetPortraitSize, kSheetPortraitSize);
  const CPortraitCharacter dressed = CPortraitCharacter::From(*m_character, *database);
  m_portrait->SetCharacter(*resources, dressed, true);
  // The soldier's small picture in the list gets the same clothes and is marked for drawing as
  // well.
  for (CPlayerMercItem* entry : m_entries)
    if (entry != nullptr && entry->GetCharacter() == m_character && entry->GetPortrait() != nullptr) {
      entry->GetPortrait()->SetCharacter(*resources, dressed, true);
      entry->m_redraw = true;
    }
}

// Gives "24/30" for 24 rounds and a magazine of 30, the count alone without a weapon or with one
// of the knife class, and nothing for an empty place.
std::string CPlayerCharacter::GetAmmunitionText() const {
  const Logic::BK::CItemStack& rounds = m_inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0);
  if (rounds.IsEmpty()) return {};
  const Logic::BK::CItemDescription* weapon = m_inventory.GetWeapon();
  if (weapon != nullptr && weapon->GetWeapon().weaponClass != kKnifeClass)
    return std::to_string(rounds.count) + "/" + std::to_string(weapon->GetWeapon().clipSize);
  return std::to_string(rounds.count);
}

void CPlayerCharacter::RefreshSlots() {
  const Logic::BK::CItemDescription* weapon = m_inventory.GetWeapon();
  // -1 stands for no limit, when there is no weapon or it has no magazine.
  const int32_t magazine =
      weapon != nullptr && weapon->GetWeapon().weaponClass != kKnifeClass ? weapon->GetWeapon().clipSize : -1;
  for (const auto& container : m_containers) {
    container->Refresh();
    if (container->GetSlot()->GetSlotKind() == Logic::BK::SLOT_AMMUNITION)
      container->GetSlot()->m_countLimit = magazine;
  }
  const Logic::BK::CConfigDatabase* database = Database();
  for (size_t i = 0; i < m_slots.size(); ++i) {
    const SPanelPlace place = PlaceOf(int32_t(i));
    SSlotButton button{m_slots[i].button, m_slots[i].index};
    if (!place.IsValid()) continue;
    // Inventory slots draw their stack themselves and need just the hint; plain buttons get
    // picture and text below.
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button.button)) {
      slot->m_toolTip = HintFor(place);
      continue;  // the slot draws its own stack
    }
    ShowStackOn(button, COverlayWindow::m_desktop, database,
                m_inventory.GetSlotStack(place.slot, place.place), -1);
    if (button.button != nullptr) button.button->m_toolTip = HintFor(place);
    if (place.slot == Logic::BK::SLOT_AMMUNITION && button.button != nullptr) {
      const std::string text = GetAmmunitionText();
      if (!text.empty()) button.button->m_text = WidenSheet(text);
    }
  }
}

// Worn items get the unequip hint. In the backpack the kind decides: consumables have two texts,
// ammunition and collectibles have none, and everything else can be worn. An empty place gives an
// empty hint.
std::u16string CPlayerCharacter::HintFor(const SPanelPlace& place) const {
  const Logic::BK::CItemStack& stack = m_inventory.GetSlotStack(place.slot, place.place);
  const Logic::BK::CItemDescription* d = Describe(Database(), stack);
  if (d == nullptr || COverlayWindow::m_desktop == nullptr) return {};
  int32_t hint = kHintUnequip;
  if (place.IsBackpack()) {
    switch (d->GetKind()) {
      case Logic::BK::ITEM_KIND_CONSUMABLE:
        hint = d->GetConsumable().consumableKind == 1 ? kHintConsumeFlagged : kHintConsume;
        break;
      case Logic::BK::ITEM_KIND_AMMUNITION:
      case Logic::BK::ITEM_KIND_COLLECTIBLE:
        return {};
      default:
        hint = kHintWear;
        break;
    }
  }
  // The hint names the item where its text says; the text is data, so nothing else in it is a format.
  std::u16string text = COverlayWindow::m_desktop->GetText(kTextHelp, hint);
  // The mark is replaced by hand, 2 characters for the item's name; a text without it is shown
  // unchanged.
  const size_t mark = text.find(u"%s");
  if (mark != std::u16string::npos)
    text.replace(mark, 2, COverlayWindow::m_desktop->GetText(kTextEquipment, d->GetId()));
  return text;
}

std::u16string CPlayerCharacter::GetLoadText() const {
  if (m_character == nullptr) return {};
  return LoadText(m_inventory.GetWeight(),
                  int32_t(m_character->GetDerivedValue(Logic::BK::DERIVED_CARRYING_CAPACITY, nullptr)));
}

int32_t CPlayerCharacter::GetCamouflage(int32_t kind) const {
  if (m_character == nullptr || kind < 0 || kind > 3) return 0;
  // The trait adds a flat 20 to what the clothes give: clothing worth 35 shows 55. The sum is not
  // capped.
  return m_inventory.GetClothingValue(kCamouflageProperties[kind]) +
         (m_character->HasTrait(kCamouflageTrait) ? 20 : 0);
}

void CPlayerCharacter::RefreshNumbers() {
  if (m_character == nullptr) return;
  m_elements.SetText(kLoadWeight, GetLoadText());
  // Adding k to kCamoUrban relies on the four camouflage elements following each other as urban,
  // night, jungle, desert, the order of kCamouflageProperties.
  for (uint32_t k = 0; k < 4; ++k) m_elements.SetTextInt(kCamoUrban + k, GetCamouflage(int32_t(k)), "%");
  m_elements.SetTextInt(kArmorLegs, m_inventory.GetArmor(2, 0));
  m_elements.SetTextInt(kArmorHead, m_inventory.GetArmor(0, 0));
  m_elements.SetTextInt(kArmorTorso, m_inventory.GetArmor(1, 0));
  m_elements.SetTextIntPair(kHealth, m_character->GetRoundedPoints(0), m_character->GetConditionMaximum(0));
  m_elements.SetTextIntPair(kEnergy, m_character->GetRoundedPoints(1), m_character->GetConditionMaximum(1));
}

// Makes the edits of the working copy real. It stores the copy, flags what differs from m_saved,
// puts down the removed stacks and takes the result as the new baseline. Each method that edits
// m_inventory has to end here, or its change is lost when the copy is next loaded.
void CPlayerCharacter::ApplyChanges() {
  if (m_character == nullptr) return;
  RefreshSlots();
  // Stored before Redress below, which reads the clothes from the character.
  m_character->inventory.Assign(m_inventory);
  const int32_t id = m_character->playerId;
  const auto differs = [this](int32_t slot) {
    return PlaceDiffers(m_inventory.GetSlotStack(slot, 0), m_saved.GetSlotStack(slot, 0));
  };
  // Flags are added with |=, so a weapon changed and later changed back stays marked until Show
  // clears the map.
  if (differs(Logic::BK::SLOT_WEAPON)) m_changes[id] |= kChangedWeapon;
  if (differs(Logic::BK::SLOT_ATTACHMENT)) m_changes[id] |= kChangedAttachment;
  if (differs(Logic::BK::SLOT_AMMUNITION)) m_changes[id] |= kChangedAmmunition;
  if (differs(Logic::BK::SLOT_CAP) || differs(Logic::BK::SLOT_GLASSES) || differs(Logic::BK::SLOT_TORSO) ||
      !m_inventory.SameStack(Logic::BK::SLOT_VEST, m_saved) ||
      !m_inventory.SameStack(Logic::BK::SLOT_FEET, m_saved) ||
      !m_inventory.SameStack(Logic::BK::SLOT_LEGS, m_saved)) {
    m_changes[id] |= kChangedClothing;
    // Only clothing leads to new portraits here; a change of weapon, attachment or ammunition does
    // not.
    Redress();
  }
  if (!m_removed.empty()) {
    bool placed = false;
    // In a level the stacks land at the soldier's position; otherwise they go to the sector's
    // ground, if that is usable.
    if (Logic::BK::CCombat* level = Level())
      placed = level->DropItemsAt(m_position, true, true, m_removed) != nullptr;
    else if (m_ground != nullptr && m_ground->IsUsable()) {
      for (const Logic::BK::CItemStack& s : m_removed) {
        // Looks for the first empty ground slot, anew for each stack because the last one has just
        // filled a slot.
        int32_t free = 0;
        while (m_ground->GetStack(free) != nullptr) ++free;
        m_ground->PutStack(free, s);
      }
      placed = true;
    }
    // Nowhere to put them down: they stay with the soldier.
    if (!placed)
      for (Logic::BK::CItemStack s : m_removed) m_inventory.AddStackPieces(s);
    m_removed.clear();
    // Stored again, since stacks that could not be put down have just gone back into the copy.
    m_character->inventory.Assign(m_inventory);
  }
  // Without this the next call would find the same differences and dress the portraits again.
  m_saved.Assign(m_inventory);
}

// Positions below kSlotCount are worn places, later ones backpack places, as OnCommand encodes
// them. A worn item goes to the backpack, a consumable is used, and other backpack items are put
// on.
void CPlayerCharacter::Click(int32_t position) {
  const SPanelPlace place = PanelPlace(position);
  if (m_character == nullptr || !place.IsValid()) return;
  // Taken by value, because the calls below change the slot it came from.
  const Logic::BK::CItemStack stack = m_inventory.GetSlotStack(place.slot, place.place);
  const Logic::BK::CItemDescription* d = Describe(Database(), stack);
  if (d == nullptr) return;
  if (!place.IsBackpack()) {
    if (m_inventory.UnequipToBackpack(place.slot, -1)) PlayItemMoveSound(*d, *this);
  } else if (d->GetKind() == Logic::BK::ITEM_KIND_CONSUMABLE) {
    // Condition 1 is the one RefreshNumbers shows as energy. One piece is used up even if the
    // soldier is already at his maximum.
    m_character->RestoreCondition(1, float(d->GetConsumable().efficiency));
    m_inventory.UsePiece(place.slot, place.place);
    PlaySound(d->GetConsumable().consumableKind == 1 ? kConsumeFlaggedSound : kConsumeSound);
  } else if (d->GetKind() != Logic::BK::ITEM_KIND_AMMUNITION) {
    // Backpack ammunition is left alone by a click. Other items need an equipment place before the
    // backpack, and the inventory must allow them.
    const int32_t target = Logic::BK::GetEquipmentSlotForItem(*d);
    if (target != Logic::BK::SLOT_AMMUNITION && target < Logic::BK::SLOT_BACKPACK &&
        m_inventory.CanEquip(*d) && m_inventory.EquipFromBackpack(target, place.place))
      PlayItemMoveSound(*d, *this);
  }
  ApplyChanges();
  RefreshNumbers();
}

void CPlayerCharacter::ClickGround(int32_t slot) {
  if (m_character == nullptr || m_ground == nullptr || !m_ground->IsUsable()) return;
  const Logic::BK::CItemStack* there = m_ground->GetStack(slot);
  const Logic::BK::CItemDescription* d = there ? Describe(Database(), *there) : nullptr;
  if (d == nullptr) return;
  // Copied because TakeStack changes the ground to which "there" points.
  Logic::BK::CItemStack stack = *there;
  if (IsMoneyItem(*d)) {
    Logic::BK::CWorld* world = World();
    Logic::BK::CItemStack taken;
    // Money goes to the campaign's purse and not to the backpack; it leaves the ground only if it
    // was paid in.
    if (world != nullptr && PayIn(&world->GetFinances(), stack)) m_ground->TakeStack(taken, slot);
  } else if (m_inventory.AddStackPieces(stack)) {
    Logic::BK::CItemStack taken;
    m_ground->TakeStack(taken, slot);
    PlayItemMoveSound(*d, *this);
    // AddStackPieces leaves in stack what did not fit: of 10 pieces with room for 6, the whole
    // stack is taken and 4 go back to the same ground slot.
    if (!stack.IsEmpty()) m_ground->PutStack(slot, stack);
  }
  ApplyChanges();
  RefreshNumbers();
}

bool CPlayerCharacter::OpenSplit(int32_t position) {
  const SPanelPlace place = PanelPlace(position);
  if (m_character == nullptr || !place.IsValid() || place.slot == Logic::BK::SLOT_AMMUNITION) return false;
  const Logic::BK::CItemStack stack = m_inventory.GetSlotStack(place.slot, place.place);
  const Logic::BK::CItemDescription* d = Describe(Database(), stack);
  // A split needs two pieces or more of a stackable item; the ammunition place was ruled out
  // above.
  if (d == nullptr || !d->IsStackable() || stack.count < 2) return false;
  m_splitPosition = position;
  if (m_count != nullptr) {
    // The sheet stays disabled while the count window is open; the OK and cancel commands enable
    // it again.
    SetEnabled(false, false);
    m_count->SetEnabled(true, true);
    m_count->Open(place.slot, place.place, stack, Database());
    m_count->Show(true);
  }
  return true;
}

bool CPlayerCharacter::ConfirmSplit(int32_t count) {
  const SPanelPlace place = PanelPlace(m_splitPosition);
  // Forgotten before the checks, so a failed split leaves no position behind for a later
  // confirmation.
  m_splitPosition = -1;
  if (m_character == nullptr || !place.IsValid()) return false;
  if (!m_inventory.SplitStack(place.slot, place.place, count)) return false;
  ApplyChanges();
  PlaySound(kSplitSound);
  return true;
}

// Tells whether the soldier shown may pass items to another. In a level with the distance rule
// their distance decides; on the map it is the sector, if it is open, and otherwise the squad. He
// may not hand items to himself.
bool CPlayerCharacter::MayHandTo(const Logic::BK::CWorldCharacter& other) const {
  if (m_character == nullptr || &other == m_character) return false;
  if (Level() != nullptr && m_sources.distanceRule) {
    CMatVector3 a, b;
    // If either position is unknown the answer is no, since the distance cannot be judged.
    if (!m_sources.soldierPosition || !m_sources.soldierPosition(*m_character, a) ||
        !m_sources.soldierPosition(other, b))
      return false;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= kHandingReach;
  }
  Logic::BK::CWorld* world = World();
  if (world == nullptr) return false;
  // Both are looked up by name, so either one missing from the troops refuses the exchange.
  const Logic::BK::CWorldObjectPlayer* self = world->GetTroops().FindPlayerObject(m_character->name);
  const Logic::BK::CWorldObjectPlayer* them = world->GetTroops().FindPlayerObject(other.name);
  if (self == nullptr || them == nullptr) return false;
  const Logic::BK::SSectorEntry* sector =
      world->GetWorldMap().FindSectorAt(self->position.x, self->position.y);
  if (sector != nullptr) {
    // A sector counts as open if all its locations have function 0, 1 or 5; one without locations
    // is open too.
    bool open = true;
    for (const Logic::BK::CWorldObjectLocation* l :
         world->GetWorldMap().GetLocations().GetLocationsInSector(sector->id)) {
      const int32_t kind = l->definition.function;
      open = open && (kind == 0 || kind == 1 || kind == 5);
    }
    if (open) {
      const Logic::BK::SSectorEntry* theirs =
          world->GetWorldMap().FindSectorAt(them->position.x, them->position.y);
      // In an open sector this settles it: being in the same sector is enough, and squad mates in
      // another sector are refused.
      return theirs != nullptr && theirs->id == sector->id;
    }
  }
  // Elsewhere only squad mates stand together; a mercenary of no squad has no mates.
  return self->assignment == Logic::BK::ASSIGN_SQUAD && them->assignment == Logic::BK::ASSIGN_SQUAD &&
         self->assignmentTarget == them->assignmentTarget;
}

void CPlayerCharacter::UpdateProximity() {
  for (int32_t n = 0; n < kEntries; ++n) {
    CPlayerMercItem* entry = m_entries[size_t(n)];
    if (entry == nullptr) continue;
    Logic::BK::CWorldCharacter* c = entry->GetCharacter();
    entry->SetAccepting(c != nullptr && MayHandTo(*c));
    if (CPlayerInventoryDragDropContainerExchange* exchange = m_entryContainers[size_t(n)].get()) {
      exchange->m_enabled = entry->IsAccepting();
      // The soldier on show is edited through the working copy. Writing to his own inventory would
      // be undone by the next ApplyChanges, which overwrites it.
      exchange->m_target = c == m_character ? &m_inventory : c != nullptr ? &c->inventory : nullptr;
    }
  }
}

bool CPlayerCharacter::GiveToEntry(int32_t entry, int32_t position) {
  CPlayerMercItem* item = GetEntry(entry);
  const SPanelPlace place = PanelPlace(position);
  if (m_character == nullptr || item == nullptr || !place.IsValid() || !item->IsAccepting()) {
    // An entry out of reach answers with the refusal sound, as does a full inventory further down.
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CWorldCharacter* other = item->GetCharacter();
  const Logic::BK::CItemStack stack = m_inventory.GetSlotStack(place.slot, place.place);
  if (other == nullptr || stack.IsEmpty()) return false;
  // A separate copy, because AddStackPieces reduces it to what the other could not take while
  // stack keeps the original for the sound.
  Logic::BK::CItemStack rest = stack;
  // The other's inventory is changed directly, with no working copy and no change flags;
  // ApplyChanges below covers the giver alone.
  if (!other->inventory.AddStackPieces(rest)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CItemStack taken;
  m_inventory.TakeFromSlot(taken, place.slot, place.place);
  if (!rest.IsEmpty()) {
    // The stack taken out is reused with a smaller count, so its other values are kept: of 30
    // pieces with room for 20, 10 return to the place.
    taken.count = rest.count;
    m_inventory.SetSlot(taken, place.slot, place.place);
  }
  if (const Logic::BK::CItemDescription* d = Describe(Database(), stack)) PlayItemMoveSound(*d, *this);
  ApplyChanges();
  RefreshNumbers();
  return true;
}

bool CPlayerCharacter::DropToRemove(int32_t position) {
  const SPanelPlace place = PanelPlace(position);
  if (m_character == nullptr || !place.IsValid()) return false;
  Logic::BK::CItemStack taken;
  m_inventory.TakeFromSlot(taken, place.slot, place.place);
  if (taken.IsEmpty()) return false;
  // Only queued here; ApplyChanges puts it on the ground, or back into the backpack if there is
  // nowhere to drop it.
  m_removed.push_back(taken);
  ApplyChanges();
  RefreshNumbers();
  // Picks sound 56 or 57 at random.
  PlaySound(56 + Game::BK::PresentationRand() % 2);
  return true;
}

void CPlayerCharacter::OnDragStarted() {
  // Relies on the accepting state that UpdateProximity set when the soldier was shown; positions
  // are not measured again for the drag.
  for (CPlayerMercItem* entry : m_entries)
    if (entry != nullptr && entry->GetCharacter() != nullptr) entry->ShowRefusal(!entry->IsAccepting());
}

void CPlayerCharacter::OnDragEnded() {
  for (CPlayerMercItem* entry : m_entries)
    if (entry != nullptr) entry->ShowRefusal(false);
}

// Walks all squads once to fill the visible entries, the selectable soldiers and the member count.
// The pointers it keeps lead into the world's members, so it has to run again when the squads
// change.
void CPlayerCharacter::RebuildList() {
  m_selectable.clear();
  m_memberCount = 0;
  int32_t filled = 0;
  Logic::BK::CWorld* world = World();
  if (world != nullptr) {
    for (const auto& squad : world->GetTroops().GetPlayerSquads()) {
      for (Logic::BK::CWorldObjectPlayer* member : squad->members) {
        if (member == nullptr) continue;
        Logic::BK::CWorldCharacter& c = member->character;
        const bool listed = (c.flags & kUnlistedFlags) == 0;
        if (listed) m_selectable.push_back(&c);
        // Counts members outside the visible window too, since the buttons below depend on the
        // total. With an offset of 2 the first two are counted and skipped.
        const int32_t n = m_memberCount++;
        if (n < m_offset || filled >= kEntries) continue;
        CPlayerMercItem* entry = m_entries[size_t(filled++)];
        if (entry == nullptr) continue;
        std::u16string squadText = COverlayWindow::m_desktop != nullptr
                                       ? COverlayWindow::m_desktop->GetText(kTextMain, kSquadText)
                                       : u"%s";
        const size_t mark = squadText.find(u"%s");
        // Squad 0 is A and 25 is Z; after that the letters start over, so 26 is A again.
        const std::u16string letter(1, char16_t(u'A' + squad->index % 26));
        if (mark != std::u16string::npos) squadText.replace(mark, 2, letter);
        entry->SetCharacter(&c, squadText);
        entry->SetEnabled(listed);
      }
    }
  }
  // Entries left over are emptied, so no soldier from an earlier list stays in them.
  for (int32_t n = filled; n < kEntries; ++n)
    if (m_entries[size_t(n)] != nullptr) m_entries[size_t(n)]->SetCharacter(nullptr, {});
  // Set last, when the offset and the number of members are settled.
  m_elements.SetEnabled(kScrollUp, m_offset > 0);
  m_elements.SetEnabled(kScrollDown, IsScrollDownEnabled());
  m_elements.SetEnabled(kPrevMerc, m_memberCount > 1);
  m_elements.SetEnabled(kNextMerc, m_memberCount > 1);
}

void CPlayerCharacter::ScrollList(int32_t step) {
  if (step < 0 && m_offset > 0) --m_offset;
  if (step > 0 && IsScrollDownEnabled()) ++m_offset;
  RebuildList();
  // The entries now hold other soldiers, so the selection mark and the accepting states have to be
  // set again.
  ShowCharacter(m_character);
}

void CPlayerCharacter::ShowNext(int32_t step) {
  if (m_selectable.empty()) return;
  const auto it = std::find(m_selectable.begin(), m_selectable.end(), m_character);
  const int32_t count = int32_t(m_selectable.size());
  // A soldier not in the list, for instance a dying one, leads to the first selectable one
  // whatever the step.
  int32_t n = it == m_selectable.end() ? 0 : int32_t(it - m_selectable.begin()) + step;
  // Wraps at both ends: with 4 soldiers, -1 becomes ((-1 % 4) + 4) % 4 = 3. The added count is
  // needed because % keeps the sign in C++.
  n = ((n % count) + count) % count;
  ShowCharacter(m_selectable[size_t(n)]);
}

// Page 0 shows the values, 1 the statistics and 2 the ground; another number hides all three.
void CPlayerCharacter::ShowPage(int32_t page) {
  m_page = page;
  if (m_stats != nullptr) m_stats->Show(page == 0);
  if (m_statistics != nullptr) m_statistics->Show(page == 1);
  if (m_groundPage != nullptr) m_groundPage->CUIWindow::Show(page == 2);
}

bool CPlayerCharacter::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // With nobody shown, only a click on a list entry has something to work on; the rest goes to the
  // base class.
  if (m_character == nullptr && command != kEntryCommand)
    return COverlayWindow::OnCommand(secondary, command, parameter);
  switch (command) {
    case 419:
    case 420:
      ScrollList(command == 420 ? 1 : -1);
      return true;
    case 421:
    case 422:
      ShowNext(command == 421 ? 1 : -1);
      return true;
    case kSheetDropCommand:
      // The container has already changed the working copy by the time this arrives, so it only
      // remains to store and show the result. The base class still gets the command.
      if (!secondary) {
        ApplyChanges();
        RefreshNumbers();
      }
      return COverlayWindow::OnCommand(secondary, command, parameter);
    case kSheetRemoveCommand:
      if (m_removeArea != nullptr && !m_removeArea->m_removed.empty()) {
        for (const Logic::BK::CItemStack& stack : m_removeArea->m_removed) m_removed.push_back(stack);
        // Emptied before ApplyChanges, so a repeated command cannot drop the same stacks twice.
        m_removeArea->m_removed.clear();
        ApplyChanges();
        RefreshNumbers();
        PlaySound(56 + Game::BK::PresentationRand() % 2);
      }
      return true;
    case kSheetSlotCommand: {
      if ((parameter & kSecondSideBit) != 0) {
        // The ground page keeps its own view of the ground and moves its stacks by drag and drop; a
        // second view picking up from it would take a stack the page still shows.
        if (!secondary && m_groundPage == nullptr) ClickGround(parameter & ~kSecondSideBit);
        return true;
      }
      const SPanelPlace place = PlaceOf(parameter);
      if (!place.IsValid()) return true;
      // Worn places keep their slot number, and backpack places follow after kSlotCount: backpack
      // place 3 becomes kSlotCount + 3.
      const int32_t position =
          place.IsBackpack() ? Logic::BK::CWorldCharacterInventory::kSlotCount + place.place : place.slot;
      if (!secondary)
        Click(position);
      else
        OpenSplit(position);
      RefreshSlots();
      return true;
    }
    case 427:
    case 428:
    case 429:
      // Commands 427 to 429 give pages 0 to 2.
      ShowPage(command - 427);
      return true;
    case CItemCountWindow::kOk:
    case CItemCountWindow::kCancel:
      // Cancel takes the same path without the split, so both close the window and enable the
      // sheet.
      if (command == CItemCountWindow::kOk && m_count != nullptr) ConfirmSplit(m_count->GetCount());
      if (m_count != nullptr) m_count->Show(false);
      SetEnabled(true, false);
      RefreshSlots();
      return true;
    case kEntryCommand: {
      Logic::BK::CWorld* world = World();
      // An id that no longer belongs to a character is ignored, and the current soldier stays.
      if (Logic::BK::CWorldCharacter* c = world ? world->FindCharacterById(parameter) : nullptr)
        ShowCharacter(c);
      return true;
    }
    default:
      return COverlayWindow::OnCommand(secondary, command, parameter);
  }
}

bool CPlayerCharacter::Update(CUIControls& input, float seconds) {
  // Done on each update, so health and energy that change while the sheet is open are seen.
  RefreshNumbers();
  return COverlayWindow::Update(input, seconds);
}

// Ends only because CommitFirstPending takes the entry it commits off the pending list.
void CPlayerCharacter::CommitGround() {
  // What was picked up leaves the ground only now: a stack put back meanwhile left its source untouched.
  if (m_ground != nullptr)
    while (!m_ground->GetPending().empty()) m_ground->CommitFirstPending();
}

void CPlayerCharacter::OnClose() { CommitGround(); }

void CPlayerCharacter::Invalidate() {
  COverlayWindow::Invalidate();
  // Marks the portraits without dressing them again; RenderOffscreen draws them from the clothes
  // the renderers already have.
  m_redraw = true;
  for (CPlayerMercItem* entry : m_entries)
    if (entry != nullptr) entry->m_redraw = true;
}

void CPlayerCharacter::RenderOffscreen(float seconds) {
  Game::BK::CCharacterResources* resources = m_sources.resources ? m_sources.resources
                                             : m_game            ? m_game->GetCharacterResources()
                                                                 : nullptr;
  // The redraw marks stay set, so the portraits are drawn once resources exist.
  if (resources == nullptr) return;
  for (CPlayerMercItem* entry : m_entries) {
    // Entries without a character or portrait keep their mark and are drawn when they have both.
    if (entry == nullptr || !entry->m_redraw || entry->GetPortrait() == nullptr ||
        entry->GetCharacter() == nullptr)
      continue;
    entry->GetPortrait()->Render(*resources, 0.0f);
    entry->m_redraw = false;
    if (CUIWindowElement* face = entry->GetElements().GetWindow(CPlayerMercItem::kPortrait)) {
      // Image and source rectangle are set after each drawing, so the element shows the texture
      // the renderer holds now.
      face->m_image = entry->GetPortrait()->GetTexture();
      face->m_imageSource = CUIRect{0, 0, CPlayerMercItem::kPortraitPixels, CPlayerMercItem::kPortraitPixels};
    }
  }
  // The large portrait is drawn once for each Redress or Invalidate, not in every frame; the mark
  // is cleared even if no element is there to show it.
  if (m_redraw && m_portrait != nullptr && m_character != nullptr) {
    m_portrait->Render(*resources, seconds);
    if (CUIWindowElement* face = m_elements.GetWindow(kPortrait)) {
      face->m_image = m_portrait->GetTexture();
      face->m_imageSource = CUIRect{0, 0, int16_t(kSheetPortraitSize), int16_t(kSheetPortraitSize)};
    }
    m_redraw = false;
  }
}

}  // namespace Client::Interface
