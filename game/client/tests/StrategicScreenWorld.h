// The world of a new campaign on the sample configuration for the strategic screen's tests, and squads of
// named mercenaries put where a test wants them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/tests/SampleNewGame.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace StrategicScreenTesting {

using SampleNewGameTesting::ReadSampleSource;

class CStrategicWorld : public SampleNewGameTesting::CSampleNewGame {
 public:
  // folder: the test's own, emptied first. False (with a failure) when the sample cannot be read.
  bool Create(const std::string& folder) {
    std::string error;
    const bool made = CSampleNewGame::Create(folder, error);
    if (!made) ADD_FAILURE() << error;
    return made;
  }
  // A squad of the named mercenaries at the point; squads before it stay as they are.
  Logic::BK::CWorldObjectPlayerSquad& Squad(const std::vector<std::string>& names, CMatVector2 at) {
    Logic::BK::CWorldObjectPlayerSquad& squad = World().GetTroops().GetFreePlayerSquad();
    for (const std::string& name : names) {
      Logic::BK::CWorldCharacter* character = World().FindCharacter(name);
      EXPECT_NE(character, nullptr) << name;
      if (character == nullptr) continue;
      squad.AddMember(World().GetTroops().AddMercenary(*character, World().seconds));
    }
    squad.SetPosition(at.x, at.y);
    return squad;
  }
};

}  // namespace StrategicScreenTesting
