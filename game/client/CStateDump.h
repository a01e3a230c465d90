// The state dump: what a check of the running program reads of the game at a moment, as text, in the
// words of the scenario driver's report:
//
//   module combat
//   soldier 3 Brand side 0 at 12.0 0.0 -4.5 health 100.0 stance 2 weapon 7 clip 1.0 rounds 30 current 7 queue
//   7 28 money 24000 roster Brand Corrie hash 0123456789abcdef
//
// Soldier lines only in a level; money, roster and hash only with a game. The hash is taken over the bytes
// a savegame of that moment would hold.
#pragma once

#include <cstdint>
#include <string>

namespace Game::BK {
class CSystem;
}

namespace Client {

// The hash over the bytes a savegame of this moment would hold, 0 without a game. Only a look: the rules'
// generator, which a save re-seeds, is left as it was, so a run that is looked at plays as one that is not.
uint64_t WorldHash(Game::BK::CSystem& game);
// The dump's text for the game in the module shown (its name as the checkpoint log gives it).
std::string StateDumpText(Game::BK::CSystem& game, const std::string& module);
// Adds the text to the file as its dump of that number ("dump N frame F", the text, an empty line), F the
// frames presented so far (as the screenshots count them); the first empties the file. False when it
// cannot be written.
bool WriteStateDump(const std::string& path, Game::BK::CSystem& game, const std::string& module, int number,
                    int64_t frame, const std::string& interfaceLines = {});
// The modules' and overlays' names in the checkpoint log and the dump ("main menu", "combat", ...).
const char* ModuleName(int module);
const char* OverlayName(int overlay);

}  // namespace Client
