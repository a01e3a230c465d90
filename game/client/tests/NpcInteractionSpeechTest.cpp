// The lines characters of a level say when addressed, chosen from the sample's character texts by who they
// are and what happened at the location nearest to them; and the soldiers' events the combat screen turns
// into log lines, bubbles and conversations.
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/combat/CSoldierEvents.h"
#include "game/client/interface/combat/CSpeechLines.h"
#include "game/client/interface/dialog/CDialogRecruiting.h"
#include "game/client/tests/CombatHUDLevel.h"
#include "game/client/tests/NpcInteractionFixture.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldEventLog.h"

namespace {

using Client::Interface::CSpeechLines;
using Client::Interface::SSpeechFacts;

class NpcInteractionSpeechTest : public NpcInteractionTesting::NpcInteractionTest {
 protected:
  std::u16string Line(int32_t id) const { return CharacterText(id); }
};

// One object serves the whole test because its counters are the subject: each call returns a
// variant and advances its group, so the order of the calls below decides the expected ids.
TEST_F(NpcInteractionSpeechTest, EachGroupCyclesThroughFifteenVariantsOnItsOwn) {
  CSpeechLines lines(desktop.get());
  // Group 1 runs from 3081 to 3095. Group 2 starts at 3097, so the groups lie 16 ids apart
  // although only 15 are cycled.
  for (uint32_t v = 0; v < 15; ++v) EXPECT_EQ(lines.NextCycledLine(1, false, false), Line(3081 + int32_t(v)));
  // The sixteenth repeats the first; another group and the second set count apart.
  EXPECT_EQ(lines.NextCycledLine(1, false, false), Line(3081));
  EXPECT_EQ(lines.NextCycledLine(2, false, false), Line(3097));
  EXPECT_EQ(lines.NextCycledLine(1, true, false), Line(3343));
  // The second campaign's map reads the texts 1000 further on.
  EXPECT_EQ(lines.NextCycledLine(2, false, true), Line(4098));
  // Two missing texts would compare equal, so this makes sure that the id really has a text.
  EXPECT_NE(Line(4098), u"<invalid text>");
  // Quest lines have counters of their own: five variants from 4446 to 4450, then the first again,
  // while argument 0 starts separately at 4439.
  for (int n = 0; n < 5; ++n) EXPECT_EQ(lines.NextQuestLine(1), Line(4446 + n));
  EXPECT_EQ(lines.NextQuestLine(1), Line(4446));
  EXPECT_EQ(lines.NextQuestLine(0), Line(4439));
  std::u16string out;
  // The number 13 gives offset 5, which is its remainder by 8. The two calls after it name
  // location types that have no line for the given flag and must return false.
  EXPECT_TRUE(lines.LocationLine(53, true, 13, out));
  EXPECT_EQ(out, Line(3439 + 5));
  EXPECT_FALSE(lines.LocationLine(34, true, 0, out));
  EXPECT_FALSE(lines.LocationLine(28, false, 0, out));
}

// Each case changes a few facts and names the first text of the group it should select. The later
// cases also fix which fact wins when several apply.
TEST_F(NpcInteractionSpeechTest, TheGroupFollowsBehaviourLocationHistoryAndValue) {
  // The times are unsigned, so this has to exceed the 21601 seconds subtracted below; otherwise
  // the difference would wrap around.
  const uint32_t now = 100000;
  struct Case {
    const char* what;
    SSpeechFacts facts;
    int32_t expected;  // the text id, -1 no line
  };
  auto facts = [&](int32_t behaviour, int32_t kind, int32_t value) {
    SSpeechFacts f;
    f.side = 5;
    f.behaviour = behaviour;
    f.locationKind = kind;
    f.value = value;
    f.now = now;
    return f;
  };
  // For traders 90 already belongs to the top band while 89 falls into the middle one. The
  // civilian rows use the groups seen in the test above: 3081 for value 50 and 3113 for 95.
  std::vector<Case> cases = {
      {"trader, value 90", facts(4, 1, 90), 3247},
      {"trader, value 89", facts(4, 1, 89), 3263},
      {"trader, value 50", facts(4, 1, 50), 3231},
      {"civilian, value 50", facts(0, 1, 50), 3081},
      {"civilian, value 95", facts(0, 1, 95), 3113},
      {"woman, value 70", facts(2, 1, 70), 3359},
      {"ally", facts(1, 1, 70), 3049},
      {"side 2", facts(0, 1, 70), -1},
  };
  // Relies on the side 2 row still being the last, so it has to run before anything is appended.
  cases.back().facts.side = 2;
  Case guard{"guard", facts(3, 1, 70), 3327};
  guard.facts.guard = true;
  cases.push_back(guard);
  Case base{"at a base", facts(0, 2, 70), 3033};
  cases.push_back(base);
  // A battle exactly six hours ago still counts; a second later it is past.
  Case battle{"battle 21600 s ago", facts(0, 1, 70), 3145};
  battle.facts.lastEvent = 1;
  // 100000 - 21600 = 78400 is the oldest time that still selects the battle's line.
  battle.facts.lastSeconds = now - 21600;
  cases.push_back(battle);
  Case oldBattle = battle;
  oldBattle.what = "battle 21601 s ago";
  oldBattle.facts.lastSeconds = now - 21601;
  // With the battle past, the choice falls back to the civilian's value: 70 lies in the middle
  // band, whose group starts at 3097.
  oldBattle.expected = 3097;
  cases.push_back(oldBattle);
  Case taken{"town taken", facts(0, 0, 70), 3129};
  taken.facts.lastEvent = 0;
  taken.facts.lastSeconds = now - 10;
  cases.push_back(taken);
  Case takenBase{"base taken", facts(0, 2, 70), 3161};
  takenBase.facts.lastEvent = 0;
  takenBase.facts.lastSeconds = now - 10;
  cases.push_back(takenBase);
  // The offset 3 is the number passed to Choose in the loop below; the other groups ignore it and
  // start at their first text.
  Case harbour{"harbour", facts(0, 1, 70), 3204 + 3};
  harbour.facts.locationType = 53;
  cases.push_back(harbour);
  // Being a quest character outranks the value band, which would give 3097 here. A running quest
  // then switches from the group at 4439 to the one at 4446.
  Case quest{"quest giver", facts(0, 1, 70), 4439};
  quest.facts.questCharacter = true;
  cases.push_back(quest);
  Case running = quest;
  running.what = "quest giver, quest running";
  running.facts.runningQuest = true;
  running.expected = 4446;
  cases.push_back(running);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case starts all counters at zero; with a shared one, the second case
    // of a group would get its second variant.
    CSpeechLines lines(desktop.get());
    std::u16string out;
    // The result tells whether there is a line at all, so the text is compared only where one is
    // expected.
    EXPECT_EQ(lines.Choose(c.facts, 3, out), c.expected >= 0);
    if (c.expected >= 0) EXPECT_EQ(out, Line(c.expected));
  }
}

class NpcInteractionEventsTest : public NpcInteractionTesting::NpcInteractionTest {
 protected:
  void SetUp() override {
    NpcInteractionTest::SetUp();
    level = std::make_unique<CombatHUDTesting::CCombatHUDLevel>(4);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    hud = &desktop->GetCombatHUD();
    // The level supplies the HUD's sources, but the rules are the fixture's own, so the HUD reads
    // the same world that World() returns.
    Client::Interface::CCombatHUDSources sources = level->Sources();
    sources.rules = rules.get();
    hud->SetSources(sources);
  }
  // The desktop goes before the level because its HUD was given the level's sources. The base
  // class then resets an already empty pointer, which does nothing.
  void TearDown() override {
    desktop.reset();
    level.reset();
    NpcInteractionTest::TearDown();
  }
  // Puts an event into the queue of a soldier's presentation, to be picked up by the next Frame().
  // The soldier is given by his id, starting at 1, whereas level->Soldier() counts from 0: Post(1,
  // ...) speaks for Soldier(0).
  void Post(int soldier, int32_t type, int32_t value) {
    Logic::BK::CCharacterEvent event;
    event.type = type;
    event.value = value;
    level->presentation.FindParticipant(soldier)->GetCharacterEvents().push_back(event);
  }
  // Called after a frame, so that the next one does not find the same events again.
  void ClearEvents() {
    for (int id = 1; id <= 4; ++id) level->presentation.FindParticipant(id)->GetCharacterEvents().clear();
  }
  std::unique_ptr<CombatHUDTesting::CCombatHUDLevel> level;
  Client::Interface::CCombatHUD* hud = nullptr;
};

TEST_F(NpcInteractionEventsTest, SoldierEventsBecomeTheirLogTypes) {
  // Each row pairs an event type with the message kind it must produce. Types 18 and 19 share kind
  // 3.
  const int32_t table[][2] = {{13, 0},  {8, 1},   {18, 3},  {19, 3},  {1, 6},   {4, 7},   {6, 8},
                              {23, 10}, {50, 12}, {49, 13}, {48, 14}, {51, 15}, {52, 16}, {53, 17}};
  for (const auto& row : table) {
    SCOPED_TRACE(row[0]);
    const size_t before = hud->GetMessages().size();
    Post(1, row[0], 7);
    Frame();
    ClearEvents();
    // Exactly one message may be added for each event, and the event's value, 7, has to arrive in
    // it unchanged.
    ASSERT_EQ(hud->GetMessages().size(), before + 1);
    EXPECT_EQ(hud->GetMessages().back().kind, row[1]);
    EXPECT_EQ(hud->GetMessages().back().value, 7);
  }
  const size_t before = hud->GetMessages().size();
  Post(1, 9, 0);  // no line
  Frame();
  EXPECT_EQ(hud->GetMessages().size(), before);
}

TEST_F(NpcInteractionEventsTest, AddressingARecruitableCharacterOpensTheRecruitingConversationOnce) {
  // Soldiers 3 and 4 stand for two townsmen who would join.
  for (int n : {2, 3}) {
    level->Soldier(n).GetCharacter().SetSide(5);
    level->Soldier(n).GetCharacter().flags |= Logic::BK::CHARFLAG_MAY_JOIN;
  }
  // Both soldiers speak up in the same frame, yet only one conversation can be open, so the checks
  // below tell which of the two was taken.
  Post(1, Logic::BK::CHAREVENT_COMMUNICATE, level->Soldier(2).GetId());
  Post(2, Logic::BK::CHAREVENT_COMMUNICATE, level->Soldier(3).GetId());
  Frame();
  ClearEvents();
  ASSERT_EQ(desktop->GetOverlayNumber(), Client::Interface::kOverlayDialog);
  EXPECT_EQ(dialog->GetKind(), Client::Interface::CDialogWindow::kRecruiting);
  Client::Interface::CDialogRecruiting& recruiting = dialog->GetRecruiting();
  // The first soldier's conversation, with the first character.
  EXPECT_EQ(recruiting.GetCharacter(), &level->Soldier(2).GetCharacter());
  EXPECT_EQ(recruiting.GetSoldierName(), level->Soldier(0).GetCharacter().name);
  EXPECT_EQ(recruiting.GetStage(), Client::Interface::CDialogRecruiting::kOpening);
  RunUntil([&] { return recruiting.GetStage() == Client::Interface::CDialogRecruiting::kAsking; }, 2.0f);
  EXPECT_TRUE(Answer(0));
  EXPECT_EQ(recruiting.GetStage(), Client::Interface::CDialogRecruiting::kAccepted);
  // Without a level of the rules nobody joins, and the answer still closes.
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);

  // Side 2 and the dead are not addressed.
  level->Soldier(2).GetCharacter().SetSide(2);
  // This character was never spoken to and still has side 5 and the joining flag, so only the dead
  // flag keeps a conversation from opening.
  level->Soldier(3).GetCharacter().flags |= Logic::BK::CHARFLAG_DEAD;
  Post(1, Logic::BK::CHAREVENT_COMMUNICATE, level->Soldier(2).GetId());
  Post(1, Logic::BK::CHAREVENT_COMMUNICATE, level->Soldier(3).GetId());
  Frame();
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
}

TEST_F(NpcInteractionEventsTest, ATakenLocationIsLoggedOnceWithItsSoundAndOtherNotesAreSkipped) {
  // A frame before counting lets the HUD deal with whatever was already pending, so the difference
  // below comes from the two notes alone.
  Frame();
  Logic::BK::CWorldEventLog& notes = World().GetEventLog();
  const size_t before = hud->GetEventLog()->GetQueued();
  // Two notes of different types go in, and the queue may grow by only one entry.
  notes.Add({World().seconds, 6, 1});
  notes.Add({World().seconds, 13, 1});
  Frame();
  EXPECT_EQ(hud->GetEventLog()->GetQueued(), before + 1);
  // The notes stay with the world and are not read again.
  Frame();
  Frame();
  // The queue has drained after two more frames. Had the notes been read a second time, it would
  // have been filled again.
  EXPECT_EQ(hud->GetEventLog()->GetQueued(), 0u);
  // Reading does not consume the notes: both are still there, and they are the only ones in the
  // new campaign's log.
  EXPECT_EQ(notes.GetEntries().size(), 2u);
}

}  // namespace
