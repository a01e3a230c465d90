#include "game/logic/strategic/CSystem.h"

#include <algorithm>
#include <chrono>

#include "code_shared/base/CBaseStream.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Logic::BK {

namespace {

constexpr int16_t kObjectTypeCount = 11;

bool SamePair(const SContentPair* a, const SContentPair* b) {
  if (!a || !b) return a == b;
  return a->contentId == b->contentId && a->group == b->group;
}

}  // namespace

// A root record read aside, put in place only once it has read in full.
struct CSystem::SReadRoot {
  int32_t difficulty = 0;
  bool presentation = false;
  bool statsDisabled = false;
  uint32_t seed = 0;
  std::unique_ptr<CWorld> world;
  std::unique_ptr<CLevelInfo> levelInfo;
};

CSystem::CSystem(const std::string& basePath, const std::string& savegameFolder, CNetwork& network)
    : Logic::CSystem(basePath), m_network(network), m_random(ProcessClockSeed()) {
  m_savegames = std::make_unique<CSavegames>(savegameFolder);
  m_army = std::make_unique<CArmy>(m_random, basePath);
  m_config = std::make_unique<CConfigDatabase>(basePath + "configs\\");
  m_perception = std::make_unique<CPerceptionConfig>();
  m_perception->dataRoot = basePath;
  m_perception->Load();
}

CSystem::~CSystem() {
  // The level instance refers to its information and writes back into the world as it goes.
  m_levelInstance.reset();
  if (m_army) m_army->SetWorldSync(nullptr);
  m_levelInfo.reset();
  m_world.reset();
  m_content.reset();
  m_config.reset();
  m_perception.reset();
  m_army.reset();
  m_savegames.reset();
}

void CSystem::Update(float dt, bool paused, int32_t) {
  if (!m_levelInstance) return;
  // What read the tick count since the last running step (the screens, each frame of a pause) counts no
  // more: the step's own readings follow.
  if (!paused) m_levelTickReadings = 0;
  m_levelInstance->UpdateBodyPoints();
  m_army->Update(paused, dt, &m_levelInstance->GetCombat());
  if (paused) return;
  m_levelSeconds += dt;
  if (m_moveEntities) m_moveEntities->Update(dt);
  m_levelInstance->Update(dt);
  if (CLevelWorldSync* sync = m_levelInstance->GetWorldSync()) sync->Sync();
}

Logic::CLevel* CSystem::CreateLevel(CBaseProgress*) { return new Logic::CLevel(m_navMesh, kObjectTypeCount); }

void CSystem::LeaveLevel() {
  m_levelInstance.reset();
  if (m_army) m_army->SetWorldSync(nullptr);
  m_levelInfo.reset();
  m_army->ClearLocalControls();
  m_army->GetController().Clear();
  if (m_world) {
    m_world->PurgeCharacters();
    m_world->GetTroops().RejoinSquadsAfterLevel();
  }
}

void CSystem::EnterLevel(const std::string& levelName) {
  // The previous instance goes first: it still refers to the previous information.
  m_levelInstance.reset();
  if (m_army) m_army->SetWorldSync(nullptr);
  m_levelInfo = std::make_unique<CLevelInfo>(GetBasePath(), levelName, m_level);
  m_levelInstance = std::make_unique<CSystemLevelInstance>(m_network, *m_levelInfo, m_tutorial, m_level,
                                                           m_world.get(), m_perception.get(), m_random);
  CCombat& combat = m_levelInstance->GetCombat();
  m_army->GetController().RegisterLevel(&combat, m_level);
  combat.AddListener(&m_army->GetController());
}

void CSystem::InitLevelFromWorld() {
  m_loadedRandom.reset();
  m_levelSeconds = 0.0;
  m_levelTickReadings = 0;
  // A running clock ends at 1; a paused one stays paused.
  if (m_world) {
    while (m_world->compression >= 2) m_world->compression /= 2;
  }
  if (m_levelInstance) {
    CSystemLevelInstance& instance = *m_levelInstance;
    CPopulationContext context;
    context.level = m_level;
    context.mesh = m_level ? m_level->GetNavMesh() : nullptr;
    context.spawnPlayer = [this](int32_t side, const std::string& name, CAIOrder& order,
                                 const CSpawnRecord& record) {
      return SpawnPlayer(side, name, order, record);
    };
    context.combat = &instance.GetCombat();
    context.random = &m_random;
    context.world = m_world.get();
    instance.PopulateLevel(context);
    instance.ApplyNavBlockers(context);
    instance.BuildPaths(context);
    std::vector<SEntryGroup> groups;
    if (m_world && instance.GetSector().GetLocation() != -1) groups = m_world->CollectEntryGroups();
    instance.RouteTravellingGroups(context, groups);
    instance.SpawnPathCharacters(context);
    instance.SpawnAreaGroups(context, groups);
    instance.SpawnPathGroups(context, groups);
    instance.PopulateVehicles(context);
  }
  m_army->RebuildIndex();
  if (m_levelInstance) m_army->SetWorldSync(&m_levelInstance->CreateWorldSync(*m_army));
}

bool CSystem::InitLevelFromSavegame(CBaseStreamIn& in) {
  m_levelSeconds = 0.0;
  m_levelTickReadings = 0;
  if (m_world) {
    while (m_world->compression >= 2) m_world->compression /= 2;
  }
  if (m_levelInstance) {
    CPopulationContext context;
    context.level = m_level;
    context.mesh = m_level ? m_level->GetNavMesh() : nullptr;
    context.combat = &m_levelInstance->GetCombat();
    context.random = &m_random;
    context.world = m_world.get();
    m_levelInstance->PopulateLevel(context);
    m_levelInstance->ApplyNavBlockers(context);
    m_levelInstance->BuildPaths(context);
    // A loose container left empty went with its first update in the game that was saved (an empty post
    // box among them): it goes now, and the items after it keep the ids they had.
    CCombat& combat = m_levelInstance->GetCombat();
    std::vector<CCombatItem*> containers;
    combat.GetCombatItemsOfKind(containers, ITEMKIND_CONTAINER);
    for (CCombatItem* item : containers) {
      auto* container = static_cast<CCombatItemContainer*>(item);
      if (container->GetContainerType() == 0 && container->GetContainer().IsEmpty())
        combat.RemoveCombatItem(container->GetId());
    }
  }
  const bool ok = LoadLevelState(in);
  m_army->RebuildIndex();
  if (m_levelInstance) m_army->SetWorldSync(&m_levelInstance->CreateWorldSync(*m_army));
  // Everything built here existed before the save: the game goes on from the generator the save left.
  if (m_loadedRandom) m_random = *m_loadedRandom;
  m_loadedRandom.reset();
  return ok;
}

CPlayer* CSystem::SpawnPlayer(int32_t side, const std::string& name, CAIOrder& order,
                              const CSpawnRecord& record) {
  if (!m_world || !m_levelInstance) return nullptr;
  CWorldCharacter* character =
      m_world->GetOrCreateCharacter(name, side, order.kind == AIORDER_LOCATION_CIVILIANS);
  if (!character || (character->flags & CHARFLAG_DEAD)) return nullptr;
  CCombat& level = m_levelInstance->GetCombat();
  // Level data may name one character twice: the soldier already there stays the only one.
  if (level.GetPlayer(character->playerId)) return nullptr;
  if (record.type == 1) {
    if (character->GetDefinition().side == 0) {
      int32_t squad = -1;
      for (const CPlayerControlLocal* c : m_army->GetLocalControls()) {
        const CWorldObjectPlayerSquad* s = m_world->GetTroops().GetPlayerSquad(c->GetSquadIndex());
        if (s && s->members.size() < CWorldObjectPlayerSquad::kMaxMembers) {
          squad = c->GetSquadIndex();
          break;
        }
      }
      m_world->HireCharacter(*character, squad);
      order.first.id = squad;
    }
    switch (character->GetSide()) {
      case 0:
        if (character->GetDefinition().side != 0) return nullptr;
        break;
      case 2:
        // Only where side 2 held the location when the level's paths were built.
        if (!record.group || record.group->GetInitialSide() != 2) return nullptr;
        order.kind = AIORDER_HOLD_LOCATION;
        break;
      case 4:
        order.kind = AIORDER_CIVILIAN;
        character->SetSide(5);
        break;
      case 5:
        order.kind = character->GetDefinition().gender == 2 ? AIORDER_CIVILIAN_WOMAN : AIORDER_CIVILIAN;
        break;
      default:
        break;
    }
  }
  auto* player = new CPlayer(level, record.placement, m_moveEntities, character);
  if (!level.AddPlayer(player)) {
    delete player;
    return nullptr;
  }
  // A soldier spawned on a path of its group holds that path: brain set-up would otherwise take a second
  // one, and the savegame would know of neither.
  m_army->AssignControl(*player, level, order,
                        record.slot && record.slot->group ? MakeOrderTarget(*record.slot) : CAIOrderTarget());
  return player;
}

bool CSystem::RecruitInLevel(CWorldCharacter& character, const std::string& speakerName) {
  if (!m_levelInstance) return false;
  CCombat& level = m_levelInstance->GetCombat();
  CPlayer* player = level.GetPlayerByName(character.name);
  if (!player || !m_world) return false;
  int32_t squad = -1;
  for (const auto& s : m_world->GetTroops().GetPlayerSquads())
    if (s->HasMemberNamed(speakerName)) squad = s->index;
  // The soldier leaves the group of the world squad it came with (its key follows its side, which the hire
  // changes); a refused hire puts it back.
  CLevelWorldSync* sync = m_levelInstance->GetWorldSync();
  CPlayerControl* old = sync ? m_army->FindControl(player->GetId()) : nullptr;
  if (old) sync->RemoveGroupMember(*old);
  if (!m_world->HireCharacter(character, squad)) {
    if (old) sync->AddGroupMember(*old);
    return false;
  }
  CPlayerControlLocal* control = m_army->GiveLocalControl(*player, level, squad);
  if (sync) sync->AddGroupMember(*control);
  return true;
}

bool CSystem::SwitchLocationDefender(CWorldCharacter& character) {
  if (!m_levelInstance || !m_world) return false;
  const CItemDescription* weapon = character.inventory.GetWeapon();
  const bool armed = weapon != nullptr;
  CCombat& level = m_levelInstance->GetCombat();
  CPlayer* player = level.GetPlayerByName(character.name);
  if (!player) return false;
  CPlayerControl* control = m_army->FindControl(player->GetId());
  CPlayerControlAI* ai = m_army->GetController().GetControl(player->GetId());
  if (!control || !ai) return false;
  const bool join = armed && character.GetSide() != 1;
  const bool leave = !armed && character.GetSide() == 1;
  CLevelWorldSync* sync = m_levelInstance->GetWorldSync();
  // Without the sync the soldier could not follow its world squad: nothing changes.
  if ((join || leave) && !sync) return false;
  CBrainInfo& info = ai->GetBrainInfo();
  info.plan = CBrainPlan();
  CAIOrder order = info.order;
  int32_t location = order.first.id;
  if (const CPathObject* object = level.GetPathManager().FindPath(order.second.id))
    location = object->GetLocation().id;
  bool joined = false;
  bool left = false;
  if (join) joined = m_world->JoinLocationDefenders(location, character);
  if (leave) left = m_world->LeaveLocationDefenders(location, character);
  if (joined || left) {
    if (joined) {
      // Once only: a soldier its world squad already lists stays listed once.
      bool listed = false;
      for (const auto& [key, ids] : sync->GetGroups())
        listed = listed || std::find(ids.begin(), ids.end(), player->GetId()) != ids.end();
      if (!listed) sync->AddGroupMember(*ai);
    } else {
      sync->RemoveGroupMember(*ai);
    }
    order.kind = joined ? AIORDER_HOLD_LOCATION : AIORDER_LOCATION_CIVILIANS;
    m_army->GetController().SetupBrain(*ai, order, CAIOrderTarget());
  }
  std::deque<CPlayerCommand>& queue = ai->GetQueue();
  CPlayerCommand outfit;
  outfit.InitChangeOutfit();
  queue.push_back(outfit);
  if (!(joined && armed)) {
    CPlayerCommand armament;
    armament.InitChangeArmament();
    queue.push_back(armament);
  }
  if (weapon && character.inventory.GetClipFill() < 0.999f) {
    CPlayerCommand wait;
    wait.InitWait(float(m_random.NextUnit()));
    queue.push_back(wait);
    CPlayerCommand reload;
    reload.InitReload();
    queue.push_back(reload);
  }
  return true;
}

void CSystem::SelectContent(const SContentPair* pair, bool tutorial, bool ao) {
  const bool standard = !(tutorial || ao || pair);
  if (SamePair(pair, m_content.get()) && ao == m_ao && standard == m_standard && tutorial == m_tutorial)
    return;
  m_levelInstance.reset();
  if (m_army) m_army->SetWorldSync(nullptr);
  m_world.reset();
  m_tutorial = tutorial;
  m_ao = ao;
  m_standard = standard;
  if (m_content) {
    m_network.UnmountContent(*m_content);
    m_content.reset();
  }
  if (pair) {
    m_content = std::make_unique<SContentPair>(*pair);
    m_network.MountContent(*m_content);
  }
  m_prefix = "main_";
  if (ao) m_prefix = "ao_";
  if (m_content) m_prefix = "dlc_";
  m_config->Reload(m_prefix);
}

void CSystem::NewGame() {
  m_levelInstance.reset();
  if (m_army) m_army->SetWorldSync(nullptr);
  m_army->ClearLocalControls();
  m_army->GetController().Clear();
  m_world.reset();
  m_options.ResetForNewGame(m_ao);
  m_world = std::make_unique<CWorld>(m_ao ? 1 : 0, m_options, *m_config, m_perception.get(), m_random,
                                     m_network, nullptr);
  if (m_tutorial) {
    m_world->SetupTutorialStart();
  } else if (m_content) {
    m_world->SetupContentStart(*m_content);
  } else {
    m_world->SetupStandardStart();
  }
  m_network.SetStatsDisabled(false);
}

bool CSystem::Save(CBaseStreamOut& out) {
  out << kRecordVersion << m_options.difficulty << int32_t(m_options.presentationOption ? 1 : 0);
  out << m_network.AreStatsDisabled();
  out << int32_t(m_world ? m_world->mode : (m_ao ? 1 : 0));
  out << (m_content != nullptr);
  if (m_content) out << m_content->contentId << m_content->group;
  // A continued game and one loaded from this save draw the same numbers from here on.
  const uint32_t seed = m_random.NextU32();
  m_random.Seed(seed);
  out << seed;
  // During a level the sector's setting holds what it held at entry: the level goes into it first, as it
  // would at teardown, so the world written carries the containers, piles, mines and doors as they are.
  if (m_levelInstance)
    if (CLevelWorldSync* sync = m_levelInstance->GetWorldSync()) sync->StoreIntoSetting();
  bool ok = m_world != nullptr && WriteObject(out, *m_world);
  out << (m_levelInfo != nullptr);
  if (m_levelInfo) {
    ok = WriteObject(out, *m_levelInfo) && ok;
    ok = SaveLevelState(out) && ok;
  }
  return ok;
}

bool CSystem::ReadSavegameRoot(CBaseStreamIn& in, bool& changed) {
  changed = false;
  m_readRoot.reset();
  uint8_t version = 0;
  in >> version;
  // A newer record is refused before anything changes.
  if (in.HasFailed() || version > kRecordVersion) return false;
  // Fields a record of an older version lacks take their defaults.
  auto read = std::make_unique<SReadRoot>();
  int32_t presentation = 0;
  if (version >= 4) in >> read->difficulty >> presentation;
  read->presentation = presentation == 1;
  if (version >= 2) in >> read->statsDisabled;
  int32_t mode = 0;
  if (version >= 3) in >> mode;
  bool hasPair = false;
  SContentPair pair;
  if (version >= 5) {
    in >> hasPair;
    if (hasPair) in >> pair.contentId >> pair.group;
  }
  in >> read->seed;
  // A record cut inside its header changes nothing either.
  if (in.HasFailed()) return false;
  const bool ao = mode == 1;
  const SContentPair* selected = hasPair ? &pair : nullptr;
  const bool standard = !(ao || selected);
  // The world is read against the configuration of its content: other content must be selected first,
  // and that ends the running game whatever the record holds.
  if (!SamePair(selected, m_content.get()) || ao != m_ao || standard != m_standard || m_tutorial) {
    changed = true;
    UnloadLevel();
    SelectContent(selected, false, ao);
  }
  // Reading draws nothing the running game would miss if the record is refused.
  const CBaseRandom random = m_random;
  read->world = std::make_unique<CWorld>(ao ? 1 : 0, m_options, *m_config, m_perception.get(), m_random,
                                         m_network, nullptr);
  bool ok = ReadObject(in, *read->world);
  bool hasLevel = false;
  in >> hasLevel;
  if (ok && hasLevel) {
    read->levelInfo = std::make_unique<CLevelInfo>(GetBasePath(), std::string(), nullptr);
    ok = ReadObject(in, *read->levelInfo);
    // The level must be one the world can set up: a sector of its map or a map settings file of its own.
    ok = ok && read->world->GetWorldMap().CanSetUp(*read->levelInfo);
    // The level state stays in the stream for InitLevelFromSavegame.
  }
  // A map save ends with the world; bytes after it mean a damaged file.
  if (!ok || in.HasFailed() || (!hasLevel && in.Remaining() != 0)) {
    m_random = random;
    if (changed) m_levelInfo.reset();
    return false;
  }
  m_readRoot = std::move(read);
  return true;
}

void CSystem::ApplySavegameRoot() {
  if (!m_readRoot) return;
  std::unique_ptr<SReadRoot> read = std::move(m_readRoot);
  // A level still loaded leaves now, while the old world is there: leaving later would purge the loaded
  // world's characters of the level about to be entered.
  UnloadLevel();
  m_levelInstance.reset();
  if (m_army) m_army->SetWorldSync(nullptr);
  m_levelInfo.reset();
  m_world.reset();
  m_options.difficulty = read->difficulty;
  m_options.presentationOption = read->presentation;
  m_network.SetStatsDisabled(read->statsDisabled);
  m_world = std::move(read->world);
  m_levelInfo = std::move(read->levelInfo);
  m_random.Seed(read->seed);
  m_loadedRandom.reset();
  if (m_levelInfo) m_loadedRandom = m_random;
}

bool CSystem::Load(CBaseStreamIn& in) {
  bool changed = false;
  if (!ReadSavegameRoot(in, changed)) return false;
  ApplySavegameRoot();
  return true;
}

}  // namespace Logic::BK
