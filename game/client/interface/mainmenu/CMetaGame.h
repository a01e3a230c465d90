// What the menu, options, list, game-start and game-over screens read and change of the running program:
// the rules root, the stored game settings, the automatic pauses, the online services and the content
// packages. Each part may be null; a screen then leaves what needs it alone.
#pragma once

#include <functional>
#include <vector>

#include "game/network/content/CDescriptor.h"

namespace Game::BK {
class CSystem;
class CAudio;
class CTacticalOptions;
struct CGameOptions;
}  // namespace Game::BK

namespace Logic::BK {
class CSystem;
class CNetwork;
class CSavegames;
}  // namespace Logic::BK

namespace Client::Interface {

struct CMetaGame {
  Logic::BK::CSystem* rules = nullptr;
  // The register the savegame lists show; null: the rules'.
  Logic::BK::CSavegames* savegames = nullptr;
  Game::BK::CGameOptions* settings = nullptr;
  Game::BK::CTacticalOptions* tactical = nullptr;
  Logic::BK::CNetwork* network = nullptr;
  // The voices and music the ending plays.
  Game::BK::CAudio* audio = nullptr;
  // Applies the settings marked changed (the game system's, without forcing).
  std::function<void()> applySettings;
  // The descriptors of the content packages known now, in the content manager's order.
  std::function<std::vector<Network::Content::SDescriptor>()> listPackages;

  // The parts of a game system (its rules once initialised), with the online services' content manager.
  static CMetaGame From(Game::BK::CSystem* game);
  // The register override, else the rules'; null without either.
  Logic::BK::CSavegames* GetSavegames() const;
  void ApplySettings() const {
    if (applySettings) applySettings();
  }
};

}  // namespace Client::Interface
