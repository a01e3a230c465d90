/*
 * Finds out what happened in the game by comparing its state with what was remembered from the
 * frame before, and writes a log line for each difference it looks for. Update drops the memory
 * when the world changes, then runs the world checks, advances the level clock and runs the level
 * checks. WatchLevel clears its own memory whenever the level instance changes. Soldiers, their
 * orders and their health are recorded silently on first sight, while explosions and linked orders
 * are news the first time they appear.
 */
#include "game/client/CCheckpointWatch.h"

#include <cstdio>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client {

using namespace Logic::BK;

namespace {

void Write(const std::string& line) { CBaseCheckpointLog::Write(line); }

// The order kinds by the driver's statement names; the rest by number.
std::string OrderName(int32_t type) {
  switch (type) {
    case CMD_GOTO:
      return "Goto";
    case CMD_HANDLE_DOOR:
      return "Door";
    case CMD_ACCESS_LADDER:
      return "Ladder";
    case CMD_THROW_GRENADE:
      return "Grenade";
    case CMD_ATTACK_REPEATED:
      return "Attack";
    case CMD_WAIT:
      return "Wait";
    default:
      return "command " + std::to_string(type);
  }
}

// The item stacks a character carries, worn and in the backpack.
int32_t CarriedStacks(const CWorldCharacter& c) {
  int32_t stacks = 0;
  // Worn slots are those numbered below SLOT_BACKPACK and are looked at in place 0 only; the
  // backpack is counted place by place below.
  for (int32_t slot = 0; slot < SLOT_BACKPACK; ++slot)
    stacks += c.inventory.GetSlotStack(slot, 0).IsEmpty() ? 0 : 1;
  for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place)
    stacks += c.inventory.GetSlotStack(SLOT_BACKPACK, place).IsEmpty() ? 0 : 1;
  return stacks;
}

// A dying soldier's drop joins a pile within this reach of where he fell, or starts one there.
constexpr float kDropReach = 10.0f;

// Counts stacks, not items: an emptied stack still listed in a slot adds nothing.
int32_t PileStacks(CCombatItemContainer& pile) {
  int32_t stacks = 0;
  for (const auto& [key, stack] : pile.GetContainer().GetSlots()) stacks += stack.IsEmpty() ? 0 : 1;
  return stacks;
}

// The fallen soldier nearest the pile within the drop's reach: whose drop it is.
std::string PileOwner(const CCombat& combat, const CCombatItem& pile) {
  // The search radius shrinks to each match. With fallen soldiers at 7 and 4 units, the one at 4
  // wins in either order: it replaces the 7, or the 7 is passed over. Exactly 10 still counts, and
  // the name stays empty when nobody fallen lies within reach. Sides are not looked at, so the
  // player's own fallen can own a pile.
  const CMatVector3 at = pile.GetPosition();
  std::string owner;
  float nearest = kDropReach;
  for (const auto& [id, player] : combat.GetPlayers()) {
    if (!(player->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD))) continue;
    const float distance = (player->GetPosition() - at).Length();
    if (distance > nearest) continue;
    nearest = distance;
    owner = player->GetCharacter().name;
  }
  return owner;
}

}  // namespace

// Days count from 1 and seconds are dropped: 93780 gives "day 2 02:03", as 26 full hours are one
// day and two hours, with three minutes over.
std::string CCheckpointWatch::Clock(uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "day %u %02u:%02u", seconds / 86400 + 1, seconds / 3600 % 24,
                seconds / 60 % 60);
  return text;
}

// Rounds to one decimal, so 3.46 reads "3.5". A float can have 39 digits before the point;
// snprintf then cuts the text to the buffer.
std::string CCheckpointWatch::Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(value));
  return text;
}

void CCheckpointWatch::Update(Logic::BK::CSystem* rules, float seconds) {
  if (!CBaseCheckpointLog::IsOpen()) return;
  CWorld* world = rules != nullptr ? rules->GetWorld() : nullptr;
  if (world != m_world) {
    // A new game or a loaded one: what it holds already is no news.
    m_world = world;
    // Forgetting the level makes WatchLevel treat a level already running in the new world as just
    // entered, without a line for leaving the old one.
    m_level = nullptr;
    m_battles = world ? world->GetBattles().size() : 0;
    m_roster.clear();
    m_targets.clear();
    m_health.clear();
    if (world) {
      for (const auto& mercenary : world->GetTroops().GetMercenaries())
        m_roster.insert(mercenary->character.playerId);
      // Seeds the travel targets, so that a squad already under way in a loaded game is not
      // reported as setting out.
      for (const auto& squad : world->GetTroops().GetPlayerSquads()) m_targets[squad->index] = squad->target;
    }
  }
  if (!world) return;
  WatchWorld(*rules);
  // Counts only when a level was already known on the previous frame, so the frame of entry reads
  // 0. With frames of 0.5 seconds, the third frame in a level writes "t 1.0".
  if (m_level != nullptr) m_clock += seconds;
  WatchLevel(*rules);
}

void CCheckpointWatch::WatchPause(bool paused) {
  const bool known = m_paused;
  // Stored before the checks, so a pause that changes while no level is known or the log is closed
  // doesn't surface later as a late line.
  m_paused = paused;
  if (!CBaseCheckpointLog::IsOpen() || m_level == nullptr || paused == known) return;
  Write(At() + (paused ? "paused" : "resumed"));
}

void CCheckpointWatch::WatchWorld(Logic::BK::CSystem& rules) {
  CWorld& world = *rules.GetWorld();
  for (const auto& mercenary : world.GetTroops().GetMercenaries()) {
    // Insertion succeeds only for an id not yet in the roster, and ids are not removed while the
    // world stays: a mercenary is reported once.
    if (m_roster.insert(mercenary->character.playerId).second)
      Write("hired " + mercenary->character.name + " money " + std::to_string(world.GetFinances().money));
  }
  for (const auto& squad : world.GetTroops().GetPlayerSquads()) {
    // A squad not seen before gets a null entry here, so it is reported at once if it already has
    // a target. The reference lets the assignment below update the map.
    const void*& known = m_targets[squad->index];
    if (squad->target == known) continue;
    known = squad->target;
    // A cleared target is remembered but not written; setting out for the same place afterwards is
    // then a change again.
    if (squad->target == nullptr) continue;
    const auto* location = dynamic_cast<const CWorldObjectLocation*>(squad->target);
    Write("travel squad " + std::to_string(squad->index) + " to " +
          (location ? location->definition.name : "object " + std::to_string(squad->target->id)));
  }
  // Only growth is news, and two battles starting in one frame share a line. The count is stored
  // even when it falls, so going from 2 to 1 and back to 2 is reported.
  if (world.GetBattles().size() > m_battles) Write("encounter " + Clock(world.seconds));
  m_battles = world.GetBattles().size();
}

void CCheckpointWatch::WatchLevel(Logic::BK::CSystem& rules) {
  CWorld& world = *rules.GetWorld();
  CSystemLevelInstance* level = rules.GetLevelInstance();
  if (level != m_level) {
    // Comes before the memory is replaced, since m_level still tells that a level was left. Going
    // straight from one level to another writes both lines.
    if (m_level != nullptr) {
      size_t members = 0;
      for (const auto& squad : world.GetTroops().GetPlayerSquads()) members += squad->members.size();
      Write("level left " + Clock(world.seconds) + " mercenaries on the map " + std::to_string(members) +
            " money " + std::to_string(world.GetFinances().money));
    }
    m_level = level;
    m_clock = 0.0f;
    m_counters.clear();
    m_started.clear();
    m_explosions.clear();
    m_links.clear();
    m_health.clear();
    m_carried.clear();
    m_piles.clear();
    m_won = false;
    if (level == nullptr) return;
    Write("level entered " + (rules.GetLevelInfo() ? rules.GetLevelInfo()->name : std::string("?")) +
          " soldiers " + std::to_string(level->GetCombat().GetPlayers().size()));
    // Seeds the order counters, so that commands given before the level was first seen are no
    // news.
    for (CPlayerControlLocal* control : rules.GetArmy().GetLocalControls())
      m_counters[control->GetPlayer().GetId()] = control->GetCounter();
  }
  if (level == nullptr) return;
  CCombat& combat = level->GetCombat();

  // The player's orders: every command given since the last frame, the automatic guard aside.
  for (CPlayerControlLocal* control : rules.GetArmy().GetLocalControls()) {
    const int32_t id = control->GetPlayer().GetId();
    const auto known = m_counters.find(id);
    // Copied because the map entry is overwritten below, while the comparison of command ids still
    // needs the old value.
    const uint32_t before = known != m_counters.end() ? known->second : 0;
    if (known != m_counters.end() && control->GetCounter() == before) continue;
    m_counters[id] = control->GetCounter();
    // A soldier seen for the first time only has his counter stored. The iterator was taken before
    // the insertion, and std::map keeps its end iterator valid, so the test still holds.
    if (known == m_counters.end()) continue;
    std::vector<const CPlayerCommand*> given;
    // Ids above the old counter are new: when it goes from 4 to 6, commands 5 and 6 are reported,
    // wherever they stand in the current slot or the queue. The queue length written is the one
    // after all of them.
    if (uint32_t(control->GetCurrent().id) > before) given.push_back(&control->GetCurrent());
    for (const CPlayerCommand& command : control->GetQueue())
      if (uint32_t(command.id) > before) given.push_back(&command);
    for (const CPlayerCommand* command : given) {
      if (command->type == CMD_GUARD || command->type == CMD_NONE) continue;
      Write(At() + "order " + control->GetPlayer().GetCharacter().name + " " + OrderName(command->type) +
            " queue " + std::to_string(control->GetQueue().size()));
    }
  }

  // The orders that began to run since the last frame (linked ones begin together).
  for (CPlayerControlLocal* control : rules.GetArmy().GetLocalControls()) {
    const CPlayerCommand& current = control->GetCurrent();
    const int32_t id = control->GetPlayer().GetId();
    const auto [started, fresh] = m_started.try_emplace(id, current.id);
    if (fresh || started->second == current.id) continue;
    // Stored before guard and empty commands are filtered out, so the id remembered is that of the
    // command really running.
    started->second = current.id;
    if (current.type == CMD_GUARD || current.type == CMD_NONE) continue;
    Write(At() + "start " + control->GetPlayer().GetCharacter().name + " " + OrderName(current.type));
  }

  for (const auto& line : rules.GetArmy().GetLinks().GetLines()) {
    // A line is remembered as its whole set of soldier and command pairs. When a third soldier
    // joins, the set differs and is written again with all names; a single soldier is no link.
    if (line.size() < 2 || !m_links.insert(line).second) continue;
    std::string names;
    for (const auto& [soldier, command] : line) {
      const CPlayer* player = combat.GetPlayer(soldier);
      names +=
          (names.empty() ? "" : " + ") + (player ? player->GetCharacter().name : std::to_string(soldier));
    }
    Write(At() + "link " + names);
  }

  std::vector<CCombatItem*> items;
  combat.GetCombatItemsOfKind(items, ITEMKIND_EXPLOSION);
  for (CCombatItem* item : items) {
    // An explosion item may last several frames; its id lets only the first one write.
    if (!m_explosions.insert(item->GetId()).second) continue;
    const CMatVector3 at = item->GetPosition();
    Write(At() + "explosion at " + Number(at.x) + " " + Number(at.z));
  }

  for (const auto& c : world.GetCharacters()) {
    const uint32_t down = c->flags & (CHARFLAG_DYING | CHARFLAG_DEAD);
    const auto [known, fresh] = m_health.try_emplace(c->playerId, c->health, down);
    if (fresh) continue;
    // Compared with the previous frame, as the entry is renewed below: a fall from 50.0 to 49.4 is
    // a hit, one to 49.5 is not.
    if (c->health < known->second.first - 0.5f)
      Write(At() + "hit " + c->name + " health " + Number(c->health));
    // Death is tested first, so a character who goes from standing to dead within one frame is
    // only "killed", without a "down" line.
    if ((down & CHARFLAG_DEAD) && !(known->second.second & CHARFLAG_DEAD))
      Write(At() + "killed " + c->name + " side " + std::to_string(c->GetSide()));
    else if ((down & CHARFLAG_DYING) && !(known->second.second & CHARFLAG_DYING))
      Write(At() + "down " + c->name + " side " + std::to_string(c->GetSide()));
    known->second = {c->health, down};
    // What the player's soldiers take from a fallen enemy: the stacks he carries grow fewer.
    if (down == 0 || c->GetSide() == 0) continue;
    const int32_t stacks = CarriedStacks(*c);
    const auto [carried, first] = m_carried.try_emplace(c->playerId, stacks);
    if (!first && stacks < carried->second)
      Write(At() + "loot taken from " + c->name + " stacks " + std::to_string(carried->second - stacks) +
            " left " + std::to_string(stacks));
    carried->second = stacks;
  }

  // What is taken from the pile a fallen soldier's drop made on the ground: its stacks grow fewer, or it is
  // gone, emptied. Piles already there when the level is first seen, or new ones, are no news.
  std::vector<CCombatItem*> containers;
  combat.GetCombatItemsOfKind(containers, ITEMKIND_CONTAINER);
  std::map<int32_t, SPile> piles;
  for (CCombatItem* item : containers) {
    // The cast relies on the kind asked for above: items of ITEMKIND_CONTAINER are taken to be
    // container objects.
    auto* pile = static_cast<CCombatItemContainer*>(item);
    if (pile->GetContainerType() != 0) continue;
    const auto known = m_piles.find(pile->GetId());
    // Once found, an owner is kept, so another soldier falling closer to the pile doesn't take it
    // over. A pile without one is searched for again each frame.
    const bool named = known != m_piles.end() && !known->second.owner.empty();
    piles[pile->GetId()] = {PileStacks(*pile), named ? known->second.owner : PileOwner(combat, *pile)};
  }
  for (const auto& [id, before] : m_piles) {
    const auto now = piles.find(id);
    // A pile no longer there counts as empty: 3 stacks before and no pile now gives "stacks 3 left
    // 0". As the old map is replaced afterwards, this is told once.
    const int32_t left = now != piles.end() ? now->second.stacks : 0;
    if (left < before.stacks && !before.owner.empty())
      Write(At() + "loot taken from " + before.owner + " stacks " + std::to_string(before.stacks - left) +
            " left " + std::to_string(left));
  }
  m_piles = std::move(piles);

  // The fight is won once every soldier hostile to the player's has fallen while one of his stands.
  if (!m_won) {
    int32_t hostile = 0, standing = 0;
    bool fighting = false;
    for (const auto& [id, player] : combat.GetPlayers()) {
      const bool down = (player->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) != 0;
      if (player->GetSide() == 0) {
        standing += !down;
      } else if (GetSideRelation(0, player->GetSide()) == RELATION_HOSTILE) {
        ++hostile;
        fighting = fighting || !down;
      }
    }
    // Needs at least one hostile soldier in the list, fallen ones included, so a level without
    // enemies is never won. The flag keeps the line to one per level entered.
    if (hostile > 0 && !fighting && standing > 0) {
      m_won = true;
      Write(At() + "won soldiers " + std::to_string(standing));
    }
  }
}

}  // namespace Client
