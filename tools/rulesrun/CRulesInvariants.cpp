// What must hold after every rules step, whatever the orders: finite positions on the level's mesh,
// health and stamina in their pools, one place per character, weights and money that add up, queues
// within the planning limit.
#include <cmath>
#include <map>

#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "tools/rulesrun/CRulesRun.h"

namespace RulesRun {

using namespace Logic::BK;

namespace {

// How far off the mesh a soldier may stand (a ladder's rungs, the body's radius), horizontally.
constexpr float kInvariantMeshSlack = 4.0f;
// Health and stamina are rounded to whole points against their maximum.
constexpr float kInvariantPoolSlack = 0.5f;

// Tested before any distance is taken: comparisons with NaN are false, so a NaN position would
// pass the mesh check unnoticed.
bool InvariantFinite(const CMatVector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The queue's length as planning counts it: a repeat of its predecessor's attack counts once.
int32_t InvariantQueueLength(const CPlayerControl& control) {
  int32_t n = 0;
  const CPlayerCommand* before = nullptr;
  for (const CPlayerCommand& c : control.GetQueue()) {
    const bool repeat =
        before && c.type == before->type &&
        ((c.type == CMD_ATTACK_PLAYER && c.first == before->first && c.second == before->second) ||
         (c.type == CMD_MELEE_ATTACK && c.first == before->first));
    if (!repeat) ++n;
    // Moves on even past a repeat, so three equal attacks in a row count once. With another order
    // between them they count again: attack A, attack A, move, attack A gives 3.
    before = &c;
  }
  return n;
}

}  // namespace

// Returns one message for each broken rule, and an empty list when all hold. The state carries the
// fallen characters from one call to the next, so the same object has to be passed after every
// step. Without a world it returns at once and leaves the state untouched; the soldier and queue
// checks run only when a level is loaded.
std::vector<std::string> CheckInvariants(Logic::BK::CSystem& rules, SInvariantState& state) {
  const int32_t openingMoney = state.openingMoney;
  std::set<int32_t> fallen;
  std::vector<std::string> broken;
  CWorld* world = rules.GetWorld();
  if (!world) return broken;

  for (const auto& c : world->GetCharacters()) {
    const std::string who = "character " + c->name + " (" + std::to_string(c->playerId) + ")";
    // Below zero is how a soldier falls; the character's next update marks it dying or dead.
    const bool down = (c->flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) != 0;
    if (c->health < 0.0f && !down) {
      // The first call that sees health below zero without a flag only notes the character; the
      // next one reports it if nothing has changed. With -3 after steps 10 and 11 and no dying or
      // dead flag, the message comes at step 11.
      if (state.fallen.count(c->playerId))
        broken.push_back("health " + std::to_string(c->health) + " below zero and not dying: " + who);
      fallen.insert(c->playerId);
    }
    // Only the upper bound and NaN or infinity are tested here, as negative health was handled
    // above. With a maximum of 80, 80.5 still passes.
    if (!std::isfinite(c->health) || c->health > float(c->GetConditionMaximum(0)) + kInvariantPoolSlack)
      broken.push_back("health " + std::to_string(c->health) + " outside 0.." +
                       std::to_string(c->GetConditionMaximum(0)) + ": " + who);
    if (!std::isfinite(c->stamina) || c->stamina < 0.0f ||
        c->stamina > float(c->GetConditionMaximum(1)) + kInvariantPoolSlack)
      broken.push_back("stamina " + std::to_string(c->stamina) + " outside 0.." +
                       std::to_string(c->GetConditionMaximum(1)) + ": " + who);
    int64_t sum = 0;
    // The first loop takes place 0 of each slot, the second each place of the backpack. The total
    // has to match the inventory's own weight exactly, with no slack.
    for (int32_t slot = 0; slot < CWorldCharacterInventory::kSlotCount; ++slot)
      sum += GetItemStackWeight(world->GetConfig(), c->inventory.GetSlotStack(slot, 0));
    for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place)
      sum += GetItemStackWeight(world->GetConfig(), c->inventory.GetSlotStack(SLOT_BACKPACK, place));
    if (sum != c->inventory.GetWeight())
      broken.push_back("inventory weight " + std::to_string(c->inventory.GetWeight()) +
                       " is not its contents' " + std::to_string(sum) + ": " + who);
  }

  // Each mercenary in one squad at most.
  std::map<const CWorldCharacter*, int32_t> squadOf;
  for (const auto& squad : world->GetTroops().GetPlayerSquads()) {
    for (const CWorldObjectPlayer* member : squad->members) {
      // emplace keeps an existing entry, so on a clash it still holds the first squad and the
      // message can name both. The key is the character's address, so two characters sharing a
      // name do not clash.
      auto [it, fresh] = squadOf.emplace(&member->character, squad->id);
      if (!fresh)
        broken.push_back("character " + member->character.name + " in squads " + std::to_string(it->second) +
                         " and " + std::to_string(squad->id));
    }
  }

  const CWorldFinances& finances = world->GetFinances();
  // The last transaction's balance has to equal the money at hand; before the first transaction
  // the opening sum takes its place.
  const int32_t book =
      finances.GetTransactions().empty() ? openingMoney : finances.GetTransactions().back().balance;
  if (finances.money != book)
    broken.push_back("money " + std::to_string(finances.money) + " is not the transaction book's " +
                     std::to_string(book));

  // Replaces the old set, so a character that recovered or was marked dying starts afresh. It has
  // to happen before the return below, or falls would not be tracked while no level is loaded.
  state.fallen = fallen;
  CSystemLevelInstance* level = rules.GetLevelInstance();
  if (!level) return broken;
  CCombat& combat = level->GetCombat();
  Navigation::CNavMesh* mesh = rules.GetNavMesh();
  std::map<const CWorldCharacter*, int32_t> soldierOf;
  for (const auto& [id, player] : combat.GetPlayers()) {
    const std::string who = "soldier " + std::to_string(id) + " " + player->GetCharacter().name;
    const CMatVector3 p = player->GetPosition();
    if (!InvariantFinite(p)) {
      broken.push_back("position not finite: " + who);
    } else if (mesh) {
      // Starts as the soldier's position and is moved by the search to the nearest point on the
      // mesh, so p is kept for the comparison.
      CMatVector3 snapped = p;
      uint32_t polygon = 0;
      const bool found = Navigation::FindNearestPoint(4, *mesh, snapped, polygon, 1);
      // Height is left out, and squares are compared to spare the root: the limit is 16, so
      // offsets of 3 and 2 (13) pass while 3 and 3 (18) are reported.
      const float dx = snapped.x - p.x, dz = snapped.z - p.z;
      if (!found || dx * dx + dz * dz > kInvariantMeshSlack * kInvariantMeshSlack)
        broken.push_back("position " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                         std::to_string(p.z) + " off the mesh: " + who);
    }
    // Catches one character standing in the level as two soldiers, by the same emplace test as for
    // the squads.
    auto [it, fresh] = soldierOf.emplace(&player->GetCharacter(), id);
    if (!fresh)
      broken.push_back("character " + player->GetCharacter().name + " is soldiers " +
                       std::to_string(it->second) + " and " + std::to_string(id));
    // A soldier of the player's has its local control and stands in a squad, any other is the AI's.
    const bool local = rules.GetArmy().FindLocalControl(id) != nullptr;
    const bool ai = rules.GetArmy().GetController().GetControls().count(id) != 0;
    // The three checks from here on concern only soldiers with a local control.
    if (local && ai) broken.push_back("both a local and an AI control: " + who);
    if (local && player->GetSide() != 0)
      broken.push_back("a local control on side " + std::to_string(player->GetSide()) + ": " + who);
    // Finds the squad by the address of the character, so soldier and squad member have to share
    // one character object. The dead are excused from having a squad.
    if (local && !squadOf.count(&player->GetCharacter()) && !(player->GetCharacter().flags & CHARFLAG_DEAD))
      broken.push_back("in no squad: " + who);
  }
  for (const CPlayerControlLocal* control : rules.GetArmy().GetLocalControls()) {
    const int32_t n = InvariantQueueLength(*control);
    // A queue of exactly the limit is still allowed.
    if (n > CPlayerControl::kPlanningLimit)
      broken.push_back(std::to_string(n) + " queued orders: soldier " +
                       std::to_string(control->GetPlayer().GetId()));
  }
  return broken;
}

}  // namespace RulesRun
