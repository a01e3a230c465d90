/*
 * Moves quests through their states, measures their conditions and pays their rewards. Update
 * first pays what CompleteQuest has queued, then evaluates each state and lists those with
 * something new to report in m_changed. That list holds pointers into m_states, which is filled
 * once by the constructor and never grows or shrinks afterwards, so the pointers stay valid. Save
 * stores the states and the unpaid rewards; Load resets the states before it lays the stored
 * values over them.
 */
#include "game/logic/strategic/CWorldQuestManager.h"

#include <algorithm>

#include "code_shared/base/CMatMath.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldQuestCondition.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

constexpr uint8_t kQuestRecordVersion = 1;
constexpr uint32_t kQuestDay = 86400;
// version, days left, start day, state, changed, met and the entry count.
constexpr uint64_t kQuestStateMinBytes = 16;
// One progress entry: the count in 4 bytes and the met flag in 1. The minimum sizes let the
// readers refuse a count the rest of the stream cannot hold before they loop over it.
constexpr uint64_t kQuestEntryBytes = 5;
// version, type, three {id, count}, value and the name's length.
constexpr uint64_t kQuestRewardMinBytes = 28;
constexpr float kQuestEventDelay = 0.2f;

void PostQuestEvent(CWorldCharacter& character, int32_t type, int32_t value) {
  CCharacterEvent event;
  // -1 stands for an event without a value, which is posted with the delay instead.
  if (value == -1) {
    InitCharacterEventAtOrigin(event, type, kQuestEventDelay);
  } else {
    InitCharacterEventAtOriginWithValue(event, type, value);
  }
  CWorldCharacter::PostEvent(character.events, event);
}

// Each byte becomes one UTF-16 unit without decoding, so ASCII text passes unchanged.
std::u16string QuestWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

void SQuestState::Reset() {
  // activeByDefault wins over locked when a definition sets both.
  state = definition->activeByDefault ? QUEST_ACTIVE : definition->locked ? QUEST_LOCKED : QUEST_AVAILABLE;
  daysLeft = definition->timeLimit;
  startDay = -1;
  changed = false;
  met = false;
  // One cleared entry per condition at the same index; Evaluate indexes both lists together and
  // relies on equal sizes.
  progress.assign(definition->conditions.size(), SQuestProgress{});
}

CWorldQuestManager::CWorldQuestManager(
    const std::map<int32_t, std::unique_ptr<CQuestDefinition>>& definitions, CWorldCommunication& mail)
    : CFileObject(kTagQuestManager, GetFileObjectVersion(kTagQuestManager)),
      m_definitions(definitions),
      m_mail(mail) {
  m_states.reserve(definitions.size());
  // Each state keeps a pointer to its definition, so the definitions must outlive the manager and
  // must not be replaced in the map.
  for (const auto& [id, definition] : definitions) m_states.emplace_back(*definition);
}

SQuestState* CWorldQuestManager::FindQuest(int32_t questId) {
  for (SQuestState& state : m_states) {
    if (state.definition->id == questId) return &state;
  }
  return nullptr;
}

const SQuestState* CWorldQuestManager::FindQuest(int32_t questId) const {
  // The cast adds no write access: the other overload only searches, and its result is const again
  // here.
  return const_cast<CWorldQuestManager*>(this)->FindQuest(questId);
}

SQuestState* CWorldQuestManager::FindQuestForName(const std::string& name) {
  for (SQuestState& s : m_states) {
    // The loops run one after another so that a hand-in wins over an offer even when the offering
    // quest has the lower id. Names must match exactly here, case included.
    if (s.state == QUEST_ACTIVE && s.met && s.definition->destinationNpc == name) return &s;
  }
  for (SQuestState& s : m_states) {
    if (s.state == QUEST_AVAILABLE && s.definition->name == name) return &s;
  }
  for (SQuestState& s : m_states) {
    if (s.state == QUEST_ACTIVE && !s.met && s.definition->name == name) return &s;
  }
  return nullptr;
}

void CWorldQuestManager::GetQuestNames(std::vector<std::string>& out, int32_t state, bool met) const {
  for (const SQuestState& s : m_states) {
    // A met quest is listed under the character who receives it, any other under its own name, the
    // same names FindQuestForName looks for.
    if (s.state == state && s.met == met)
      out.push_back(met ? s.definition->destinationNpc : s.definition->name);
  }
}

bool CWorldQuestManager::IsKillTarget(const std::string& name) const {
  for (const SQuestState& s : m_states) {
    // Only an open quest marks a target; once its conditions are met, the name no longer counts.
    if (s.state != QUEST_ACTIVE || s.met) continue;
    for (const auto& condition : s.definition->conditions) {
      if (condition->MatchesKilledNpc(name)) return true;
    }
  }
  return false;
}

bool CWorldQuestManager::AreConditionsMetByCharacter(int32_t questId, const CWorldCharacter& character) {
  const SQuestState* s = FindQuest(questId);
  // met is the result of the last evaluation for the quest as a whole; the loop then asks whether
  // this character alone can satisfy each condition.
  if (!s || !s->met) return false;
  for (const auto& condition : s->definition->conditions) {
    if (!condition->IsMetByCharacter(character)) return false;
  }
  return true;
}

void CWorldQuestManager::CompleteQuest(int32_t questId, CWorldCharacter* character) {
  SQuestState* s = FindQuest(questId);
  if (!s) return;
  // Neither the state nor the conditions are checked here, so the caller must have settled
  // beforehand that the quest may be handed in.
  s->state = QUEST_COMPLETED;
  MarkChanged(*s);
  if (character) {
    bool taken = false;
    // The call stands left of the ||, so every condition takes its share even after an earlier one
    // has taken something.
    for (const auto& condition : s->definition->conditions)
      taken = condition->TakeFromCharacter(*character) || taken;
    if (taken) PostQuestEvent(*character, kEventHandedOver, -1);
  }
  const int32_t playerId = character ? character->playerId : -1;
  // The soldier is queued by id, not by pointer, because the entry can be saved and is paid later,
  // when that soldier may no longer be in a level.
  for (const SQuestReward& reward : s->definition->rewards) m_pending.push_back({questId, playerId, reward});
}

void CWorldQuestManager::MarkChanged(SQuestState& state) {
  // A quest that changes several times before the list is cleared appears in it once.
  if (std::find(m_changed.begin(), m_changed.end(), &state) == m_changed.end()) m_changed.push_back(&state);
}

bool CWorldQuestManager::Evaluate(SQuestState& s, CWorld& world, const Logic::CLevel* levelObjects,
                                  CCombat* level) {
  const auto& conditions = s.definition->conditions;
  const auto count = [&](const CWorldQuestCondition& c) {
    // Added in 64 bits, so that two large counts cannot overflow before the result is saturated.
    // Without a level only the world counts.
    const int64_t n = int64_t(c.CountInWorld(world)) + (level ? c.CountInLevel(levelObjects, *level) : 0);
    return n;
  };
  // Before the quest is taken, persistent conditions already gather their count, so a kill made
  // earlier still helps once the quest is active. Nothing is reported for it.
  if (s.state == QUEST_AVAILABLE || s.state == QUEST_LOCKED) {
    for (size_t i = 0; i < conditions.size(); ++i) {
      if (!conditions[i]->persistent) continue;
      s.progress[i].count = SaturateToInt<int32_t>(s.progress[i].count + count(*conditions[i]));
    }
    return false;
  }
  // Completed and failed quests are final here: their progress and days stay as they were.
  if (s.state != QUEST_ACTIVE) return false;
  const bool before = s.met;
  bool met = true;
  for (size_t i = 0; i < conditions.size(); ++i) {
    const CWorldQuestCondition& c = *conditions[i];
    SQuestProgress& p = s.progress[i];
    const int64_t n = count(c);
    // Accumulating conditions add to the stored count, the others replace it. With 3 required,
    // kills of 2 and then 1 give 3 and stay met, while carried items that drop from 3 to 2 make
    // the condition unmet again.
    p.count = SaturateToInt<int32_t>(c.accumulating ? p.count + n : n);
    p.met = p.count >= c.required;
    met = met && p.met;
  }
  s.met = met;
  // Reports a change in either direction, met or no longer met, and a change flagged from outside,
  // which is cleared so that it is reported once.
  bool result = met != before || s.changed;
  s.changed = false;
  // The limit is checked only while the quest is unmet, so a met quest cannot expire while it
  // waits for the hand-in. The start day stays fixed, however: if the conditions lapse, the days
  // spent waiting count too.
  if (!met && s.definition->timeLimit > 0) {
    const int32_t today = int32_t(world.seconds / kQuestDay);
    if (s.startDay == -1) s.startDay = today;
    // With a limit of 5 and a start on day 10, day 12 leaves 5 + 10 - 12 = 3 days; on day 15 none
    // are left and the quest fails.
    s.daysLeft = SaturateToInt<int32_t>(int64_t(s.definition->timeLimit) + s.startDay - today);
    if (s.daysLeft <= 0) {
      s.state = QUEST_FAILED;
      result = true;
    }
  }
  return result;
}

void CWorldQuestManager::Update(CWorld& world, const Logic::CLevel* levelObjects, CCombat* level,
                                CNetwork& network) {
  if (!m_pending.empty()) {
    // Paying may not queue more, but the list is taken first all the same.
    std::vector<SPendingQuestReward> pending;
    pending.swap(m_pending);
    for (const SPendingQuestReward& entry : pending) {
      // Null without a running level, for a reward without a character, or when GetPlayer finds
      // nobody.
      CPlayer* soldier = level && entry.playerId != -1 ? level->GetPlayer(entry.playerId) : nullptr;
      // A queue read from a savegame can name a quest the definitions no longer have; its reward
      // is still processed.
      const SQuestState* s = FindQuest(entry.questId);
      const std::string destination = s ? s->definition->destinationNpc : std::string();
      ApplyReward(network, destination, entry.reward, world, soldier, level);
      if (entry.reward.type == QUEST_REWARD_UNLOCK_QUEST && entry.reward.value != -1) {
        SQuestState* unlocked = FindQuest(entry.reward.value);
        // Only a locked quest moves to available, so a late or repeated unlock cannot set back one
        // that is already active or finished.
        if (unlocked && unlocked->state == QUEST_LOCKED) unlocked->state = QUEST_AVAILABLE;
      } else if (entry.reward.type == QUEST_REWARD_MAIL && entry.reward.value != -1) {
        m_mail.AddMail(entry.reward.value, world.seconds, u"none", 1);
      }
    }
  }
  for (SQuestState& s : m_states) {
    if (!Evaluate(s, world, levelObjects, level)) continue;
    if (s.met) {
      // The number in the definition is passed on less one: 1 becomes 0.
      for (int32_t n : s.definition->solvedAchievements) network.UnlockAchievement(n - 1);
    }
    // Failed quests are listed as well, since Evaluate also reports the moment the time runs out.
    MarkChanged(s);
  }
}

void CWorldQuestManager::GiveItems(const SQuestReward& reward, CPlayer& soldier, CCombat* level) {
  CWorldCharacter& character = soldier.GetCharacter();
  const CConfigDatabase* database = level ? level->GetConfigDatabase() : nullptr;
  for (int slot = 0; slot < SQuestReward::kItemSlots; ++slot) {
    const int16_t id = reward.itemIds[slot];
    // An id of -1 or a count below 1 marks an unused slot.
    if (id == -1 || reward.counts[slot] <= 0) continue;
    int32_t added = 0;
    // Counts come from data or a savegame: the first piece that does not fit ends the adding.
    while (added < reward.counts[slot] && character.inventory.AddItemById(id, false) >= 0) ++added;
    if (added > 0) PostQuestEvent(character, kEventItem, id);
    const int32_t rest = reward.counts[slot] - added;
    const CItemDescription* description = database ? database->FindItemDescription(id) : nullptr;
    // What did not fit goes to the ground, which takes both a running level and a known item.
    if (rest <= 0 || !description || !level) continue;
    // A piece as the backpack would have taken it (ammunition a full box), packed into stacks of at most
    // the stack size; a pile holds at most 10000 stacks, and what is beyond is lost.
    CItemStack piece;
    InitItemStack(piece, *description, 1);
    // At least 1, as a stack size of 0 would keep the packing loop from using up any units.
    const int64_t perStack =
        description->IsStackable() ? std::max<int64_t>(1, description->GetStackSize()) : 1;
    std::vector<CItemStack> stacks;
    // For 3 pieces left over at 30 units each and a stack size of 50, left starts at 90 and gives
    // stacks of 50 and 40.
    for (int64_t left = int64_t(rest) * std::max<int16_t>(1, piece.count);
         left > 0 && stacks.size() < size_t(CContainer::kMaxKeys);) {
      CItemStack stack = piece;
      const int64_t units = std::min(left, perStack);
      stack.count = int16_t(units);
      stacks.push_back(stack);
      left -= units;
    }
    if (level->DropItemsAt(soldier.GetPosition(), true, true, stacks)) {
      PostQuestEvent(character, kEventDropped, -1);
    }
  }
}

void CWorldQuestManager::ApplyReward(CNetwork& network, const std::string& destination,
                                     const SQuestReward& reward, CWorld& world, CPlayer* soldier,
                                     CCombat* level) {
  switch (reward.type) {
    case QUEST_REWARD_ITEM:
      if (soldier) GiveItems(reward, *soldier, level);
      break;
    case QUEST_REWARD_MONEY:
      // Amounts below 1 are not booked, so a reward can never cost money. The booking itself needs
      // no soldier; only the event does.
      if (reward.value < 1) break;
      world.GetFinances().BookWithText(kRewardTransactionType, QuestWide(destination), reward.value);
      if (soldier) PostQuestEvent(soldier->GetCharacter(), kEventMoney, reward.value);
      break;
    case QUEST_REWARD_UNLOCK_TRADER:
      if (CWorldTrader* trader = world.FindTrader(reward.name)) trader->locked = 0;
      break;
    case QUEST_REWARD_JOIN:
      // The character who may join is the quest's destination, not the name in the reward.
      if (CWorldCharacter* character = world.FindCharacter(destination))
        character->flags |= CHARFLAG_MAY_JOIN;
      break;
    case QUEST_REWARD_ACHIEVEMENT:
      network.UnlockAchievement(reward.value - 1);
      break;
    default:  // 2 and 6 are the update's; any other type pays nothing
      break;
  }
}

// --- Saved form -----------------------------------------------------------------------------------

void WriteQuestReward(CBaseStreamOut& out, const SQuestReward& reward) {
  // The order of the fields is the format, and ReadQuestReward must follow it. A changed layout
  // needs a higher record version, which readers of the lower one then refuse.
  out << kQuestRecordVersion << uint8_t(reward.type);
  for (int slot = 0; slot < SQuestReward::kItemSlots; ++slot)
    out << reward.itemIds[slot] << reward.counts[slot];
  out << reward.value << reward.name;
}

bool ReadQuestReward(CBaseStreamIn& in, SQuestReward& reward) {
  uint8_t version = 0, type = 0;
  in >> version >> type;
  // A newer layout cannot be read as this one.
  if (in.HasFailed() || version > kQuestRecordVersion) return false;
  reward.type = type;
  for (int slot = 0; slot < SQuestReward::kItemSlots; ++slot)
    in >> reward.itemIds[slot] >> reward.counts[slot];
  in >> reward.value >> reward.name;
  return !in.HasFailed();
}

void WriteQuestState(CBaseStreamOut& out, const SQuestState& s) {
  // The number of entries is stored with them, so a reader can walk over the record even when the
  // definition now has a different number of conditions.
  out << kQuestRecordVersion << s.daysLeft << s.startDay << uint8_t(s.state) << s.changed << s.met
      << static_cast<uint32_t>(s.progress.size());
  for (const SQuestProgress& p : s.progress) out << p.count << p.met;
}

bool ReadQuestState(CBaseStreamIn& in, SQuestState& s) {
  uint8_t version = 0, state = 0;
  uint32_t count = 0;
  in >> version >> s.daysLeft >> s.startDay >> state >> s.changed >> s.met >> count;
  if (in.HasFailed() || version > kQuestRecordVersion || !in.CanHold(count, kQuestEntryBytes)) {
    // Marks the stream as well, so that callers testing only HasFailed notice the refusal.
    in.MarkFailed();
    return false;
  }
  s.state = state;
  for (uint32_t i = 0; i < count; ++i) {
    SQuestProgress p;
    in >> p.count >> p.met;
    // Conditions without a stored entry keep what Reset gave them: with 2 entries stored and 3
    // conditions, the third starts at 0 and unmet.
    if (i < s.progress.size()) s.progress[i] = p;
  }
  return !in.HasFailed();
}

bool CWorldQuestManager::Load(CBaseStreamIn& in, uint16_t) {
  // Quests missing from the savegame thus start as in a new campaign. After a failure, the states
  // read so far keep their loaded values.
  for (SQuestState& s : m_states) s.Reset();
  m_pending.clear();
  m_changed.clear();
  uint32_t count = 0;
  in >> count;
  if (!in.CanHold(count, 4 + kQuestStateMinBytes)) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    in >> id;
    if (in.HasFailed()) return false;
    // A quest the quest list no longer has is read past: its state record carries its own length.
    static const CQuestDefinition kDroppedQuest;
    SQuestState dropped(kDroppedQuest);
    SQuestState* s = FindQuest(id);
    if (!ReadQuestState(in, s ? *s : dropped)) return false;
  }
  count = 0;
  in >> count;
  // The 8 bytes are the quest id and the player id in front of each reward.
  if (!in.CanHold(count, 8 + kQuestRewardMinBytes)) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    SPendingQuestReward entry;
    in >> entry.questId >> entry.playerId;
    if (in.HasFailed() || !ReadQuestReward(in, entry.reward)) return false;
    m_pending.push_back(std::move(entry));
  }
  return !in.HasFailed();
}

bool CWorldQuestManager::Save(CBaseStreamOut& out) {
  out << static_cast<uint32_t>(m_states.size());
  for (const SQuestState& s : m_states) {
    out << s.definition->id;
    WriteQuestState(out, s);
  }
  // Rewards still waiting for the next update are saved too, or a quest handed in just before
  // saving would be completed but never paid.
  out << static_cast<uint32_t>(m_pending.size());
  for (const SPendingQuestReward& entry : m_pending) {
    out << entry.questId << entry.playerId;
    WriteQuestReward(out, entry.reward);
  }
  return true;
}

}  // namespace Logic::BK
