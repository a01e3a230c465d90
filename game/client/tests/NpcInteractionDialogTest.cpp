// The dialogue overlay's conversations on the sample: the hiring call over its stages and timers with the
// sample's voiced lines, its refusals and the world's money and relations; the quest pages and reports;
// recruiting in a level.
#include "engine/ui/CUIWindowElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/dialog/CDialogHiring.h"
#include "game/client/interface/dialog/CDialogQuest.h"
#include "game/client/interface/dialog/CDialogRecruiting.h"
#include "game/client/tests/NpcInteractionFixture.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace {

using Client::Interface::CDialog;
using Client::Interface::CDialogHiring;
using Client::Interface::CDialogWindow;
using Client::Interface::kOverlayDialog;

// Drives the dialogue overlay through a simulated desktop and compares what its windows show with
// the game's text tables and with the state of the world. This fixture starts a hiring call and
// lets simulated time pass until the other side answers; the quest fixture derived from it does
// the same for a talk with a quest's giver. Tests set money, quest state or ownership first, then
// start the conversation, give answers by index and read texts, stages and balances back. Index 0
// is the answer in kOption1 and index 1 the one in kOption2.
class NpcInteractionHiringTest : public NpcInteractionTesting::NpcInteractionTest {
 protected:
  // The agency's call: the dialogue started and opened, then rung through to the greeting.
  CDialogHiring& Call(const char* name) {
    dialog->StartHiring(Character(name));
    desktop->OpenOverlay(kOverlayDialog);
    EXPECT_EQ(desktop->GetOverlayNumber(), kOverlayDialog);
    CDialogHiring& hiring = dialog->GetHiring();
    // The 10 s are a limit, not a fixed wait: ringing and connecting take about 5.3 s. If the
    // limit is hit, the check below reports it but the test still goes on with the returned
    // dialogue.
    RunUntil([&] { return hiring.GetStage() == CDialogHiring::kTalking; }, 10.0f);
    EXPECT_EQ(hiring.GetStage(), CDialogHiring::kTalking);
    return hiring;
  }
  // Read from the character's definition, so the expected balances follow the sample's data
  // instead of repeating its numbers here.
  int32_t Fee(const char* name) {
    return Character(name).GetDefinition().values[Logic::BK::CHARVAL_HIRING_FEE];
  }
  // Asks the world's troops and not the dialogue, so a call that merely claims a hire does not
  // pass.
  bool Hired(const char* name) { return World().GetTroops().HasPlayerObject(name); }
  // A window that is missing from the table and one that is invisible both read as "<hidden>". A
  // visible window with an empty text therefore stays distinct from a hidden one.
  std::u16string Shown(uint32_t element) {
    CUIWindowElement* window = dialog->GetTable().GetWindow(element);
    return window != nullptr && window->IsVisible() ? window->m_text : u"<hidden>";
  }
};

// Nobody answers in this test, so the call has to move on by its timers alone. Counted from the
// connection, the remarks come at about 11, 22 and 33 s and the end at about 44 s.
TEST_F(NpcInteractionHiringTest, TheCallRingsConnectsAndEndsByItselfAfterThreeRemarks) {
  dialog->StartHiring(Character("Corra Fenn"));
  desktop->OpenOverlay(kOverlayDialog);
  ASSERT_EQ(desktop->GetOverlayNumber(), kOverlayDialog);
  CDialogHiring& hiring = dialog->GetHiring();
  EXPECT_EQ(dialog->GetCurrent(), &hiring);
  EXPECT_EQ(dialog->GetTable().GetWindow(CDialogWindow::kTitle)->m_text, Main(1199));
  EXPECT_EQ(Shown(CDialogWindow::kStatusText), Main(1200));
  EXPECT_EQ(Shown(CDialogWindow::kOption1), u"<hidden>");

  // The ringing handset alternates its two pictures every half second.
  Frame();
  const CUIWindowElement* portrait = dialog->GetTable().GetWindow(CDialogWindow::kPortraitOther);
  ASSERT_NE(portrait, nullptr);
  EXPECT_TRUE(portrait->IsVisible());
  const CUIRect first = portrait->m_imageSource;
  // 0.55 s lies just past the first change of picture at 0.5 s and well before the change back at
  // 1.0 s, so the source rectangle must differ from the one saved.
  const float half = RunUntil([&] { return hiring.m_lineTimer > 0.55f; }, 2.0f);
  EXPECT_NE(portrait->m_imageSource.left, first.left);

  const float connect = RunUntil([&] { return hiring.GetStage() == CDialogHiring::kTalking; }, 10.0f);
  // Two stages of 2.5 s after the fade-in of the overlay.
  EXPECT_NEAR(kFrame + half + connect, 0.3f + 5.0f, 2 * kFrame);
  EXPECT_TRUE(hiring.IsConnected());
  EXPECT_EQ(Shown(CDialogWindow::kOption1), Main(1195));
  EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(1196));
  // Corra Fenn's lines are looked up as a base number plus 2 throughout, so the greeting is text
  // 616 and her first remark 717.
  EXPECT_EQ(Shown(CDialogWindow::kText), CharacterText(614 + 2));
  EXPECT_EQ(Shown(CDialogWindow::kNameOther), u"Corra Fenn");
  EXPECT_EQ(Shown(CDialogWindow::kStatusText), u"<hidden>");
  // A fatal check, because the following line uses the voice through this pointer.
  ASSERT_NE(audio->FindVoice(2), nullptr);
  EXPECT_TRUE(audio->FindVoice(2)->IsPlaying());

  // Three remarks 11 s apart (the sample's lines are shorter), the last taking the answers away.
  const int32_t remarkTexts[] = {715, 816, 917};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // Each wait starts where the previous one stopped, so it measures the gap between two remarks
    // and not the time since the greeting. The 20 s limit leaves room for a late remark to show up
    // as a wrong time.
    const float waited = RunUntil([&] { return hiring.GetIdleCount() == n; }, 20.0f);
    EXPECT_NEAR(waited, 11.0f, 2 * kFrame);
    EXPECT_EQ(Shown(CDialogWindow::kText), CharacterText(remarkTexts[n - 1] + 2));
    EXPECT_TRUE(audio->FindVoice(2)->IsPlaying());
  }
  EXPECT_EQ(Shown(CDialogWindow::kOption1), u"<hidden>");
  EXPECT_EQ(Shown(CDialogWindow::kOption2), u"<hidden>");
  // The third remark does not end the call; one more idle period of 11 s passes first, now without
  // answers to choose from.
  const float ended = RunUntil([&] { return hiring.GetStage() == CDialogHiring::kEnded; }, 20.0f);
  EXPECT_NEAR(ended, 11.0f, 2 * kFrame);
  EXPECT_EQ(Shown(CDialogWindow::kStatusText), Main(1203));
  EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(1197));
  EXPECT_EQ(Shown(CDialogWindow::kText), u"<hidden>");
  EXPECT_FALSE(audio->FindVoice(2)->IsPlaying());
  EXPECT_FALSE(Hired("Corra Fenn"));

  // The one answer left closes the overlay.
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
}

TEST_F(NpcInteractionHiringTest, TooLittleMoneyIsRefusedAndTheCallEndsTwoAndAHalfSecondsAfterTheLine) {
  // One unit below the fee is the closest amount that must still be refused.
  World().GetFinances().money = Fee("Corra Fenn") - 1;
  CDialogHiring& hiring = Call("Corra Fenn");
  // Three seconds of talk stay below the 11 s of the first remark, so the idle count is still 0
  // when the offer is made.
  Run(3.0f);
  EXPECT_TRUE(Answer(0));
  EXPECT_EQ(hiring.GetSubState(), CDialogHiring::kDone);
  EXPECT_EQ(hiring.GetIdleCount(), 0);
  EXPECT_EQ(Shown(CDialogWindow::kText), CharacterText(1018 + 2));
  EXPECT_EQ(Shown(CDialogWindow::kOption1), u"<hidden>");
  EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(1196));
  // The countdown is the real line's length and 2.5 s.
  const float line = hiring.GetCountdown() - 2.5f;
  EXPECT_GT(line, 0.5f);
  const float ended = RunUntil([&] { return hiring.GetStage() == CDialogHiring::kEnded; }, 20.0f);
  EXPECT_NEAR(ended, line + 2.5f, 2 * kFrame);
  EXPECT_FALSE(Hired("Corra Fenn"));
  EXPECT_EQ(World().GetFinances().GetMoney(), Fee("Corra Fenn") - 1);
  // No arrival is announced: the text says that no contract came about.
  EXPECT_EQ(Shown(CDialogWindow::kText), FormatWideText200(Main(2150), u"Corra Fenn"));
}

TEST_F(NpcInteractionHiringTest, RelationsOnThePlayersSideRefuseOrAddARemarkBeforeTheHire) {
  struct Case {
    const char* onTheTeam;
    const char* called;
    int32_t subState;     // after the offer
    int32_t text;         // the remark's character text, 0 none checked
    bool continueAnswer;  // answer 2 is "go on"
  };
  // A liked or disliked teammate leads to kConfirm, where the hire waits for a second answer,
  // while a hated one ends in kDone at once.
  const Case cases[] = {
      {"Corra Fenn", "Ansel Brook", CDialogHiring::kConfirm, 1321 + 1, true},  // liked
      {"Ansel Brook", "Dorran Pike", CDialogHiring::kConfirm, 0, true},        // disliked
      {"Ansel Brook", "Mazzor", CDialogHiring::kDone, 1523 + 1, false},        // hated: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.called);
    ASSERT_TRUE(World().HireMercenary(0, Character(c.onTheTeam)));
    // Set after the teammate's direct hire, so that the balance checked at the end differs from
    // 100000 by the called character's fee and nothing else.
    World().GetFinances().money = 100000;
    CDialogHiring& hiring = Call(c.called);
    Run(1.0f);
    EXPECT_TRUE(Answer(0));
    EXPECT_EQ(hiring.GetSubState(), c.subState);
    if (c.text != 0) {
      EXPECT_EQ(Shown(CDialogWindow::kText), CharacterText(c.text));
    }
    // The same slot carries either "go on" or the ordinary hang-up answer, so its text tells which
    // meaning index 1 has at this point.
    EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(c.continueAnswer ? 1198 : 1196));
    // Holds for the confirm cases too: the offer alone must not hire anyone while the remark is
    // still unanswered.
    EXPECT_FALSE(Hired(c.called));
    if (c.continueAnswer) {
      // The remark waits for the answer: the idle count starts over.
      EXPECT_EQ(hiring.GetIdleCount(), 0);
      EXPECT_TRUE(Answer(1));
      EXPECT_TRUE(Hired(c.called));
      EXPECT_TRUE(hiring.IsHired());
      EXPECT_EQ(World().GetFinances().GetMoney(), 100000 - Fee(c.called));
    }
    // The call has not reached kEnded here, so the overlay is closed directly and a frame is run
    // before the next case opens it again.
    desktop->CloseOverlay();
    Frame();
  }
}

TEST_F(NpcInteractionHiringTest, AHireAnnouncesTheArrivalAndARefusedOneDoesNot) {
  World().GetFinances().money = 5000;
  CDialogHiring& hiring = Call("Corra Fenn");
  EXPECT_TRUE(Answer(0));
  EXPECT_TRUE(hiring.IsHired());
  EXPECT_TRUE(Hired("Corra Fenn"));
  EXPECT_EQ(World().GetFinances().GetMoney(), 5000 - Fee("Corra Fenn"));
  EXPECT_EQ(Shown(CDialogWindow::kText), CharacterText(1119 + 2));
  RunUntil([&] { return hiring.GetStage() == CDialogHiring::kEnded; }, 20.0f);
  // The twelve hours expected below belong to the opening phase, so the phase is made sure of
  // first.
  ASSERT_TRUE(World().IsOpeningPhase());
  const int32_t hours = 12;
  EXPECT_EQ(
      Shown(CDialogWindow::kText),
      FormatWideChecked(Main(1452),
                        {SUIFormatArgument::Text(u"Corra Fenn"), SUIFormatArgument::Integer(hours)}, 512));
  desktop->CloseOverlay();
  Frame();

  // Calling her again: the money is there, but she serves already and the world takes no second contract.
  CDialogHiring& again = Call("Corra Fenn");
  EXPECT_TRUE(Answer(0));
  // IsHired tells how this call went, not whether she is on the team: she is, and it must still be
  // false.
  EXPECT_FALSE(again.IsHired());
  EXPECT_TRUE(again.WasRefused());
  EXPECT_EQ(World().GetFinances().GetMoney(), 5000 - Fee("Corra Fenn"));
  // The same line as for too little money, though the fee could be paid; the balance above shows
  // that nothing was taken a second time.
  EXPECT_EQ(Shown(CDialogWindow::kText), CharacterText(1018 + 2));
  RunUntil([&] { return again.GetStage() == CDialogHiring::kEnded; }, 20.0f);
  EXPECT_EQ(Shown(CDialogWindow::kText), FormatWideText200(Main(2150), u"Corra Fenn"));
}

TEST_F(NpcInteractionHiringTest, ALowControlShareRefusesAndHangingUpEndsTheCall) {
  World().GetFinances().money = 100000;
  // The precondition of the refusal: the share must lie below the 10 asked for. With 100000 in
  // hand, money cannot be the reason.
  ASSERT_LT(World().GetControlPercentage(), 10);
  CDialogHiring& hiring = Call("Dorran Pike");  // asks for a share of 10
  EXPECT_TRUE(Answer(0));
  EXPECT_EQ(hiring.GetSubState(), CDialogHiring::kDone);
  EXPECT_TRUE(hiring.WasRefused());
  EXPECT_FALSE(Hired("Dorran Pike"));
  desktop->CloseOverlay();
  Frame();

  CDialogHiring& other = Call("Corra Fenn");
  // Hanging up reaches kEnded at once, without the countdown that follows a refusal. The overlay
  // stays open until the second Answer(1), which then closes it.
  EXPECT_TRUE(Answer(1));
  EXPECT_EQ(other.GetStage(), CDialogHiring::kEnded);
  EXPECT_FALSE(Hired("Corra Fenn"));
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
}

class NpcInteractionQuestTest : public NpcInteractionHiringTest {
 protected:
  // Hands out the world's own quest state, so a test can set it before the talk and read the
  // result from the same reference afterwards.
  Logic::BK::SQuestState& Quest(int32_t id) {
    Logic::BK::SQuestState* quest = World().GetQuests().FindQuest(id);
    EXPECT_NE(quest, nullptr);
    return *quest;
  }
  const std::u16string& QuestText(int32_t id) const {
    return desktop->GetText(Client::Interface::kTextQuests, id);
  }
  // The talk with the quest's giver, started as the combat screen starts it, up to its first step.
  Client::Interface::CDialogQuest& Talk(const char* giver, Logic::BK::SQuestState& quest) {
    // Quest givers get their world characters when a level places them.
    Logic::BK::CWorldCharacter* character = World().GetOrCreateCharacter(giver, 5, false);
    EXPECT_NE(character, nullptr);
    // Ansel Brook's player id stands for the soldier who leads the talk.
    dialog->StartQuest(*character, quest, Character("Ansel Brook").playerId);
    desktop->OpenOverlay(kOverlayDialog);
    Client::Interface::CDialogQuest& talk = dialog->GetQuest();
    // Stage 0 is the time before the first step; texts and sub-state are read once it has been
    // left.
    RunUntil([&] { return talk.GetStage() != 0; }, 2.0f);
    return talk;
  }
};

TEST_F(NpcInteractionQuestTest, AQuestOfThreePagesIsTakenOrDeclinedOnAnyPage) {
  for (int32_t decline = 0; decline <= 3; ++decline) {
    SCOPED_TRACE(decline);  // 3: taken
    // Every pass works on the same quest, so its state is put back to available before the talk
    // starts.
    Logic::BK::SQuestState& quest = Quest(2);
    quest.state = Logic::BK::QUEST_AVAILABLE;
    Client::Interface::CDialogQuest& talk = Talk("Edric Vell", quest);
    EXPECT_EQ(dialog->GetTable().GetWindow(CDialogWindow::kTitle)->m_text, Main(550));
    EXPECT_EQ(talk.GetPageCount(), 3);
    for (int32_t page = 0; page < 3; ++page) {
      SCOPED_TRACE(page);
      // Pages lie 3003 ids apart and the quest's id is added: for quest 2 the texts are 11126,
      // 14129 and 17132.
      EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(11124 + 3003 * page + 2));
      EXPECT_EQ(Shown(CDialogWindow::kOption1), QuestText(12125 + 3003 * page + 2));
      EXPECT_EQ(Shown(CDialogWindow::kOption2), QuestText(13126 + 3003 * page + 2));
      // With decline at 1, page 0 is accepted and the loop stops on page 1 with its answers still
      // open. With 3 it never stops early, and the third acceptance takes the quest.
      if (page == decline) break;
      EXPECT_TRUE(Answer(0));
    }
    if (decline < 3) {
      EXPECT_TRUE(Answer(1));
      EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(37150 + 2));
    } else {
      EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(36149 + 2));
    }
    EXPECT_EQ(Shown(CDialogWindow::kOption1), u"<hidden>");
    EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(551));
    Answer(1);
    EXPECT_EQ(desktop->GetOverlay(), nullptr);
    // Declining leaves the quest available, whichever page it happened on; taking it makes it
    // active.
    EXPECT_EQ(quest.state, decline < 3 ? Logic::BK::QUEST_AVAILABLE : Logic::BK::QUEST_ACTIVE);
    Frame();
  }
}

TEST_F(NpcInteractionQuestTest, AReportWithConditionsNotMetHasOneAnswerThatChangesNothing) {
  Logic::BK::SQuestState& quest = Quest(1);
  quest.state = Logic::BK::QUEST_ACTIVE;
  Client::Interface::CDialogQuest& talk = Talk("Wenna Harrow", quest);
  EXPECT_EQ(talk.GetSubState(), Client::Interface::CDialogQuest::kReportNotMet);
  EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(41154 + 1));
  // The single answer sits in the second slot, so it is given with index 1.
  EXPECT_EQ(Shown(CDialogWindow::kOption1), u"<hidden>");
  EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(551));
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
  EXPECT_EQ(quest.state, Logic::BK::QUEST_ACTIVE);
  Frame();
  // Reported to someone else: nothing to check here.
  Logic::BK::SQuestState& other = Quest(2);
  other.state = Logic::BK::QUEST_ACTIVE;
  Client::Interface::CDialogQuest& elsewhere = Talk("Edric Vell", other);
  EXPECT_EQ(elsewhere.GetSubState(), Client::Interface::CDialogQuest::kReportElsewhere);
  EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(38151 + 2));
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
}

TEST_F(NpcInteractionQuestTest, AReportWithConditionsMetHandsTheQuestInWithTheTalkingSoldier) {
  Logic::BK::SQuestState& quest = Quest(1);
  quest.state = Logic::BK::QUEST_ACTIVE;
  // The pit the quest asks for is the player's.
  Logic::BK::CWorldObjectLocation* pit = World().GetWorldMap().GetLocations().FindLocationById(2);
  ASSERT_NE(pit, nullptr);
  // Side 0 is the player's, the same number the hiring test passes to HireMercenary.
  pit->side = 0;
  // Changing the owner does not by itself update the quest here; the evaluation sets the met flag,
  // which has to be true before the talk begins for the report to count as met.
  World().GetQuests().Evaluate(quest, World(), nullptr, nullptr);
  ASSERT_TRUE(quest.met);
  Client::Interface::CDialogQuest& talk = Talk("Wenna Harrow", quest);
  EXPECT_EQ(talk.GetSubState(), Client::Interface::CDialogQuest::kReportMet);
  EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(35148 + 1));
  EXPECT_EQ(Shown(CDialogWindow::kOption2), QuestText(39152 + 1));
  // This answer hands the quest in and brings up the closing text; the next one closes the
  // overlay.
  EXPECT_TRUE(Answer(1));
  EXPECT_EQ(Shown(CDialogWindow::kText), QuestText(40153 + 1));
  EXPECT_EQ(Shown(CDialogWindow::kOption2), Main(551));
  Answer(1);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
  EXPECT_EQ(quest.state, Logic::BK::QUEST_COMPLETED);
}

}  // namespace
