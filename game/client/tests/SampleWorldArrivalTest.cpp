// The sample's two campaigns as a player meets them on the strategic map: a mercenary hired there joins
// the squad at the start point (the world has no base of the player to receive him), and the map's side,
// its locations, sectors and walking ground agree, so that the squad can march to every location.
#include <gtest/gtest.h>

#include <string>

#include "game/client/tests/SampleNewGame.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace {

using namespace Logic::BK;
using SampleNewGameTesting::CSampleNewGame;

CWorldObjectPlayer* Hire(CWorld& world, const char* name) {
  CWorldCharacter* character = world.FindCharacter(name);
  EXPECT_NE(character, nullptr) << name;
  if (!character || !world.HireMercenary(0, *character)) return nullptr;
  return world.GetTroops().FindPlayerObject(name);
}

// The starting team's two, the opening ended, then two more from the map's laptop.
TEST(SampleWorldArrival, MercenariesHiredOnTheMapJoinTheSquadAtTheStartPoint) {
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "second campaign" : "first campaign");
    CSampleNewGame game;
    std::string error;
    ASSERT_TRUE(game.Create(std::string("sample-arrival-") + (second ? "1" : "0"), error, second)) << error;
    CWorld& world = game.World();
    ASSERT_EQ(world.mode, second ? 1 : 0);
    const CMatVector2 start = world.GetStartPoint();
    ASSERT_NE(Hire(world, "Wren Calloway"), nullptr);
    ASSERT_NE(Hire(world, "Ansel Brook"), nullptr);
    world.EndOpening();
    CWorldObjectPlayerSquad& squad = *world.GetTroops().GetPlayerSquad(0);
    ASSERT_EQ(squad.members.size(), 2u);
    for (const char* name : {"Dorran Pike", "Corra Fenn"}) {
      CWorldObjectPlayer* hired = Hire(world, name);
      ASSERT_NE(hired, nullptr) << name;
      EXPECT_EQ(hired->assignment, ASSIGN_SQUAD) << name;
      EXPECT_EQ(hired->assignmentTarget, 0) << name;
      EXPECT_FLOAT_EQ(hired->position.x, start.x) << name;
      EXPECT_FLOAT_EQ(hired->position.y, start.y) << name;
    }
    EXPECT_EQ(squad.members.size(), 4u);
    // All four march: the squad takes a route to Saltmere.
    CWorldObjectLocation* town = world.GetWorldMap().GetLocations().FindLocationById(1);
    ASSERT_NE(town, nullptr);
    EXPECT_TRUE(squad.SetTarget(town, 1, false));

    // A squad that has left the start point is not there to join: the next hire gets a squad of his own.
    squad.SetPosition(start.x + 60.0f, start.y);
    CWorldObjectPlayer* alone = Hire(world, "Mazzor");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->assignment, ASSIGN_SQUAD);
    EXPECT_NE(alone->assignmentTarget, 0);
    EXPECT_EQ(world.GetTroops().GetPlayerSquad(alone->assignmentTarget)->members.size(), 1u);
    EXPECT_EQ(squad.members.size(), 4u);

    // A world with a base of the player sends a new hire there by its own timetable: he is on his way.
    for (const auto& location : world.GetWorldMap().GetLocations().GetAll())
      if (location->definition.playerBase) location->side = 0;
    ASSERT_TRUE(world.HasPlayerBase());
    CWorldObjectPlayer* travelling = Hire(world, "Tavrik");
    ASSERT_NE(travelling, nullptr);
    EXPECT_EQ(travelling->assignment, ASSIGN_UNAVAILABLE);
  }
}

// Each campaign's locations and sectors lie on its map, whose side the world's map variant gives, and its
// start point and every location can be walked between.
TEST(SampleWorldArrival, EachCampaignsPlacesLieOnItsMap) {
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "second campaign" : "first campaign");
    CSampleNewGame game;
    std::string error;
    ASSERT_TRUE(game.Create(std::string("sample-map-side-") + (second ? "1" : "0"), error, second)) << error;
    CWorld& world = game.World();
    const float side = world.GetMapSize();
    EXPECT_FLOAT_EQ(side, second ? 1503.0f : 2880.0f);
    const auto inside = [side](float v) { return v >= 0.0f && v <= side; };
    for (const auto& [id, sector] : world.GetWorldMap().GetSectors()) {
      EXPECT_TRUE(inside(sector.rect.x0) && inside(sector.rect.x1)) << "sector " << id;
      EXPECT_TRUE(inside(sector.rect.y0) && inside(sector.rect.y1)) << "sector " << id;
    }
    const auto& locations = world.GetWorldMap().GetLocations().GetAll();
    ASSERT_FALSE(locations.empty());
    ASSERT_NE(Hire(world, "Wren Calloway"), nullptr);
    world.EndOpening();
    CWorldObjectPlayerSquad& squad = *world.GetTroops().GetPlayerSquad(0);
    for (const auto& location : locations) {
      EXPECT_TRUE(inside(location->position.x) && inside(location->position.y)) << location->definition.name;
      EXPECT_TRUE(squad.SetTarget(location.get(), 1, false)) << location->definition.name;
    }
  }
}

}  // namespace
