/*
 * Decides which character events may wait, holds them until their delay has run out and then
 * passes them to the player listeners. The Init functions fill an event, Post weighs it against
 * the type table, the running cooldowns and the events already waiting, and Update delivers it.
 * Priorities matter only between events that wait at the same time, while a cooldown starts at the
 * post and can outlive its event. Delays and cooldowns run down in Update alone, so both stand
 * still while it is not called.
 */
#include "game/logic/strategic/CCharacterEventQueue.h"

#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

// Scanned from the first row; the last row (78) also ends the scan and stands for every unlisted type.
const SCharacterEventType kEventTypes[] = {
    {0, 0, 3.0f, false},     {1, 1, 3.0f, false},    {2, 0, 2.0f, false},    {3, 2, -1.0f, true},
    {4, 2, -1.0f, true},     {5, 1, -1.0f, false},   {6, 0, 30.0f, false},   {7, 0, 2.0f, false},
    {8, 0, 3.0f, false},     {9, 0, 600.0f, false},  {10, 0, 5.0f, false},   {11, 0, 3.0f, false},
    {12, 0, 4.5f, false},    {13, 0, 5.0f, false},   {14, 0, 0.5f, false},   {18, 1, 2.0f, false},
    {19, 1, 5.0f, false},    {20, 1, -1.0f, false},  {23, 0, 5.0f, false},   {44, 1, -1.0f, false},
    {45, 1, -1.0f, false},   {46, 1, -1.0f, true},   {48, 1, -1.0f, true},   {49, 1, -1.0f, true},
    {50, 1, -1.0f, true},    {51, 1, 1.0f, true},    {52, 1, 500.0f, true},  {42, 1, 5.0f, false},
    {43, 0, 1200.0f, false}, {55, 0, 120.0f, false}, {60, 0, 120.0f, false}, {71, 3, -1.0f, true},
    {78, 1, -1.0f, true},
};

constexpr SCharacterEventType kDefaultRow = {-1, 0, -1.0f, true};

// A null position gives the origin; the two AtOrigin variants rely on this.
void SetPosition(CCharacterEvent& event, const float* position) {
  for (int i = 0; i < 3; ++i) event.position[i] = position ? position[i] : 0.0f;
}

}  // namespace

void InitCharacterEvent(CCharacterEvent& event, int32_t type, const float position[3], float delay) {
  event.type = type;
  SetPosition(event, position);
  event.value = -1;
  event.secondId = -1;
  event.thirdId = -1;
  event.delay = delay;
}

void InitCharacterEventAtOrigin(CCharacterEvent& event, int32_t type, float delay) {
  InitCharacterEvent(event, type, nullptr, delay);
}

void InitCharacterEventWithValue(CCharacterEvent& event, int32_t type, const float position[3],
                                 int32_t value) {
  // Must come before the value is stored, because InitCharacterEvent resets value to -1.
  InitCharacterEvent(event, type, position, 0.2f);
  event.value = value;
}

void InitCharacterEventAtOriginWithValue(CCharacterEvent& event, int32_t type, int32_t value) {
  InitCharacterEventWithValue(event, type, nullptr, value);
}

namespace {

SCharacterEventType FindCharacterEventType(int32_t type) {
  for (const SCharacterEventType& row : kEventTypes) {
    if (row.type == 78) break;
    if (row.type == type) return row;
  }
  SCharacterEventType row = kDefaultRow;
  row.type = type;
  return row;
}

// Every queued event is looked up on each post: the rows of the usual types are kept by index.
constexpr int32_t kEventTypeIndexed = 128;

struct SCharacterEventTypeIndex {
  SCharacterEventTypeIndex() {
    for (int32_t type = 0; type < kEventTypeIndexed; ++type) rows[type] = FindCharacterEventType(type);
  }
  SCharacterEventType rows[kEventTypeIndexed];
};

}  // namespace

SCharacterEventType GetCharacterEventType(int32_t type) {
  static const SCharacterEventTypeIndex index;
  // Negative types and those from 128 up would miss the array, so they take the table scan
  // instead.
  if (type >= 0 && type < kEventTypeIndexed) return index.rows[type];
  return FindCharacterEventType(type);
}

bool CCharacterEventQueue::HasCooldown(int32_t type) const {
  for (const SEventCooldown& c : m_cooldowns) {
    if (c.type == type) return true;
  }
  return false;
}

void CCharacterEventQueue::Post(const CCharacterEvent& event) {
  const SCharacterEventType r = GetCharacterEventType(event.type);
  // Forced types pass even while their cooldown runs. Others are refused before the walk, so a
  // repeat still cooling down pushes nothing out of the queue.
  if (!r.forced && r.cooldown > 0.0f && HasCooldown(event.type)) return;
  bool keep = true;
  // The walk runs to the end: lesser events go even when the new one is then refused.
  for (auto it = m_events.begin(); it != m_events.end();) {
    const SCharacterEventType s = GetCharacterEventType(it->type);
    // With type 12 (priority 0) and type 4 (priority 2, forced) waiting, a post of type 5
    // (priority 1) erases 12 and is then refused because of 4.
    if (r.priority > 0 && s.priority < r.priority && !s.forced) {
      it = m_events.erase(it);
      continue;
    }
    if (!r.forced && r.priority < s.priority) keep = false;
    ++it;
  }
  if (!keep) return;
  m_events.push_back(event);
  // Counted from the post, not from the delivery; a refused event starts no cooldown.
  if (r.cooldown > 0.0f) m_cooldowns.push_back({event.type, r.cooldown});
}

void CCharacterEventQueue::CancelEvent12() {
  std::erase_if(m_events, [](const CCharacterEvent& e) { return e.type == 12; });
  // The cooldown starts even when nothing was queued: posts of type 12 are then refused for 4.5
  // seconds.
  const SCharacterEventType row = GetCharacterEventType(12);
  if (row.cooldown > 0.0f) m_cooldowns.push_back({12, row.cooldown});
}

void CCharacterEventQueue::Update(float dt, const std::vector<CPlayerListener*>& listeners) {
  for (SEventCooldown& c : m_cooldowns) c.remaining -= dt;
  // An entry at exactly 0 stays and still blocks its type until a later step takes it below 0.
  std::erase_if(m_cooldowns, [](const SEventCooldown& c) { return c.remaining < 0.0f; });
  // Listeners only read the event; anything they post lands in the queue after this walk's copy.
  std::vector<CCharacterEvent> due;
  for (auto it = m_events.begin(); it != m_events.end();) {
    // Tested before it is lowered: a delay of 0.2 with steps of 0.1 reaches 0 in the second
    // Update, and the event goes out in the third.
    if (it->delay > 0.0f) {
      it->delay -= dt;
      ++it;
      continue;
    }
    due.push_back(*it);
    it = m_events.erase(it);
  }
  for (const CCharacterEvent& e : due) {
    for (CPlayerListener* listener : listeners) {
      if (listener) listener->OnCharacterEvent(e);
    }
  }
}

// Dropping the cooldowns as well lets a type that was just posted be posted again at once.
void CCharacterEventQueue::Clear() {
  m_events.clear();
  m_cooldowns.clear();
}

}  // namespace Logic::BK
