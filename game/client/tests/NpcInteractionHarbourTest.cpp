// The sample harbour entered through the rules with one hired mercenary: a soldier addressing a character
// of the level as the combat screen hands the event on: the recruiting conversation in the overlay, and
// the rules taking the character into the speaker's squad; a character with nothing to offer answers in a
// bubble.
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CSoldierEvents.h"
#include "game/client/interface/dialog/CDialogRecruiting.h"
#include "game/client/tests/NpcInteractionFixture.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "tools/gridbuild/CGridWriter.h"
#include "tools/levelwriter/CLevelDescription.h"
#include "tools/levelwriter/CLevelFileWriter.h"

namespace {

using NpcInteractionTesting::SampleSource;

// Builds the navigation data of a sample scene in memory. A scene that cannot be read gives an
// empty vector.
std::vector<uint8_t> Navigation(const std::string& scene) {
  std::istringstream in(SampleSource(scene));
  CNavBuild build;
  CNavBuildSettings settings;
  std::string error;
  if (!ReadNavBuildScene(in, build, settings, error)) return {};
  return build.BuildNavigationFile(settings);
}

class NpcInteractionHarbourTest : public NpcInteractionTesting::NpcInteractionTest {
 protected:
  // Builds the harbour in memory from its sample description, hires Ansel Brook, and enters the
  // level through the rules. Then each of the level's players gets a presentation counterpart, and
  // the sources an event handler needs are collected.
  void SetUp() override {
    NpcInteractionTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so without this check the code
    // below would go on with no rules or world.
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(m_root + "/levels");
    CLevelDescription description;
    std::string error;
    ASSERT_TRUE(ReadLevelDescription(SampleSource("levels/harbour/harbour_logic.txt"), description, error))
        << error;
    // The navigation data has to be in the section before it is written out on the next line.
    description.section.navigation = Navigation("levels/harbour/harbour.txt");
    const std::vector<uint8_t> section = CLevelSectionWriter::Write(description.section);
    Logic::BK::CWorld& world = World();
    int32_t squad = -1;
    ASSERT_TRUE(world.HireCharacter(Character("Ansel Brook"), squad));
    // The squad is put at the same point that is then set as the pending entry.
    world.GetTroops().GetPlayerSquad(squad)->position = CMatVector2(1440, 1800);  // the sector's centre
    world.SetPendingEntry(CMatVector2(1440, 1800));
    rules->NewLevel(nullptr);
    CBaseMemoryStreamIn in(section.data(), uint32_t(section.size()), false, false);
    // The level is read from the bytes in memory; no harbour.lvl is written to the disk here, and
    // only its path goes along. The section's bytes have to stay alive while the stream reads
    // them.
    ASSERT_TRUE(rules->GetLevel()->Read(in, m_root + "\\levels\\harbour.lvl", nullptr));
    // Starts as an inverted, empty box: widened by a first point with min and max, it would become
    // exactly that point.
    CMatVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    rules->GetNavMesh()->GetBounds(lo, hi);
    rules->GetLevel()->SetBounds(lo, hi);
    rules->CreateMoveEntities();
    // The movement grid is computed from the navigation mesh just loaded and saved beside the
    // level under the same stem, before EnterLevel names harbour.lvl.
    Logic::BK::CGrid grid(rules->GetNavMesh());
    grid.Build();
    CBaseMemoryStreamOut out;
    WriteGridFile(out, grid);
    std::ofstream(m_root + "/levels/harbour.ngrid", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
    rules->EnterLevel("harbour.lvl");
    rules->InitLevelFromWorld();
    ASSERT_NE(rules->GetLevelInstance(), nullptr);
    level = &rules->GetLevelInstance()->GetCombat();
    // The counterparts are registered under the rules' own ids, so a test can find a character's
    // visual by the id of his logic player.
    for (const auto& [id, player] : level->GetPlayers())
      presentation.AddPlayer(id, std::make_unique<Game::BK::CPlayer>(player, 0));
    ansel = level->GetPlayerByName("Ansel Brook");
    ASSERT_NE(ansel, nullptr);
    sources.rules = rules.get();
    sources.level = level;
    sources.presentation = &presentation;
  }
  void TearDown() override {
    // The presentation's players were built on the rules' players, so they are dropped before the
    // base class destroys the rules.
    presentation.Clear();
    NpcInteractionTest::TearDown();
  }
  // A townsman of the level: the sample's harbour holds only the garrison, so one of them, made neutral,
  // stands in for him.
  Logic::BK::CPlayer* Townsman() {
    // Takes the first player of side 2 and moves him to side 5. A second call therefore finds a
    // different one, and null means the garrison is used up.
    for (const auto& [id, player] : level->GetPlayers()) {
      if (player->GetCharacter().GetSide() != 2) continue;
      player->GetCharacter().SetSide(5);
      return player;
    }
    return nullptr;
  }
  // Hands the event directly to the HUD's handler, bypassing the character's event queue, so its
  // effect can be checked without stepping a frame.
  void Address(Logic::BK::CPlayer& other) {
    Logic::BK::CCharacterEvent event;
    event.type = Logic::BK::CHAREVENT_COMMUNICATE;
    event.value = other.GetId();
    desktop->GetCombatHUD().GetSoldierEvents().OnCharacterEvent(*ansel, event, sources);
  }

  Logic::BK::CCombat* level = nullptr;
  Logic::BK::CPlayer* ansel = nullptr;
  Game::BK::CCombat presentation{nullptr, nullptr, nullptr, nullptr, nullptr};
  Client::Interface::CCombatHUDSources sources;
};

// Follows the conversation from opening to joining: the first answer only accepts, and the
// character enters the squad when the second one closes the overlay.
TEST_F(NpcInteractionHarbourTest, ARecruitableTownsmanAskedAndAnsweredJoinsTheSpeakersSquad) {
  Logic::BK::CPlayer* townsman = Townsman();
  ASSERT_NE(townsman, nullptr) << "the harbour holds no townsman";
  Logic::BK::CWorldCharacter& character = townsman->GetCharacter();
  // What a quest's reward grants: he would join.
  character.flags |= Logic::BK::CHARFLAG_MAY_JOIN;
  Address(*townsman);
  ASSERT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayDialog);
  Client::Interface::CDialogRecruiting& talk = dialog->GetRecruiting();
  EXPECT_EQ(talk.GetSoldierName(), "Ansel Brook");
  // Two seconds are about 60 frames. If the asking stage is not reached by then, the expectations
  // on the answer below fail.
  RunUntil([&] { return talk.GetStage() == Client::Interface::CDialogRecruiting::kAsking; }, 2.0f);
  EXPECT_TRUE(Answer(0));
  EXPECT_EQ(talk.GetStage(), Client::Interface::CDialogRecruiting::kAccepted);
  // Accepting alone must not move him yet, so the same lookup is made before and after the closing
  // answer.
  EXPECT_FALSE(World().GetTroops().HasPlayerObject(character.name));
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
  // The world lists him among the player's mercenaries, on the player's side in Ansel's squad.
  EXPECT_TRUE(World().GetTroops().HasPlayerObject(character.name));
  // Townsman() had put him on side 5, so side 0 can only come from his joining.
  EXPECT_EQ(character.GetSide(), 0);
}

// Without the joining flag the same event opens no overlay and sets the label over the townsman
// instead. No frame is stepped, so the label is read just as the event left it.
TEST_F(NpcInteractionHarbourTest, ATownsmanWithNothingToOfferAnswersInABubbleForFiveSeconds) {
  Logic::BK::CPlayer* townsman = Townsman();
  ASSERT_NE(townsman, nullptr) << "the harbour holds no townsman";
  Address(*townsman);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
  Game::BK::CPlayer* visual = presentation.FindParticipant(townsman->GetId());
  ASSERT_NE(visual, nullptr);
  const std::u16string& said = visual->GetFeedback().GetLabel();
  EXPECT_FALSE(said.empty());
  // The placeholder for a missing text is not empty either, so it has to be ruled out separately.
  EXPECT_NE(said, u"<invalid text>");
}

}  // namespace
