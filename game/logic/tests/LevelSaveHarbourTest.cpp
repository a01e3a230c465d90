// A game saved inside the sample harbour, entered from the sample world: what happened in the level (a
// stack taken from a chest, a pile dropped on the quay, a paid delivery in the post box, the level's mine,
// a planted charge) is in the level after loading the savegame into a fresh root, every item under the id
// it had, and the loaded game saves the same bytes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/SampleHarbourEntry.h"
#include "platform/win32/WinCrt.h"
#include "platform/win32/WinCrtState.h"
#include "tools/levelwriter/CLevelDescription.h"

using namespace Logic::BK;

namespace {

constexpr CMatVector2 kHarbourCentre{1440, 1800};

// What a player would find of an item that lasts across visits: its id, kind, number, state, place and
// contents.
struct SItemView {
  int32_t id = -1;
  int32_t kind = 0;
  int32_t number = 0;
  int32_t state = 0;
  int32_t mode = -1;
  int32_t x = 0, y = 0, z = 0;  // hundredths
  std::vector<std::tuple<int16_t, int16_t, int16_t, int16_t>> stacks;
  bool operator==(const SItemView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SItemView& v) {
  out << "[" << v.id << " kind " << v.kind << " n " << v.number << " state " << v.state << " mode " << v.mode
      << " at " << v.x << "," << v.y << "," << v.z << ":";
  for (const auto& [id, count, charges, condition] : v.stacks) out << " " << id << "x" << count;
  return out << "]";
}

std::vector<SItemView> LastingItems(CCombat& level) {
  std::vector<SItemView> out;
  for (const auto& [id, item] : level.GetCombatItemMap()) {
    SItemView v;
    v.id = id;
    v.kind = item->GetKind();
    v.state = item->GetState();
    const CMatVector3 p = item->GetPosition();
    v.x = int32_t(std::lround(p.x * 100));
    v.y = int32_t(std::lround(p.y * 100));
    v.z = int32_t(std::lround(p.z * 100));
    switch (v.kind) {
      case ITEMKIND_CONTAINER: {
        auto* container = static_cast<CCombatItemContainer*>(item);
        v.number = container->GetNumber();
        for (const auto& [slot, s] : container->GetContainer().GetSlots())
          v.stacks.emplace_back(s.id, s.count, s.charges, s.condition);
        break;
      }
      case ITEMKIND_DOOR:
        v.number = static_cast<CCombatItemDoor*>(item)->GetNumber();
        break;
      case ITEMKIND_EXPLOSIVES_SPOT:
        v.number = static_cast<CCombatItemExplosivesSpot*>(item)->GetPairNumber();
        v.mode = static_cast<CCombatItemExplosivesSpot*>(item)->GetMode();
        break;
      case ITEMKIND_MINE:
        break;
      default:
        continue;
    }
    out.push_back(v);
  }
  return out;
}

// The items the player's side knows, by id and the kind it knows them as.
std::set<std::pair<int32_t, int32_t>> KnownItems(CCombat& level) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (const CKnowledgeItem& r : level.GetHumanKnowledge().GetItems()) out.insert({r.itemId, r.kind});
  return out;
}

CCombatItemContainer* ContainerNumbered(CCombat& level, int32_t number) {
  std::vector<CCombatItem*> items;
  level.GetCombatItemsOfKind(items, ITEMKIND_CONTAINER);
  for (CCombatItem* item : items)
    if (static_cast<CCombatItemContainer*>(item)->GetNumber() == number)
      return static_cast<CCombatItemContainer*>(item);
  return nullptr;
}

std::vector<uint8_t> SaveBytes(CSystem& root) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(root.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

class levelSaveHarbour : public LogicTest::CSampleHarbourTest {
 protected:
  levelSaveHarbour()
      : CSampleHarbourTest(std::string("ef_level_save_harbour_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  void SetUp() override {
    CSampleHarbourTest::SetUp();
    // The other content sets read the same world: a damaged content byte switches to one of them.
    for (const char* prefix : {"ao_", "dlc_"})
      for (const char* file :
           {"quests.txt", "sectors.txt", "locations.txt", "characters.txt", "worldnavmesh.nav"})
        std::filesystem::copy_file(m_root + "/configs/main_" + file, m_root + "/configs/" + prefix + file,
                                   std::filesystem::copy_options::overwrite_existing);
    // The items the harbour's chests name, so that their contents expand into stacks.
    SAmmunitionData rounds;
    rounds.caliber = 11;
    m_items.push_back(std::make_unique<CItemDescription>(int16_t(201), rounds));
    SWeaponData rifle;
    rifle.quality = 90;
    m_items.push_back(std::make_unique<CItemDescription>(int16_t(301), 0, rifle));
    m_items.push_back(std::make_unique<CItemDescription>(int16_t(401), 1, SClothingData{}));
    SItemData key;
    key.charges = 1;
    m_items.push_back(std::make_unique<CItemDescription>(int16_t(610), 2, key));
    CLevelDescription description;
    std::string error;
    ASSERT_TRUE(ReadLevelDescription(LogicTest::ReadSampleText("levels/harbour/harbour_logic.txt"),
                                     description, error))
        << error;
    description.section.navigation = LogicTest::BuildSampleNavigation("levels/harbour/harbour.txt");
    ASSERT_FALSE(description.section.navigation.empty());
    m_section = CLevelSectionWriter::Write(description.section);
    // The quay as ground under the level, so that a mine stands on it as it does in the game.
    m_physics = CPskMain::Create(CMatVector3(0, -92, 0));
    ASSERT_NE(m_physics, nullptr);
    g_pPskMain = m_physics;
    CPskActorLayout* layout = m_physics->CreateActorLayout("quay", true, false, 0);
    layout->AddBox(m_physics->CreateMaterial("quay"), CMatVector3(2000, 5, 2000), CMatMatrix43());
    m_physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(150, -5, 150)));
    layout->Release();
  }

  void TearDown() override {
    if (m_physics) {
      g_pPskMain = nullptr;
      m_physics->Release();
      m_physics = nullptr;
    }
    CSampleHarbourTest::TearDown();
  }

  // A new game whose squad of Ansel Brook stands in the harbour's sector with a paid delivery waiting.
  std::unique_ptr<CSystem> MakeRoot() {
    auto root = std::make_unique<CSystem>(m_root + "\\", m_root + "\\saves\\", network);
    root->SelectContent(nullptr, false, false);
    for (const auto& item : m_items) root->GetConfig().RegisterItem(item->GetId(), item.get());
    return root;
  }

  // Without the delivery the post box stands empty and goes with the level's first update.
  std::unique_ptr<CSystem> EnterFromWorld(bool withDelivery = true) {
    auto root = MakeRoot();
    root->GetRandom().Seed(4242);
    root->NewGame();
    CWorld& world = *root->GetWorld();
    CWorldCharacter* ansel = world.FindCharacter("Ansel Brook");
    int32_t squadIndex = -1;
    if (!ansel || !world.HireCharacter(*ansel, squadIndex)) return nullptr;
    world.GetTroops().GetPlayerSquad(squadIndex)->position = kHarbourCentre;
    world.SetPendingEntry(kHarbourCentre);
    if (withDelivery) world.GetFinances().deliveredItems.push_back({301, 5, 0, 0});
    EnterHarbour(*root, m_section);
    return root;
  }

  // The savegame's level entered in a fresh root as the desktop does: the logic section, then the level
  // state. Null when the root record or the level state fails.
  std::unique_ptr<CSystem> LoadInFreshRoot(const std::vector<uint8_t>& bytes) {
    auto root = MakeRoot();
    if (!LoadInto(*root, bytes) || !root->GetLevelInstance()) return nullptr;
    return root;
  }

  // Reads the savegame into root as the desktop does; false when the root record is refused (then
  // nothing may have changed) or the level state fails (then the level is unloaded).
  bool LoadInto(CSystem& root, const std::vector<uint8_t>& bytes) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    bool changed = false;
    if (!root.ReadSavegameRoot(in, changed)) return false;
    root.ApplySavegameRoot();
    if (!root.GetLevelInfo()) return true;
    const std::string name = root.GetLevelInfo()->name;
    root.NewLevel(nullptr);
    CBaseMemoryStreamIn section(m_section.data(), uint32_t(m_section.size()), false, false);
    if (!root.GetLevel()->Read(section, m_root + "\\levels\\" + name, nullptr)) return false;
    CMatVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    root.GetNavMesh()->GetBounds(lo, hi);
    root.GetLevel()->SetBounds(lo, hi);
    root.CreateMoveEntities();
    root.EnterLevel(name);
    if (root.InitLevelFromSavegame(in)) return true;
    root.UnloadLevel();
    return false;
  }

  LogicTest::CRecordingNetwork network;
  std::vector<uint8_t> m_section;
  std::vector<std::unique_ptr<CItemDescription>> m_items;
  CPskMain* m_physics = nullptr;
};

std::vector<uint8_t> WorldRecord(CSystem& root) {
  CBaseMemoryStreamOut out;
  if (root.GetWorld()) WriteObject(out, *root.GetWorld());
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

TEST_F(levelSaveHarbour, WhatHappenedInTheLevelIsThereAfterLoadingUnderTheSameIds) {
  auto source = EnterFromWorld();
  ASSERT_NE(source, nullptr);
  if (HasFatalFailure()) return;
  CCombat& level = source->GetLevelInstance()->GetCombat();
  CPlayer* ansel = level.GetPlayerByName("Ansel Brook");
  ASSERT_NE(ansel, nullptr);
  // The door the sector keeps open has swung open.
  std::vector<CCombatItem*> doors;
  level.GetDoors(doors);
  for (CCombatItem* door : doors) static_cast<CCombatItemDoor*>(door)->FinishMovement();

  // The customs chest gives up its first stack; a pile goes down on the quay; Ansel has a charge planted.
  CCombatItemContainer* chest = ContainerNumbered(level, 1);
  ASSERT_NE(chest, nullptr);
  ASSERT_FALSE(chest->GetContainer().GetSlots().empty());
  const int32_t firstSlot = chest->GetContainer().GetSlots().begin()->first;
  ASSERT_TRUE(chest->GetContainer().RemoveSlot(firstSlot));
  CCombatItemContainer* pile =
      level.DropItemsAt(ansel->GetPosition() + CMatVector3(0, 0, 3), true, true, {CItemStack{201, 7, 0, 0}});
  ASSERT_NE(pile, nullptr);
  ASSERT_EQ(pile->GetNumber(), -1);
  CCombatItemContainer* postBox = ContainerNumbered(level, CSectorInventory::kDeliveryContainerId);
  ASSERT_NE(postBox, nullptr);
  ASSERT_EQ(postBox->GetContainer().CountStacksOf(301), 1);
  std::vector<CCombatItem*> spots;
  level.GetCombatItemsOfKind(spots, ITEMKIND_EXPLOSIVES_SPOT);
  ASSERT_FALSE(spots.empty());
  ansel->GetPlantedCharges().push_back(spots[0]->GetId());
  spots[0]->SetMode(2);
  spots[0]->SetState(SPOT_PLANTED, ansel->GetId());
  std::vector<CCombatItem*> mines;
  level.GetCombatItemsOfKind(mines, ITEMKIND_MINE);
  ASSERT_EQ(mines.size(), 1u);

  // The squad remembers one of the garrison where he was seen, a little above the quay (on a step, a crate's
  // edge): the record comes back where it was stored, not put on the ground again.
  const CPlayer* seen = nullptr;
  for (const auto& [id, player] : level.GetPlayers())
    if (player->GetSide() != ansel->GetSide()) seen = player;
  ASSERT_NE(seen, nullptr);
  level.GetHumanKnowledge().UpdatePlayer(CKnowledgePlayer(ansel->GetId(), *seen, {80.0f, PERCEIVED_SEEN}));
  CKnowledgePlayer* record = level.GetHumanKnowledge().FindPlayer(seen->GetId());
  ASSERT_NE(record, nullptr);
  record->position = seen->GetGroundPosition() + CMatVector3(0.0f, 0.11f, 0.0f);
  const CKnowledgePlayer sighting = *record;

  const std::vector<SItemView> saved = LastingItems(level);
  const auto known = KnownItems(level);
  ASSERT_TRUE(known.count({pile->GetId(), ITEMKIND_CONTAINER}));
  const std::vector<uint8_t> bytes = SaveBytes(*source);

  auto loaded = LoadInFreshRoot(bytes);
  ASSERT_NE(loaded, nullptr);
  CCombat& after = loaded->GetLevelInstance()->GetCombat();
  EXPECT_EQ(LastingItems(after), saved);
  EXPECT_EQ(KnownItems(after), known);
  const CKnowledgePlayer* remembered = after.GetHumanKnowledge().FindPlayer(seen->GetId());
  ASSERT_NE(remembered, nullptr);
  EXPECT_EQ(remembered->position, sighting.position);
  EXPECT_TRUE(loaded->GetWorld()->GetFinances().deliveredItems.empty());

  // Saved again, the loaded game writes the bytes of the one that went on, and so does a game loaded from
  // that save: no soldier moves and no mine is put down again. (Each save draws the seed it writes, so the
  // second cycle compares with the next save of the game that went on.)
  {
    const std::vector<uint8_t> again = SaveBytes(*loaded);
    EXPECT_EQ(again, SaveBytes(*source));
    auto second = LoadInFreshRoot(again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SaveBytes(*second), SaveBytes(*source));
  }

  // One stored item of a chest changed in the running level reaches the file.
  const CBaseRandom random = source->GetRandom();
  const std::vector<uint8_t> before = SaveBytes(*source);
  source->GetRandom() = random;
  CContainer& crate = ContainerNumbered(level, 2)->GetContainer();
  ASSERT_FALSE(crate.GetSlots().empty());
  CItemStack changed = crate.GetSlots().begin()->second;
  changed.count = int16_t(changed.count - 1);
  crate.SetSlot(crate.GetSlots().begin()->first, changed);
  EXPECT_NE(SaveBytes(*source), before);
}

// The harbour played for three seconds, its garrison and the squad aware of each other, turning and
// planning, then saved: the game loaded from it, given the first frame the program gives a loaded level
// (the rules held), saves what the game that went on saves, byte for byte. With a delivery in the post box
// and with an empty post box that went with the first update.
TEST_F(levelSaveHarbour, ARunningLevelSavedAndLoadedIsTheLevelThatWasSaved) {
  for (const bool withDelivery : {true, false}) {
    SCOPED_TRACE(withDelivery ? "a delivery in the post box" : "no delivery");
    auto source = EnterFromWorld(withDelivery);
    ASSERT_NE(source, nullptr);
    if (HasFatalFailure()) return;
    source->Update(0.0f, false, 0);
    for (int step = 0; step < 90; ++step) source->Update(1.0f / 30.0f, false, 0);
    int32_t highest = 0;
    for (const auto& [id, control] : source->GetArmy().GetController().GetControls())
      highest = std::max(highest, control->GetPlayer().GetAlertLevel());
    ASSERT_GT(highest, int32_t(ALERT_HAS_HAD_ENEMY_CONTACT)) << "the garrison has seen the squad";
    const bool postBox = ContainerNumbered(source->GetLevelInstance()->GetCombat(),
                                           CSectorInventory::kDeliveryContainerId) != nullptr;
    EXPECT_EQ(postBox, withDelivery);
    const std::vector<uint8_t> saved = SaveBytes(*source);
    auto loaded = LoadInFreshRoot(saved);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ContainerNumbered(loaded->GetLevelInstance()->GetCombat(),
                                CSectorInventory::kDeliveryContainerId) != nullptr,
              postBox);
    loaded->Update(0.0f, true, 0);
    const std::vector<uint8_t> again = SaveBytes(*loaded);
    const std::vector<uint8_t> expected = SaveBytes(*source);
    ASSERT_EQ(again.size(), expected.size());
    const auto differ = std::mismatch(again.begin(), again.end(), expected.begin());
    EXPECT_TRUE(differ.first == again.end())
        << "first difference at byte " << (differ.first - again.begin()) << " of " << again.size();
  }
}

// The fight saved while it is on and loaded in a fresh game draws from the C runtime generator (strikes,
// the bullets' spread) where the saved one stood, whatever the process drew between: a savegame's fight does
// not hang on what the program did before it was loaded.
TEST_F(levelSaveHarbour, ALoadedFightDrawsOnFromWhereTheSaveStood) {
  auto source = EnterFromWorld();
  ASSERT_NE(source, nullptr);
  if (HasFatalFailure()) return;
  source->Update(0.0f, false, 0);
  for (int step = 0; step < 90; ++step) source->Update(1.0f / 30.0f, false, 0);
  const std::vector<uint8_t> saved = SaveBytes(*source);
  const unsigned int atSave = Win32::DefaultRandState();
  for (int step = 0; step < 240; ++step) source->Update(1.0f / 30.0f, false, 0);
  ASSERT_NE(Win32::DefaultRandState(), atSave) << "the fight drew from the generator";
  for (int i = 0; i < 17; ++i) Win32::rand();
  auto loaded = LoadInFreshRoot(saved);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Win32::DefaultRandState(), atSave);
}

TEST_F(levelSaveHarbour, AMercenaryOnTheMapInsideTheLevelsSectorSeesTheLevel) {
  auto root = EnterFromWorld();
  ASSERT_NE(root, nullptr);
  if (HasFatalFailure()) return;
  CWorld& world = *root->GetWorld();
  CCombat& level = root->GetLevelInstance()->GetCombat();
  CWorldCharacter* corra = world.FindCharacter("Corra Fenn");
  ASSERT_NE(corra, nullptr);
  int32_t squadIndex = -1;
  ASSERT_TRUE(world.HireCharacter(*corra, squadIndex));
  CWorldObjectPlayer* mercenary = world.GetTroops().FindPlayerObject("Corra Fenn");
  ASSERT_NE(mercenary, nullptr);
  ASSERT_EQ(level.GetPlayerByName("Corra Fenn"), nullptr);

  struct SCase {
    CMatVector2 position;
    bool seesLevel;
  };
  for (const SCase& c : {SCase{CMatVector2(kHarbourCentre.x + 20, kHarbourCentre.y - 10), true},
                         SCase{CMatVector2(200, 200), false}}) {
    mercenary->SetPosition(c.position.x, c.position.y);
    CSectorInventory view(&world.GetConfig());
    view.Init(*corra, &world, &level);
    EXPECT_EQ(view.GetLevel() == &level, c.seesLevel) << c.position.x;
    if (c.seesLevel) {
      const CMatVector3 expected = level.GetSector()->MapToLevel(c.position);
      EXPECT_EQ(view.GetPosition().x, expected.x);
      EXPECT_EQ(view.GetPosition().z, expected.z);
      EXPECT_EQ(view.GetSetting(), nullptr);
    }
  }
}

// The bytes of a game saved in the harbour, flipped by three masks: each damaged file loads (its level
// entered and its level state read), fails in its level state, or is refused with the running game as it
// was. Under the sanitizers none of them may crash, overread or hang. What costs is reading the world and
// entering the level, so the run is sampled by cost: every byte of the level part, every fourth byte of the
// world part before it; a damaged world that reads in full is not entered, a damaged level part is entered
// for every second byte, one mask of three in turn. EF_DAMAGE_EVERY_BYTE=1 damages every byte of the file
// (the CTest entry labelled long); EF_DAMAGE_PROBE_FULL=1 also enters the level after every damaged file
// that reads in full.
TEST_F(levelSaveHarbour, EveryByteOfALevelSaveDamagedLoadsOrIsRefusedWithNothingChanged) {
  auto source = EnterFromWorld();
  ASSERT_NE(source, nullptr);
  if (HasFatalFailure()) return;
  CCombat& level = source->GetLevelInstance()->GetCombat();
  ASSERT_NE(level.DropItemsAt(CMatVector3(60, 0, 60), true, true, {CItemStack{201, 7, 0, 0}}), nullptr);
  const std::vector<uint8_t> saved = SaveBytes(*source);
  source.reset();

  const char linf[4] = {'f', 'n', 'i', 'l'};
  const size_t levelPart =
      size_t(std::search(saved.begin(), saved.end(), std::begin(linf), std::end(linf)) - saved.begin());
  ASSERT_LT(levelPart, saved.size());
  const bool full = std::getenv("EF_DAMAGE_PROBE_FULL") != nullptr;
  const bool everyByte = full || std::getenv("EF_DAMAGE_EVERY_BYTE") != nullptr;
  auto target = MakeRoot();
  ASSERT_TRUE(LoadInto(*target, saved));
  size_t loaded = 0, failedInLevel = 0, refused = 0, rootOnly = 0;
  for (size_t at = 0; at < saved.size(); ++at) {
    if (!everyByte && at < levelPart && at % 4 != 0) continue;
    const uint8_t masks[3] = {0x01, 0x80, 0xFF};
    for (size_t m = 0; m < 3; ++m) {
      const uint8_t mask = masks[m];
      std::vector<uint8_t> damaged = saved;
      damaged[at] ^= mask;
      const CWorld* world = target->GetWorld();
      const CSystemLevelInstance* instance = target->GetLevelInstance();
      const std::vector<uint8_t> before = WorldRecord(*target);
      CBaseMemoryStreamIn in(damaged.data(), uint32_t(damaged.size()), false, false);
      bool changed = false;
      if (!target->ReadSavegameRoot(in, changed)) {
        ++refused;
        if (changed) {
          // A damaged content selection switches the content to read the world: the running game is gone,
          // never half-read, and the original file brings it back.
          ASSERT_EQ(target->GetWorld(), nullptr) << at;
          ASSERT_EQ(target->GetLevelInfo(), nullptr) << at;
          ASSERT_TRUE(LoadInto(*target, saved)) << at;
          continue;
        }
        ASSERT_EQ(target->GetWorld(), world) << at;
        ASSERT_EQ(target->GetLevelInstance(), instance) << at;
        ASSERT_EQ(WorldRecord(*target), before) << at;
        continue;
      }
      if (!full && (at < levelPart || (at + m) % 6 != 0)) {
        // Read in full: the running game is replaced by the damaged world only where its level is entered.
        ++rootOnly;
        continue;
      }
      if (LoadInto(*target, damaged)) {
        ++loaded;
      } else {
        ++failedInLevel;
        ASSERT_EQ(target->GetLevelInstance(), nullptr) << at;
      }
    }
  }
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(refused, 0u);
  RecordProperty("loaded", int(loaded));
  RecordProperty("failedInLevel", int(failedInLevel));
  RecordProperty("refused", int(refused));
  RecordProperty("readWithoutEntering", int(rootOnly));
}

}  // namespace
