/*
 * Keeps a player squad and its mercenaries in step. Membership has two sides, the members list
 * here and the assignment in the mercenary, and AddMember sets both. Update moves the squad and
 * carries the members to its position, while UpdatePerceptionAndSpeed sets the sight and pace that
 * later steps use. The state of the last step is kept beside the current one, because an arrival
 * shows only as the change from travelling to idle.
 */
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"

#include <algorithm>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"

namespace Logic::BK {

namespace {

constexpr int32_t kSquadTraitScout = 34;
constexpr int32_t kSquadTraitPathfinder = 35;
constexpr int32_t kSquadStrength = 2, kSquadPerception = 4;
constexpr int32_t kSquadRelationJoined = 2, kSquadRelationLeft = 1;
// Speed, tired flag, state of the last movement step.
constexpr uint64_t kSquadPaceBytes = 9;
constexpr float kMaxLoadedSpeed = 1.0f;

int32_t SquadEffective(const CWorldCharacter& c, int32_t attribute) {
  return std::max(0, c.values[attribute] - c.penalties[attribute]);
}

}  // namespace

int32_t CWorldObjectPlayerSquad::GetEquipmentAverage(int32_t property) const {
  if (members.empty()) return 0;
  int32_t sum = 0;
  for (const CWorldObjectPlayer* m : members) sum += m->character.inventory.GetClothingValue(property);
  // The integer division rounds towards zero: 10, 10 and 11 give 31 / 3 = 10. The empty squad is
  // answered above, before it could divide by 0.
  return sum / static_cast<int32_t>(members.size());
}

bool CWorldObjectPlayerSquad::AddMember(CWorldObjectPlayer& member) {
  if (members.size() >= kMaxMembers) return false;
  // Adding a member twice succeeds without a change, so no relation is reported again.
  if (std::find(members.begin(), members.end(), &member) != members.end()) return true;
  if (!members.empty()) {
    member.SetPosition(position.x, position.y);
  } else {
    position = member.position;
    visibility = 1.0f;
  }
  member.AssignToSquad(index);
  // The newcomer is not in the list yet, so it is not paired with itself.
  for (CWorldObjectPlayer* other : members) {
    other->character.NotifyRelation(member.character, kSquadRelationJoined);
    member.character.NotifyRelation(other->character, kSquadRelationJoined);
  }
  members.push_back(&member);
  return true;
}

bool CWorldObjectPlayerSquad::RemoveMember(CWorldObjectPlayer& member) {
  auto it = std::find(members.begin(), members.end(), &member);
  if (it == members.end()) return false;
  // Erased before the notices, so the leaver gets none about itself. Its assignment stays
  // untouched here, which lets AssignToSquad carry the rest time over when another squad takes it.
  members.erase(it);
  if (!(member.character.flags & CHARFLAG_DEAD)) {
    for (CWorldObjectPlayer* other : members) {
      other->character.NotifyRelation(member.character, kSquadRelationLeft);
      member.character.NotifyRelation(other->character, kSquadRelationLeft);
    }
  }
  if (members.empty()) {
    ClearRoute();
    state = SQUAD_IDLE;
    position = {0.0f, 0.0f};
    visibility = 0.0f;
  }
  return true;
}

bool CWorldObjectPlayerSquad::HasMemberNamed(const std::string& name) const {
  return std::any_of(members.begin(), members.end(),
                     [&](const CWorldObjectPlayer* m) { return m->character.name == name; });
}

void CWorldObjectPlayerSquad::MergeFrom(CWorldObjectPlayerSquad& source) {
  // All or nothing: with 4 and 3 members the sum of 7 is above the limit and nobody moves.
  if (&source == this || members.size() + source.members.size() > kMaxMembers) return;
  // RemoveMember shortens the source list, so the front is taken anew each time instead of
  // iterating. The last removal also resets the source squad.
  while (!source.members.empty()) {
    CWorldObjectPlayer& member = *source.members.front();
    source.RemoveMember(member);
    AddMember(member);
  }
}

int32_t CWorldObjectPlayerSquad::GetMaxRestMinutes(uint32_t now) const {
  // Starting at 0 hides rests that are over. Both times become signed minutes before the
  // subtraction, so a past one turns negative instead of wrapping: a timer of 7200 at 3600 gives
  // 120 - 60 = 60.
  int32_t most = 0;
  for (const CWorldObjectPlayer* m : members)
    most = std::max(most, static_cast<int32_t>(m->timer / 60) - static_cast<int32_t>(now / 60));
  return most;
}

void CWorldObjectPlayerSquad::Update(float seconds) {
  if (!IsActive()) return;
  CWorldObjectSquad::Update(seconds);
  for (CWorldObjectPlayer* m : members) m->SetPosition(position.x, position.y);
  // The base update has already changed the state here, so previousState is the only trace of the
  // journey. It must be overwritten after this test, not before.
  if (previousState == SQUAD_TRAVELLING && state == SQUAD_IDLE && !members.empty()) {
    CCharacterEvent arrival;
    InitCharacterEventAtOrigin(arrival, kArrivalEvent, 0.2f);
    CWorldCharacter::PostEvent(members.front()->character.events, arrival);
  }
  previousState = state;
}

void CWorldObjectPlayerSquad::UpdatePerceptionAndSpeed(uint32_t now, int32_t gasStations) {
  if (!IsActive()) return;
  float radius = 0.0f;
  for (const CWorldObjectPlayer* m : members) {
    // The best single member counts, not the sum: an effective perception of 50 gives 60, with the
    // scout trait 72.
    float r = float(SquadEffective(m->character, kSquadPerception)) * 1.1999999f;
    if (m->character.HasTrait(kSquadTraitScout)) r *= 1.2f;
    radius = std::max(radius, r);
  }
  if (state == 1) radius += 80.0f;
  perception.radius = radius;

  // Rebuilt from the base speed on each call, so bonuses and deductions do not pile up. Each one
  // applies once, however many members cause it.
  speed = kBaseSpeed;
  tired = false;
  if (gasStations > 0) speed += 0.02f;
  const auto any = [&](auto test) { return std::any_of(members.begin(), members.end(), test); };
  if (any([](const CWorldObjectPlayer* m) { return (m->character.flags & CHARFLAG_INJURED) != 0; }))
    speed -= 0.02f;
  if (any([](const CWorldObjectPlayer* m) {
        // An effective strength of 50 carries up to 30000; one unit more slows the whole squad.
        return m->character.inventory.GetWeight() > 600 * SquadEffective(m->character, kSquadStrength);
      }))
    speed -= 0.02f;
  if (any([](const CWorldObjectPlayer* m) { return m->character.HasTrait(kSquadTraitPathfinder); }))
    speed += 0.01f;

  int32_t reserve = 100;
  for (const CWorldObjectPlayer* m : members) reserve = std::min(reserve, GetMarchReserve(m->character));
  // The weakest member sets the pace: a reserve of 15 halves it, while 2 would give 0.067 and is
  // held at 0.1, so exhaustion alone does not stop the squad.
  if (reserve < 30) {
    speed *= std::max(float(reserve) / 30.0f, 0.1f);
    tired = true;
  }

  // Tested last, since a rest overrides the pace worked out above. When it ends the squad is set
  // to travelling even without a route; the next Update then turns it idle.
  if (GetMaxRestMinutes(now) > 0) {
    state = SQUAD_RESTING;
    speed = 0.0f;
  } else if (state == SQUAD_RESTING) {
    state = SQUAD_TRAVELLING;
  }
}

// The pace is worked out once a game minute and the arrival is noticed against the last step's state: a
// save between two minutes keeps both, or the loaded squad would travel on at the base speed until then.
bool CWorldObjectPlayerSquad::Save(CBaseStreamOut& out) {
  if (!CWorldObjectSquad::Save(out)) return false;
  out << speed << tired << static_cast<uint32_t>(previousState);
  return true;
}

// Older records have no pace: the squad takes the base pace and an idle last step, as they always loaded.
bool CWorldObjectPlayerSquad::Load(CBaseStreamIn& in, uint16_t version) {
  if (!CWorldObjectSquad::Load(in, version)) return false;
  // Set before the version test, so older records leave with defined values.
  speed = kBaseSpeed;
  tired = false;
  previousState = SQUAD_IDLE;
  if (version < 3) return true;
  if (in.Remaining() < kSquadPaceBytes) {
    in.MarkFailed();
    return false;
  }
  uint32_t stored = 0;
  // Read into a local first, so a refused value does not reach speed. The negated range test below
  // also refuses NaN.
  float pace = 0.0f;
  in >> pace >> tired >> stored;
  // A pace is never negative and stays far below this bound; a damaged one is refused.
  if (in.HasFailed() || !(pace >= 0.0f && pace <= kMaxLoadedSpeed)) {
    in.MarkFailed();
    return false;
  }
  speed = pace;
  previousState = static_cast<int32_t>(stored);
  return !in.HasFailed();
}

}  // namespace Logic::BK
