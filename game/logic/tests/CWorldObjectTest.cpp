// World objects and what they notice, the world event log, and the mail service that answers it.
#include "game/logic/strategic/CWorldObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/logic/tests/LogicTestItems.h"
#include "game/logic/tests/RecordRoundTrip.h"
#include "platform/win32/WinCrt.h"

using namespace Logic::BK;

namespace {

// Lets a test switch content on by id. The set starts empty, so nothing is available until a test
// fills it.
class CContentNetwork : public LogicTest::CRecordingNetwork {
 public:
  bool IsContentAvailable(int32_t id) override { return available.count(id) != 0; }
  std::set<int32_t> available;
};

// Reduces the mails to their types in stored order, so one comparison checks which mails were
// sent, how many there are and their sequence.
std::vector<int32_t> MailTypes(const CWorldCommunication& mail) {
  std::vector<int32_t> types;
  for (const SMail& m : mail.GetMails()) types.push_back(m.type);
  return types;
}

}  // namespace

TEST(CWorldObjectTest, NoticedStrictlyInsideRadiusPlusVisibilityAndInsideAnAreaAtZero) {
  CWorldObject observer(WOBJ_PLAYER_SQUAD, 1, nullptr);
  CWorldPerception perception(80.0f);
  struct SCase {
    float x;
    bool noticed;
  };
  // Radius 80 + visibility 20: at 100 not noticed, a little closer noticed.
  for (const SCase c : {SCase{100.0f, false}, SCase{99.99f, true}, SCase{150.0f, false}}) {
    // A new object for each case keeps lastSeen at its starting 0; a reused one would still carry
    // 500 from the case that was noticed.
    CWorldObject other(WOBJ_NPC_SQUAD, 7, nullptr);
    other.visibility = 20.0f;
    other.SetPosition(c.x, 0.0f);
    // The perception is shared by the three cases, so the percept left by x = 99.99 has to go
    // before x = 150 is tried.
    perception.percepts.clear();
    perception.Perceive(observer, other, 500);
    EXPECT_EQ(perception.percepts.size(), c.noticed ? 1u : 0u) << c.x;
    EXPECT_EQ(other.lastSeen, c.noticed ? 500u : 0u) << c.x;
  }
  // A location measures to its area: an observer inside it is at distance 0, outside to the edge.
  CLocationDefinition definition;
  definition.areas = {{100.0f, 0.0f, 200.0f, 50.0f}};
  CWorldObjectLocation location(definition, nullptr, nullptr);
  EXPECT_FLOAT_EQ(location.DistanceTo(150.0f, 10.0f), 0.0f);
  observer.SetPosition(120.0f, 10.0f);
  EXPECT_FLOAT_EQ(DistanceBetween(observer, location), 0.0f);
  observer.SetPosition(90.0f, 10.0f);
  // The observer is level with the area, so just the gap on x counts: 100 - 90 = 10.
  EXPECT_FLOAT_EQ(DistanceBetween(observer, location), 10.0f);
  // Swapping the arguments must not change the result: the area is measured whichever side the
  // location is on.
  EXPECT_FLOAT_EQ(DistanceBetween(location, observer), 10.0f);
}

TEST(CWorldObjectTest, AKnownObjectGetsOnlyLastSeenAndAPerceptIsUpdatedInPlace) {
  CWorldObject observer(WOBJ_LOCATION, 1, nullptr);
  CWorldPerception perception(50.0f);
  CWorldObject other(WOBJ_NPC_SQUAD, 3, nullptr);
  other.SetPosition(30.0f, 0.0f);
  perception.Perceive(observer, other, 100);
  EXPECT_EQ(other.firstSeen, 100u);
  // Marking the object as known must not restart its history: the sighting at 200 moves lastSeen
  // and leaves firstSeen at 100.
  other.known = true;
  other.SetPosition(10.0f, 0.0f);
  perception.Perceive(observer, other, 200);
  EXPECT_EQ(other.firstSeen, 100u);
  EXPECT_EQ(other.lastSeen, 200u);
  ASSERT_EQ(perception.percepts.size(), 1u);
  // The second sighting rewrites the distance from 30 to 10 and the last time from 100 to 200, and
  // keeps the first time.
  EXPECT_EQ(perception.percepts[0], (SPercept{WOBJ_NPC_SQUAD, 3, 10.0f, 100, 200}));
}

TEST(CWorldObjectTest, RecordsReadBackByteForByteAndCutRecordsFail) {
  CWorldObject object(WOBJ_BATTLE, 4, nullptr);
  object.side = 3;
  object.SetPosition(1.5f, -2.25f);
  object.visibility = 80.0f;
  object.known = true;
  // The two times differ so that a reader that swaps them cannot reproduce the same bytes.
  object.firstSeen = 11;
  object.lastSeen = 12;
  // The factory supplies a blank object of the same type and id, so the values set above can reach
  // it through the record alone.
  LogicTest::ExpectRoundTripAndCuts(object,
                                    [] { return std::make_unique<CWorldObject>(WOBJ_BATTLE, 4, nullptr); });

  CWorldPerception perception(160.0f);
  perception.percepts = {{0, 1, 2.5f, 3, 4}, {3, 9, 70.0f, 5, 6}};
  LogicTest::ExpectRoundTripAndCuts(perception, [] { return std::make_unique<CWorldPerception>(); });
}

TEST(CWorldObjectTest, PostReachesTheMailServiceAddOnlyAppends) {
  LogicTest::CRecordingNetwork network;
  CWorldCommunication mail(0, network);
  uint32_t clock = 7200;
  CWorldEventLog log(&clock, &mail);
  // Add takes a finished entry with its own time, 5 here, and must not pass it on to the mail
  // service.
  log.Add({5, 7, 2});
  EXPECT_TRUE(mail.GetMails().empty());
  // Post builds the entry itself: it takes the time 7200 from the clock, and its first argument,
  // 3, ends up last in the entry, behind the event type 13.
  log.Post(3, 13);
  EXPECT_EQ(log.GetEntries(), (std::vector<SWorldEvent>{{5, 7, 2}, {7200, 13, 3}}));
  EXPECT_EQ(MailTypes(mail), std::vector<int32_t>{27});
  EXPECT_EQ(mail.counters[CWorldCommunication::kTakenMinusLost], 1);
}

TEST(CWorldMailTest, IdsStartAtOneAndTheTwentiethLocationSendsMail28Once) {
  LogicTest::CRecordingNetwork network;
  CWorldCommunication mail(0, network);
  // The number returned is the one FindMail looks up; 0 is not handed out first.
  EXPECT_EQ(mail.AddMail(5, 10, u"Ada", 300), 1);
  EXPECT_EQ(mail.FindMail(1)->text, u"Ada");
  EXPECT_EQ(mail.FindMail(2), nullptr);
  EXPECT_TRUE(mail.HasUnreadMail());
  // State 0 is what makes a mail unread, so moving the sole mail to 1 clears the unread flag.
  mail.FindMail(1)->state = 1;
  EXPECT_FALSE(mail.HasUnreadMail());
  // The first event 13 sends mail 27 and the twentieth sends 28; the eighteen between them send
  // nothing.
  for (int i = 0; i < 20; ++i) mail.OnWorldEvent(13, 86400 * 2);
  EXPECT_EQ(MailTypes(mail), (std::vector<int32_t>{5, 27, 28}));
  // The loss below draws its mail type at random, so a fixed seed keeps the run repeatable.
  Win32::srand(1);
  mail.OnWorldEvent(6, 86400 * 3);   // 19 held
  mail.OnWorldEvent(13, 86400 * 3);  // 20 again
  const std::vector<int32_t> types = MailTypes(mail);
  // The balance went 20, 19, 20. Reaching 20 a second time must not repeat mail 28.
  EXPECT_EQ(std::count(types.begin(), types.end(), 28), 1);
  EXPECT_EQ(mail.counters[CWorldCommunication::kLostToSide2], 1);
  EXPECT_EQ(mail.counters[CWorldCommunication::kLastCaptureDay], 3);
  // The loss mail follows 5, 27 and 28, so it has number 4.
  EXPECT_EQ(mail.FindMail(4)->id, 4);
}

TEST(CWorldMailTest, ModeOneSendsNothingButRecordsTheDay) {
  LogicTest::CRecordingNetwork network;
  CWorldCommunication mail(1, network);
  // The day is the whole part of seconds / 86400, so five seconds into the day still give 4.
  for (int i = 0; i < 30; ++i) mail.OnWorldEvent(13, 86400 * 4 + 5);
  mail.OnWorldEvent(6, 86400 * 5);
  EXPECT_TRUE(mail.GetMails().empty());
  // The loss on day 5 leaves the capture day at 4.
  EXPECT_EQ(mail.counters[CWorldCommunication::kLastCaptureDay], 4);
  // Thirty events 13 and one event 6 give 30 - 1 = 29: the counters run on although no mail is
  // sent.
  EXPECT_EQ(mail.counters[CWorldCommunication::kTakenMinusLost], 29);
  // Counters of a damaged savegame stay in range.
  mail.counters[CWorldCommunication::kTakenMinusLost] = INT32_MAX;
  mail.counters[CWorldCommunication::kLostToSide2] = INT32_MAX;
  // The capture finds the balance already at its maximum and leaves it there; the loss then takes
  // one off, hence INT32_MAX - 1 below. The loss counter has no room left and stays put.
  mail.OnWorldEvent(13, 0);
  mail.OnWorldEvent(6, 0);
  EXPECT_EQ(mail.counters[CWorldCommunication::kTakenMinusLost], INT32_MAX - 1);
  EXPECT_EQ(mail.counters[CWorldCommunication::kLostToSide2], INT32_MAX);
  // So does the next mail number: a record at the end of the range adds mail without overflowing.
  CBaseMemoryStreamOut out;
  // The body of a record: the next mail number, then a mail count of zero. Load gets the version
  // as an argument, so no tag or version is written here.
  out << INT32_MAX << uint32_t(0);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(mail.Load(in, 1));
  EXPECT_EQ(mail.AddMail(3, 0), INT32_MAX);
  // The number cannot grow any further, so this mail does not push it past the end of the range.
  mail.AddMail(3, 0);
  EXPECT_EQ(mail.GetNextId(), INT32_MAX);
}

TEST(CWorldMailTest, LossAndReminderTypesFollowTheCRandom) {
  LogicTest::CRecordingNetwork network;
  LogicTest::CTestItems items;
  CGameOptions options;
  CWorldFinances finances(nullptr, nullptr, options.GetMoney(), nullptr, nullptr);
  // The draws the mail makes: 30 + r % 2 on a loss, 32 + r % 3 for the reminder.
  Win32::srand(77);
  // Both draws are taken in the order the mail service will make them, the loss first. Seeding
  // again with 77 replays the same sequence for the service.
  const int first = Win32::rand(), second = Win32::rand();
  Win32::srand(77);
  CWorldCommunication mail(0, network);
  mail.OnWorldEvent(6, 100);
  EXPECT_EQ(MailTypes(mail), std::vector<int32_t>{30 + first % 2});
  mail.UpdateHour(86400 * 5 + 3600, finances, items.database);  // five days: no reminder yet
  EXPECT_EQ(mail.GetMails().size(), 1u);
  // The reminder comes on day 6 and uses the second draw. A draw made by the earlier call on day 5
  // would shift the sequence and could break this match.
  mail.UpdateHour(86400 * 6, finances, items.database);
  EXPECT_EQ(MailTypes(mail), (std::vector<int32_t>{30 + first % 2, 32 + second % 3}));
  mail.UpdateHour(86400 * 9, finances, items.database);  // a type is sent at most once
  EXPECT_EQ(mail.GetMails().size(), 2u);
}

TEST(CWorldMailTest, AContentItemAnnouncesItselfOnceWithItsBonusStacks) {
  CContentNetwork network;
  LogicTest::CTestItems items;
  // Bonus 71 of item 1 is described; 1131 and 2097 are not and give empty stacks.
  SItemData data;
  // The charge count is set so that it can be recognised in the delivered stack {71, 1, 0, 3}.
  data.charges = 3;
  items.Add(std::make_unique<CItemDescription>(int16_t(71), 1, data), 10, 10);
  CGameOptions options;
  CWorldFinances finances(nullptr, nullptr, options.GetMoney(), nullptr, nullptr);
  // Mode 1 stops the mails for world events, yet the content mail below is still sent.
  CWorldCommunication mail(1, network);
  mail.UpdateHour(3600, finances, items.database);
  EXPECT_TRUE(mail.GetMails().empty());
  network.available = {1};
  mail.UpdateHour(7200, finances, items.database);
  ASSERT_EQ(MailTypes(mail), std::vector<int32_t>{9});
  EXPECT_EQ(mail.GetMails()[0].state, 0);
  EXPECT_EQ(finances.deliveredItems, (std::vector<CItemStack>{{71, 1, 0, 3}, CItemStack{}, CItemStack{}}));
  // With the list emptied, the service cannot find the old mail there. The content flags among the
  // counters still show that it was announced.
  mail.GetMails().clear();  // deleted for good: still no second announcement
  mail.UpdateHour(10800, finances, items.database);
  EXPECT_TRUE(mail.GetMails().empty());
  EXPECT_EQ(finances.deliveredItems.size(), 3u);
  EXPECT_EQ(mail.counters[CWorldCommunication::kContentFlags], 1);
}

TEST(CWorldMailTest, RecordReadsBackAndAVersionOneBodyHasNoCounters) {
  LogicTest::CRecordingNetwork network;
  CWorldCommunication mail(0, network);
  mail.AddMail(4, 100, u"Hollins Farm", 0);
  mail.AddMail(38, 200, u"", -1500);
  mail.FindMail(2)->state = 2;
  // Two counters far apart get different values, so a record that shifts or drops counters does
  // not read back the same.
  mail.counters[18] = 9;
  mail.counters[0] = 3;
  LogicTest::ExpectRoundTripAndCuts(mail, [&] { return std::make_unique<CWorldCommunication>(0, network); });

  // A version-1 body: the same mails, no counters.
  CBaseMemoryStreamOut out;
  // Tag, version 1, next mail number 3 and one mail. The line below holds that mail's id, type,
  // date, state, text and value in stored order.
  out << uint32_t(MakeTag("wlco")) << uint16_t(1) << int32_t(3) << uint32_t(1);
  out << int32_t(2) << int32_t(38) << uint32_t(200) << uint8_t(1) << std::u16string(u"x") << int32_t(5);
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  CWorldCommunication old(0, network);
  // Set beforehand so that the zeros checked at the end must come from loading and not from
  // construction.
  old.counters[4] = 1;
  ASSERT_TRUE(ReadObject(in, old));
  EXPECT_EQ(old.GetNextId(), 3);
  ASSERT_EQ(old.GetMails().size(), 1u);
  EXPECT_EQ(old.GetMails()[0], (SMail{2, 38, 200, 1, u"x", 5}));
  EXPECT_EQ(old.counters, (std::array<int32_t, CWorldCommunication::kCounterCount>{}));
}
