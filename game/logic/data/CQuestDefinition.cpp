/*
 * Builds a quest definition from the body lines of one quest block. ParseQuestBody reads a
 * keyword, maps it to a code through the keyword table, and the case for that code reads the
 * arguments from the same parser. Conditions become objects owned by the definition and rewards
 * become plain records, both kept in the order of the text. The flags and single values start from
 * defaults, which a keyword changes.
 */
#include "game/logic/data/CQuestDefinition.h"

#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/strategic/CWorldQuestCondition.h"

namespace Logic::BK {

namespace {

// The codes are constexpr because ParseQuestBody uses them as case labels; two equal codes would
// not compile there.
constexpr int32_t kQuestVisitArea = MakeKeywordCode("cnva");
constexpr int32_t kQuestKillType = MakeKeywordCode("cnkt");
constexpr int32_t kQuestConquer = MakeKeywordCode("cncl");
constexpr int32_t kQuestItems = MakeKeywordCode("cndi");
constexpr int32_t kQuestRewardMoney = MakeKeywordCode("rwmo");
constexpr int32_t kQuestRewardItem = MakeKeywordCode("rwit");
constexpr int32_t kQuestRewardJoin = MakeKeywordCode("rwjo");
constexpr int32_t kQuestRewardUnlockQuest = MakeKeywordCode("rwuq");
constexpr int32_t kQuestRewardUnlockTrader = MakeKeywordCode("rwut");
constexpr int32_t kQuestRewardAchievement = MakeKeywordCode("rwac");
constexpr int32_t kQuestSolvedAchievement = MakeKeywordCode("svac");
constexpr int32_t kQuestRewardEmail = MakeKeywordCode("rwem");
constexpr int32_t kQuestUnlocked = MakeKeywordCode("unby");
constexpr int32_t kQuestDestination = MakeKeywordCode("stdn");
constexpr int32_t kQuestTimeLimit = MakeKeywordCode("tmlm");
constexpr int32_t kQuestReportFile = MakeKeywordCode("rpfl");
constexpr int32_t kQuestActive = MakeKeywordCode("acby");
constexpr int32_t kQuestMain = MakeKeywordCode("main");

const CBaseKeyword kQuestBodyKeywords[] = {
    {"ConditionVisitArea", kQuestVisitArea},
    {"ConditionKillType", kQuestKillType},
    {"ConditionConquerLocation", kQuestConquer},
    {"ConditionItems", kQuestItems},
    {"RewardMoney", kQuestRewardMoney},
    {"RewardItem", kQuestRewardItem},
    {"RewardJoin", kQuestRewardJoin},
    {"RewardUnlockQuest", kQuestRewardUnlockQuest},
    {"RewardUnlockTrader", kQuestRewardUnlockTrader},
    {"RewardAchievement", kQuestRewardAchievement},
    {"SolvedAchievement", kQuestSolvedAchievement},
    {"RewardEmail", kQuestRewardEmail},
    {"UnlockedByDefault", kQuestUnlocked},
    {"SetDestinationNPC", kQuestDestination},
    {"TimeLimit", kQuestTimeLimit},
    {"ReportFile", kQuestReportFile},
    {"ActiveByDefault", kQuestActive},
    {"MainQuest", kQuestMain},
    {"end", -1},
};

// A name in quotes; a bare word is taken as it stands.
std::string QuestString(CUtlScriptParser& p) {
  // Whitespace has to be skipped first, because the next character decides which of the two forms
  // is read.
  std::string s;
  p.SkipWhitespace(true);
  if (p.IsAt('"')) {
    p.ReadQuotedString(s);
  } else {
    p.ReadIdentifier(s);
  }
  return s;
}

// Sets only type and value; the item slots stay at id -1 and count 0 and the name stays empty
// until the caller fills them.
SQuestReward QuestReward(int32_t type, int32_t value) {
  SQuestReward reward;
  reward.type = type;
  reward.value = value;
  return reward;
}

}  // namespace

// Constructor and destructor are defined here because the header only declares
// CWorldQuestCondition. Destroying the unique_ptr elements of the conditions needs the complete
// type, which this file includes.
CQuestDefinition::CQuestDefinition() = default;
CQuestDefinition::~CQuestDefinition() = default;

// The header values are stored before the body is read, so that the giver's name serves as the
// destination until SetDestinationNPC replaces it. The body text field is not filled here. The
// caller owns the result, which is returned even when the body holds no known keyword.
std::unique_ptr<CQuestDefinition> ParseQuestBody(int32_t id, const std::string& name, int32_t headerValue,
                                                 CUtlScriptParser& p) {
  auto def = std::make_unique<CQuestDefinition>();
  def->id = id;
  def->name = name;
  def->headerValue = headerValue;
  def->destinationNpc = name;
  std::string word;
  while (p.SkipWhitespace(false) && p.SkipComments(false)) {
    // Taken after whitespace and comments, so it shows whether the word or the line skip below
    // moved the parser. Without that check, a character that can be neither read nor skipped would
    // hold the loop forever.
    const size_t before = p.GetPosition();
    p.ReadIdentifier(word);
    if (word.empty()) {
      // Not a word (a stray quote or bracket): the line means nothing.
      if (!p.SkipLine(false) && p.GetPosition() == before) break;
      continue;
    }
    switch (FindKeyword(kQuestBodyKeywords, word)) {
      // The name is read in a statement of its own because C++ does not fix the order in which
      // arguments are evaluated; two reads inside one call could swap name and number. The kill
      // and item conditions do the same.
      case kQuestVisitArea: {
        std::string area = QuestString(p);
        def->conditions.push_back(std::make_unique<CWorldQuestConditionAreaEntered>(area, ReadIntOrZero(p)));
        break;
      }
      case kQuestKillType: {
        std::string npc = QuestString(p);
        def->conditions.push_back(std::make_unique<CWorldQuestConditionNPCKilled>(npc, ReadIntOrZero(p)));
        break;
      }
      case kQuestConquer:
        def->conditions.push_back(std::make_unique<CWorldQuestConditionOwnLocation>(ReadIntOrZero(p)));
        break;
      case kQuestItems: {
        // Item ids are 16 bits wide, so a larger number wraps: 70000 becomes 4464.
        const int16_t item = int16_t(ReadIntOrZero(p));
        def->conditions.push_back(std::make_unique<CWorldQuestConditionItems>(item, ReadIntOrZero(p)));
        break;
      }
      case kQuestRewardMoney:
        def->rewards.push_back(QuestReward(QUEST_REWARD_MONEY, ReadIntOrZero(p)));
        break;
      // One line fills only the first of the three item slots. A second RewardItem line adds
      // another reward and does not use the next slot.
      case kQuestRewardItem: {
        SQuestReward reward = QuestReward(QUEST_REWARD_ITEM, -1);
        reward.itemIds[0] = int16_t(ReadIntOrZero(p));
        reward.counts[0] = ReadIntOrZero(p);
        def->rewards.push_back(reward);
        break;
      }
      case kQuestRewardJoin:
        def->rewards.push_back(QuestReward(QUEST_REWARD_JOIN, -1));
        break;
      case kQuestRewardUnlockQuest:
        def->rewards.push_back(QuestReward(QUEST_REWARD_UNLOCK_QUEST, ReadIntOrZero(p)));
        break;
      case kQuestRewardUnlockTrader: {
        SQuestReward reward = QuestReward(QUEST_REWARD_UNLOCK_TRADER, -1);
        reward.name = QuestString(p);
        def->rewards.push_back(reward);
        break;
      }
      case kQuestRewardAchievement:
        def->rewards.push_back(QuestReward(QUEST_REWARD_ACHIEVEMENT, ReadIntOrZero(p)));
        break;
      // Stored as written, without the subtraction that ReadLocationBody makes for its achievement
      // number.
      case kQuestSolvedAchievement:
        def->solvedAchievements.push_back(ReadIntOrZero(p));
        break;
      case kQuestRewardEmail:
        def->rewards.push_back(QuestReward(QUEST_REWARD_MAIL, ReadIntOrZero(p)));
        break;
      case kQuestUnlocked:
        def->locked = false;
        break;
      case kQuestDestination:
        def->destinationNpc = QuestString(p);
        break;
      case kQuestTimeLimit:
        def->timeLimit = ReadIntOrZero(p);
        break;
      case kQuestReportFile:
        def->reportFile = ReadIntOrZero(p);
        break;
      case kQuestActive:
        def->activeByDefault = true;
        break;
      case kQuestMain:
        def->mainQuest = true;
        break;
      // The whole line goes, so the arguments of an unknown keyword are not taken for keywords
      // themselves.
      default:
        p.SkipLine(false);
        break;
    }
  }
  return def;
}

}  // namespace Logic::BK
