/*
 * Renders the running game as lines of plain text and appends them to a dump file. WriteStateDump
 * frames each dump and calls StateDumpText, which walks the rules' world and builds the soldier
 * and pack lines through the local helpers. The last line it adds comes from WorldHash, which
 * serialises the visual and rules state into memory and hashes the bytes. Without a world, the
 * text stops after the module line. The two name functions turn interface constants into the words
 * used in the text.
 */
#include "game/client/CStateDump.h"

#include <cstdio>
#include <fstream>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/client/CCheckpointWatch.h"
#include "game/client/interface/CDesktop.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/visual/bk/CSystem.h"

namespace Client {

using namespace Logic::BK;

// Returns string literals, so the caller never frees them. A value without a case gives "none"
// rather than failing.
const char* ModuleName(int module) {
  switch (module) {
    case Interface::kModuleStrategicMap:
      return "strategic map";
    case Interface::kModuleCombat:
      return "combat";
    case Interface::kModuleMainMenu:
      return "main menu";
    case Interface::kModuleGameStart:
      return "game start";
    case Interface::kModuleGameOver:
      return "game over";
    default:
      return "none";
  }
}

const char* OverlayName(int overlay) {
  switch (overlay) {
    case Interface::kOverlayExchange:
      return "exchange";
    case Interface::kOverlayLooting:
      return "looting";
    case Interface::kOverlayTrade:
      return "trade";
    case Interface::kOverlayMilitia:
      return "militia";
    case Interface::kOverlayCharacter:
      return "character";
    case Interface::kOverlayLaptop:
      return "laptop";
    case Interface::kOverlayOptions:
      return "options";
    case Interface::kOverlayDialog:
      return "dialog";
    default:
      return "none";
  }
}

namespace {

// One decimal, as the checkpoint log and the driver write numbers.
std::string N(float value) { return CCheckpointWatch::Number(value); }

// Each byte is xored in before the multiplication, so the result depends on byte order as well as
// content. The unsigned product wraps modulo 2^64 by definition. With size 0 the start value comes
// back, not 0.
uint64_t HashBytes(const uint8_t* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Builds the line in two parts: identity, position and health for every soldier, then movement,
// weapon and commands only for one with a local control. The dead flag is tested before the dying
// flag, so a soldier with both reads "dead", and one with neither gets no word there.
std::string SoldierLine(Logic::BK::CSystem& rules, int32_t id, CPlayer& player) {
  const CWorldCharacter& c = player.GetCharacter();
  const CMatVector3 p = player.GetPosition();
  std::string line = "soldier " + std::to_string(id) + " " + c.name + " side " +
                     std::to_string(player.GetSide()) + " at " + N(p.x) + " " + N(p.y) + " " + N(p.z) +
                     " health " + N(c.health) +
                     ((c.flags & CHARFLAG_DEAD)    ? " dead"
                      : (c.flags & CHARFLAG_DYING) ? " dying"
                                                   : "") +
                     " stance " + std::to_string(player.GetStance());
  // Without a local control there is no current command or queue to read, so the line ends after
  // the stance.
  const CPlayerControlLocal* control = rules.GetArmy().FindLocalControlConst(id);
  if (control == nullptr) return line;
  if (Navigation::CNavMoveEntity* agent = player.GetAgent()) {
    CMatVector3 target;
    agent->GetTarget(target);
    // A target x of 1e30 or more counts as no destination, and the walking part is left out.
    if (target.x < 1e30f)
      line += " walking to " + N(target.x) + " " + N(target.z) + " left " + N(agent->GetDistanceToTarget()) +
              " state " + std::to_string(agent->GetState());
  }
  // The weapon can be null; the id is then written as -1, which keeps the number of fields the
  // same.
  const CItemDescription* weapon = c.inventory.GetWeapon();
  line += " weapon " + std::to_string(weapon ? weapon->GetId() : -1) + " clip " +
          N(c.inventory.GetClipFill()) + " rounds " + std::to_string(c.inventory.CountAmmunition()) +
          " current " + std::to_string(control->GetCurrent().type) + " queue";
  // The queue has no length field, so it must stay last: types 7 and 28 give "queue 7 28", an
  // empty queue just "queue".
  for (const CPlayerCommand& command : control->GetQueue()) line += " " + std::to_string(command.type);
  return line;
}

// What a soldier of the squad carries: "pack ID" and each filled equipment slot ("e" slot) and backpack
// place ("b" place) as place:item x count.
std::string PackLine(int32_t id, const CWorldCharacter& c) {
  std::string line = "pack " + std::to_string(id);
  // Empty stacks are skipped, but the index is passed in rather than counted, so the remaining
  // entries keep their true place. Item 12, three pieces, in backpack place 4 gives " b4:12x3".
  const auto add = [&](const char* kind, int32_t slot, int32_t place, int32_t index) {
    const CItemStack& stack = c.inventory.GetSlotStack(slot, place);
    if (stack.IsEmpty()) return;
    line += std::string(" ") + kind + std::to_string(index) + ":" + std::to_string(stack.id) + "x" +
            std::to_string(stack.count);
  };
  for (int32_t slot = 0; slot < CWorldCharacterInventory::kSlotCount; ++slot) add("e", slot, 0, slot);
  for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place)
    add("b", SLOT_BACKPACK, place, place);
  return line;
}

}  // namespace

std::string StateDumpText(Game::BK::CSystem& game, const std::string& module) {
  std::string text = "module " + module + "\n";
  Logic::BK::CSystem* rules = game.GetRules();
  CWorld* world = rules ? rules->GetWorld() : nullptr;
  // Covers both missing rules and rules without a world; everything below dereferences the world.
  if (world == nullptr) return text;
  if (CSystemLevelInstance* level = rules->GetLevelInstance())
    for (const auto& [id, player] : level->GetCombat().GetPlayers())
      if (player != nullptr) text += SoldierLine(*rules, id, *player) + "\n";
  // The squad's packs, on the map as in a level.
  for (const auto& mercenary : world->GetTroops().GetMercenaries())
    text += PackLine(mercenary->character.playerId, mercenary->character) + "\n";
  text += "money " + std::to_string(world->GetFinances().money) + "\n";
  text += "roster";
  for (const auto& mercenary : world->GetTroops().GetMercenaries()) text += " " + mercenary->character.name;
  text += "\n";
  // The map's clock speed and the squads in the field: where, doing what, going where.
  text += "compression " + std::to_string(world->compression) + "\n";
  for (const auto& squad : world->GetTroops().GetPlayerSquads()) {
    if (!squad->IsActive()) continue;
    text += "squad " + std::to_string(squad->index) + " at " + N(squad->position.x) + " " +
            N(squad->position.y) + " state " + std::to_string(squad->state) + " target ";
    // The target may be null, so it is tested before its kind and id are read.
    text += squad->target ? std::to_string(squad->target->kind) + " " + std::to_string(squad->target->id)
                          : "none";
    text += " legs " + std::to_string(squad->route.size()) + " members " +
            std::to_string(squad->members.size()) + "\n";
  }
  // The shop orders on their way: delivery and the pieces each holds.
  text += "orders";
  // Each order adds a word and a number to the same line: an express order of 3 pieces and a
  // standard one of 5 give "orders express 3 standard 5".
  for (const auto& order : world->GetFinances().GetPendingOrders())
    text +=
        std::string(order->IsExpress() ? " express " : " standard ") + std::to_string(order->GetItemTotal());
  text += "\n";
  char line[40];
  // The zero padding gives a fixed 16 digits; with "hash ", the newline and the terminator that is
  // 23 characters, within the 40 of the buffer.
  std::snprintf(line, sizeof line, "hash %016llx\n", static_cast<unsigned long long>(WorldHash(game)));
  return text + line;
}

uint64_t WorldHash(Game::BK::CSystem& game) {
  Logic::BK::CSystem* rules = game.GetRules();
  if (rules == nullptr || rules->GetWorld() == nullptr) return 0;
  // Taken by value before anything is saved, since a reference would follow the change that is to
  // be undone.
  const CBaseRandom random = rules->GetRandom();
  CBaseMemoryStreamOut out;
  out << uint8_t(1);
  if (game.GetVisual() != nullptr) game.GetVisual()->SaveState(out);
  uint64_t hash = 0;
  // A failed save leaves the hash at 0, so a partly written stream is never hashed.
  if (rules->Save(out)) hash = HashBytes(out.GetBuffer(), out.GetPosition());
  // Runs after a failed save too, so the generator is put back on either path.
  rules->GetRandom() = random;
  return hash;
}

bool WriteStateDump(const std::string& path, Game::BK::CSystem& game, const std::string& module, int number,
                    int64_t frame, const std::string& interfaceLines) {
  // Only number 1 truncates, so a run has to start its numbering there or it adds to an older
  // file. Binary mode keeps each newline a single byte on Windows.
  std::ofstream file(path, std::ios::binary | (number == 1 ? std::ios::trunc : std::ios::app));
  // The interface lines follow the hash line directly and must bring their own line ends; the
  // final newline then makes the empty line between dumps.
  file << "dump " << number << " frame " << frame << "\n"
       << StateDumpText(game, module) << interfaceLines << "\n";
  // If the file did not open, the writes above do nothing and this gives false.
  return bool(file);
}

}  // namespace Client
