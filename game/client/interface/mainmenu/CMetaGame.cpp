/*
 * Collects the parts of a game system into one struct of borrowed pointers and two callbacks for
 * the menu screens. From leaves the savegames override null, so GetSavegames falls back to the
 * rules.
 */
#include "game/client/interface/mainmenu/CMetaGame.h"

#include "game/client/CNetwork.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/strategic/CSystem.h"
#include "game/network/CMain.h"
#include "game/network/content/CManager.h"

namespace Client::Interface {

Logic::BK::CSavegames* CMetaGame::GetSavegames() const {
  if (savegames) return savegames;
  return rules ? &rules->GetSavegames() : nullptr;
}

CMetaGame CMetaGame::From(Game::BK::CSystem* game) {
  CMetaGame meta;
  if (!game) return meta;
  meta.rules = game->GetRules();
  meta.settings = &game->GetOptions();
  meta.tactical = &game->GetTacticalOptions();
  meta.network = game->GetNetwork();
  meta.audio = &game->GetAudio();
  // Holds the bare pointer, so the game system must outlive each copy of this callback.
  meta.applySettings = [game] { game->ApplyGraphicsSettings(false); };
  meta.listPackages = [] {
    std::vector<Network::Content::SDescriptor> packages;
    const Network::Content::CManager* manager =
        Network::GetMain() ? Network::GetMain()->GetContentManager() : nullptr;
    if (!manager) return packages;
    // Read afresh on each call; an id whose item cannot be had is skipped.
    for (int32_t id : manager->GetContentIds())
      if (const auto item = manager->GetContent(id); item.Get()) packages.push_back(item->GetDescriptor());
    return packages;
  };
  return meta;
}

}  // namespace Client::Interface
