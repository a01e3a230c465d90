/*
 * Runs the life of one map location: its distance and perception values, changes of owner, its
 * garrison, the roster of defenders on its tactical map, and its saved record. SetOwner is the hub
 * of an ownership change: it shifts loyalty here and at the other locations, alerts the AI, writes
 * history and restarts the day and the roster. UpdateHour then drives the slow work, a daily
 * loyalty step with garrison training and the return of lost defenders. The garrison and its home
 * link point at each other, so both are changed together through SetGarrison.
 */
#include "game/logic/strategic/CWorldObjectLocation.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatMath.h"
#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Logic::BK {

namespace {

// Loyalty, history count, roster count.
constexpr uint64_t kLocationBodyBytes = 12;
constexpr uint64_t kLocationDayProgressBytes = 4;
constexpr uint64_t kHistoryBytes = 8;
// Defender id 4, present flag 1, seconds 4.
constexpr uint64_t kRosterBytes = 9;
constexpr int32_t kMaxGarrisonDrawsPerRank = 1000;

// The bonuses add up: a hideout that is no city gets 80 + 40 = 120, a SAM site that is no city 80
// + 320 = 400.
float LocationPerceptionRadius(const CLocationDefinition& d) {
  float radius = d.city ? 160.0f : 80.0f;
  if (d.function == LOCFN_HIDEOUT) radius += 40.0f;
  if (d.function == LOCFN_SAM) radius += 320.0f;
  return radius;
}

// Takes 64 bits so that loyalty plus a shift as large as INT32_MAX cannot overflow before it is
// bounded.
int32_t ClampLoyalty(int64_t loyalty) { return static_cast<int32_t>(std::clamp<int64_t>(loyalty, 0, 100)); }

// Each axis counts only the part outside the rectangle: for 0..10 on both axes, the point (13, 14)
// gives 3 and 4, hence 5. Inside, both are 0. It relies on x0 <= x1 and y0 <= y1.
float LocationRectDistance(const SLocationRect& r, float x, float y) {
  const float dx = std::max({r.x0 - x, 0.0f, x - r.x1});
  const float dy = std::max({r.y0 - y, 0.0f, y - r.y1});
  return std::sqrt(dx * dx + dy * dy);
}

// 10 / (d x 0.01), toward zero; two locations at one point or very close get the largest change, which
// the loyalty clamp then bounds.
int64_t LoyaltyShiftForDistance(float distance) {
  // A distance of 400 gives 10 / 4 = 2.5, cut to 2; well beyond 1000 the result is 0 and the other
  // location is not affected.
  const float shift = 10.0f / (distance * 0.01f);
  // Written as a negation so that infinity from a zero distance and a value that is not a number
  // both end here; converting either to an integer would be undefined.
  if (!(shift < 2147483647.0f)) return INT32_MAX;
  return static_cast<int64_t>(shift);
}

}  // namespace

// The definition is kept by reference, so it must outlive the location.
CWorldObjectLocation::CWorldObjectLocation(const CLocationDefinition& definition, CWorldEventLog* eventLog,
                                           CNetwork* network)
    : CWorldObject(WOBJ_LOCATION, definition.id, eventLog),
      definition(definition),
      network(network),
      perception(LocationPerceptionRadius(definition)) {
  side = definition.side;
  if (!definition.areas.empty()) {
    float x = 0.0f, y = 0.0f;
    // The position is the plain average of the area centres, whatever their sizes: centres at x
    // 100 and 300 give 200, which may lie in neither area. Without areas the position stays 0, 0.
    for (const SLocationRect& r : definition.areas) {
      x += (r.x0 + r.x1) * 0.5f;
      y += (r.y0 + r.y1) * 0.5f;
    }
    position = {x / float(definition.areas.size()), y / float(definition.areas.size())};
  }
  known = definition.city;
  // Perceive adds this to the observer's radius: an observer with radius 160 notices a place that
  // is no city from below 240, a city from below 160.
  visibility = definition.city ? 0.0f : 80.0f;
}

// The troop manager may already have deleted the garrison: it is not touched here.
CWorldObjectLocation::~CWorldObjectLocation() = default;

float CWorldObjectLocation::DistanceTo(float x, float y) const {
  // Starting from the point distance makes a location without areas behave like a point and keeps
  // the result from exceeding the distance to its centre.
  float best = CWorldObject::DistanceTo(x, y);
  for (const SLocationRect& r : definition.areas) {
    if (r.Contains(x, y)) return 0.0f;
    best = std::min(best, LocationRectDistance(r, x, y));
  }
  return best;
}

void CWorldObjectLocation::SetOwner(int32_t newSide, CWorld& world) {
  if (newSide == side) return;
  const int32_t previous = side;
  side = newSide;
  if (newSide == 0) known = true;
  const uint32_t now = world.seconds;
  CWorldLocations& locations = world.GetWorldMap().GetLocations();
  // Only sides 0 and 2 move loyalty, up for 0 and down for 2. The location itself moves by 40 or
  // 60, so loyalty 50 lost to side 2 becomes -10 and is clamped to 0. Others move by their
  // centre's distance, with 10 more for cities when a hospital changes hands, or for the one
  // nearest city when a laboratory does.
  if (newSide == 0 || newSide == 2) {
    const int64_t sign = newSide == 0 ? 1 : -1;
    const CWorldObjectLocation* nearestCity =
        definition.function == LOCFN_LABORATORY
            ? locations.FindNearestLocationFiltered(position.x, position.y, true)
            : nullptr;
    for (const auto& other : locations.GetAll()) {
      if (other.get() == this) {
        loyalty = ClampLoyalty(loyalty + (newSide == 0 ? 40 : 60) * sign);
        continue;
      }
      const float dx = other->position.x - position.x, dy = other->position.y - position.y;
      int64_t shift = LoyaltyShiftForDistance(std::sqrt(dx * dx + dy * dy));
      if (definition.function == LOCFN_HOSPITAL && other->definition.city) shift += 10;
      if (nearestCity == other.get()) shift += 10;
      if (shift != 0) other->loyalty = ClampLoyalty(other->loyalty + shift * sign);
    }
  }
  // Called after the side and all loyalties are updated, so the counter-attack is planned against
  // the new state.
  if (previous == 2) world.GetWorldAI().CounterAttack(*this);
  history.push_back({0, now});
  if (newSide == 0) {
    if (eventLog) eventLog->Post(id, 13);
    if (definition.playerBase) world.GetMail().AddMail(4, now);
  } else if (newSide == 2) {
    if (eventLog) eventLog->Post(id, 6);
  }
  if (newSide == 0 && network) {
    if (definition.conquestAchievement != CLocationDefinition::kNoAchievement) {
      network->UnlockAchievement(definition.conquestAchievement);
    }
    const CGameOptions& options = world.GetOptions();
    // The division counts whole days of world time: below 3 means before second 259200, and below
    // 5 in the next test before second 432000.
    if (id == 106 && now / 86400 < 3 && options.presentationOption) network->UnlockAchievement(71);
    if (id == 110 && now / 86400 < 5 && options.difficulty == 1) network->UnlockAchievement(70);
  }
  // The new owner begins a full day, and every defender in the roster counts as lost from now on.
  // UpdateHour later brings them back one by one if side 2 holds the place.
  dayProgress = 0.0f;
  for (auto& [defender, state] : defenderRoster) state = {false, now};
}

void CWorldObjectLocation::AddBattleRecord(uint32_t seconds) {
  history.push_back({1, seconds});
  if (side == 0 && eventLog) eventLog->Add({seconds, 7, id});
}

void CWorldObjectLocation::SetGarrison(CWorldObjectNPCSquad* squad) {
  // Both ends of the link are cleared, so the released squad no longer names this location as
  // home. It stays on the map at this position.
  if (garrison) {
    CWorldObjectNPCSquad* old = garrison;
    garrison = nullptr;
    old->home = nullptr;
    old->location = -1;
    old->SetPosition(position.x, position.y);
  }
  if (squad) {
    // A squad garrisoned elsewhere is released there first; otherwise two locations would point at
    // the same squad. The nested call passes null and therefore goes no deeper.
    if (squad->home && squad->home != this && squad->home->garrison == squad)
      squad->home->SetGarrison(nullptr);
    squad->SetPosition(position.x, position.y);
    // Surplus members are dropped from the front: with 3 slots and 5 members the last three stay.
    // A negative slot count is treated as 0.
    const size_t slots = static_cast<size_t>(std::max(definition.defenderSlots, 0));
    while (squad->members.size() > slots) squad->members.erase(squad->members.begin());
    squad->home = this;
    squad->location = id;
  }
  garrison = squad;
}

// The question itself adds an unknown id to the roster as present. An existing entry keeps its
// state.
bool CWorldObjectLocation::IsDefenderPresent(int32_t defenderId) {
  auto [it, added] = defenderRoster.try_emplace(defenderId, SDefenderState{true, 0});
  return added || it->second.present;
}

// Looks only at ids already in the roster, so an empty roster answers false.
bool CWorldObjectLocation::HasDefendersPresent() const {
  return std::any_of(defenderRoster.begin(), defenderRoster.end(),
                     [](const auto& entry) { return entry.second.present; });
}

void CWorldObjectLocation::MarkDefenderLost(int32_t defenderId, uint32_t seconds) {
  auto it = defenderRoster.find(defenderId);
  if (it != defenderRoster.end()) it->second = {false, seconds};
}

// One call stands for one hour and adds 1/24 of a day.
void CWorldObjectLocation::UpdateHour(CWorld& world) {
  dayProgress += 0.041666668f;
  // The test is strict, so a progress of exactly 1.0 is kept until the next hour. Load accepts
  // that value too.
  while (dayProgress > 1.0f) {
    dayProgress -= 1.0f;
    if (side == 0) loyalty = ClampLoyalty(int64_t(loyalty) + 4);
    if (side == 2) loyalty = ClampLoyalty(int64_t(loyalty) - 6);
    if (garrison) TrainGarrison(world);
  }
  if (side != 2) return;
  const uint32_t now = world.seconds;
  SDefenderState* back = nullptr;
  for (auto& [defender, state] : defenderRoster) {
    // Whole hours are compared: a defender lost at second 7199, in hour 1, may return from hour
    // 25, which starts at second 90000.
    if (!state.present && now / 3600 >= state.seconds / 3600 + 24u) {
      back = &state;
      break;
    }
  }
  if (!back) return;
  *back = {true, now};
  // The others start waiting again, so at most one returns every 24 hours: three lost together
  // come back after 24, 48 and 72 hours, the lowest id first.
  for (auto& [defender, state] : defenderRoster) {
    if (!state.present) state.seconds = now;
  }
}

void CWorldObjectLocation::CreateGarrison(CWorldTroopManager& troops) {
  if (std::all_of(definition.defenders.begin(), definition.defenders.end(), [](int32_t n) { return n == 0; }))
    return;
  // A location of side 0 is garrisoned by a squad of side 1, the side for which TrainGarrison
  // counts barracks.
  const int32_t squadSide = side == 0 ? 1 : side;
  std::vector<std::string> names;
  for (int32_t rank = 1; rank <= 5; ++rank) {
    const int32_t count = definition.defenders[size_t(rank - 1)];
    // A count from the text far beyond any squad is bounded, so a new world cannot draw for ever.
    const int32_t draws = std::min(count, kMaxGarrisonDrawsPerRank);
    for (int32_t i = 0; i < draws; ++i) {
      std::string name = troops.CreateCharacterName(rank, squadSide);
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  // Without a single name the free squad would stay free, and another location could take it too.
  if (names.empty()) return;
  CWorldObjectNPCSquad& squad = troops.GetFreeNPCSquad();
  squad.members = std::move(names);
  squad.side = squadSide;
  // SetGarrison trims from the front, and the names were added from rank 1 upward, so the lowest
  // ranks go first: three of rank 1 and two of rank 2 in 4 slots lose one of rank 1.
  SetGarrison(&squad);
}

void TrainWorldCharacter(CWorldCharacter& character, CWorld& world, int32_t side) {
  CWorldCharacterExperience& experience = character.experience;
  const int32_t next = std::min(experience.level + 1, CWorldCharacterExperience::kMaxLevel);
  GainExperience(experience, CWorldCharacterExperience::GetLevelPoints(next) - experience.points);
  // Drawn after GainExperience, so the template follows the level the character has by then.
  // Without a definition for it the experience is still kept.
  const std::string templateName = world.GetTroops().CreateCharacterName(experience.level, side);
  const CCharacterDefinition* pattern = world.GetConfig().FindCharacterDefinition(templateName);
  if (!pattern) return;
  // Each attribute reaches at least the template's value; one above it stays as it is.
  for (int32_t i = 0; i < 10; ++i) character.values[i] = std::max(character.values[i], pattern->values[i]);
}

// The caller must have checked that there is a garrison. Each member below the cap gets one chance
// to rise a rank; the number and order of members stay the same.
void CWorldObjectLocation::TrainGarrison(CWorld& world) {
  CWorldObjectNPCSquad& squad = *garrison;
  if (squad.members.empty()) return;
  int32_t cap = 5;
  if (squad.side == 2) {
    int32_t byRank[6] = {};
    for (const std::string& name : squad.members) ++byRank[std::clamp(world.GetCharacterLevel(name), 0, 5)];
    const float n = static_cast<float>(squad.members.size());
    // Stops a side 2 garrison from filling up with top ranks. Of 25 members, 13 at rank 5 lower
    // the cap to 4, so nobody else reaches 5; with 11 more at rank 4 the cap is 3.
    if (byRank[5] > n * 0.5f) cap = byRank[4] > n * 0.4f ? 3 : 4;
  }
  int32_t barracks = 0;
  if (squad.side == 1)
    barracks = world.GetWorldMap().GetLocations().CountPlayerLocationsByFunction(LOCFN_BARRACKS);
  std::vector<std::string> result;
  for (const std::string& name : squad.members) {
    const int32_t rank = world.GetCharacterLevel(name);
    std::string kept = name;
    if (rank < cap) {
      const int32_t target = rank + 1;
      // The chance is one in c. For side 2 a member of rank 1 has c = 2 + 2 = 4. For side 1 a
      // member of rank 2 with one barracks has c = 3 - 1 + 1 = 3, and with three or more c is 1,
      // which always succeeds.
      int64_t c = target;
      if (squad.side == 1) c -= std::min<int64_t>(barracks, c);
      c += squad.side == 2 ? 2 : 1;
      const uint64_t r = world.GetRandom().NextU32();
      if (((uint64_t(c) * r) >> 32) == 0) {
        CWorldCharacter* character = world.FindCharacter(name);
        // A character that qualifies is trained and keeps its name. Anyone else is replaced by a
        // new name of the next rank, or stays when the draw returns none.
        if (character && character->QualifiesForSquadGrowth()) {
          TrainWorldCharacter(*character, world, squad.side);
        } else {
          std::string drawn = world.GetTroops().CreateCharacterName(target, squad.side);
          if (!drawn.empty()) kept = std::move(drawn);
        }
      }
    }
    result.push_back(std::move(kept));
  }
  squad.members = std::move(result);
}

int32_t CWorldObjectLocation::GetMilitiaCount() const {
  if (side != 0) return 0;
  // With 20 slots and loyalty 57 this is 11.4, cut to 11; a garrison of 4 leaves 7. A garrison
  // larger than that gives 0, not a negative count.
  const int32_t raised = int32_t(std::floor(float(definition.militiaSlots) * float(loyalty) * 0.01f));
  return std::max(0, raised - (garrison != nullptr ? int32_t(garrison->GetMemberCount()) : 0));
}

bool TrainMilitiaMember(CWorldObjectNPCSquad& garrison, CWorld& world, int32_t level,
                        const std::string& text) {
  static constexpr int32_t kCosts[] = {500, 1000, 2000, 4000};
  if (level < 1 || level > 4) return false;
  CWorldCharacter* best = nullptr;
  for (const std::string& name : garrison.members) {
    CWorldCharacter* character = world.FindCharacter(name);
    if (!character || character->experience.level != level || !character->QualifiesForSquadGrowth()) continue;
    // The strict comparison keeps the earlier member when two are equally strong.
    if (!best || character->GetCombatStrength() > best->GetCombatStrength()) best = character;
  }
  if (!best) return false;
  const int32_t cost = kCosts[level - 1];
  CWorldFinances& finances = world.GetFinances();
  // The money is booked before the training, so a refused booking leaves the character as it was.
  if (!finances.Book(-cost, 11, text)) return false;
  TrainWorldCharacter(*best, world, garrison.side);
  return true;
}

// Load depends on this exact order. The garrison link, the perception, the militia stance and the
// lone mercenaries are not part of this record.
bool CWorldObjectLocation::Save(CBaseStreamOut& out) {
  CWorldObject::Save(out);
  out << loyalty << static_cast<uint32_t>(history.size());
  for (const SLocationHistory& entry : history) out << entry.event << entry.seconds;
  out << static_cast<uint32_t>(defenderRoster.size());
  for (const auto& [defender, state] : defenderRoster) out << defender << state.present << state.seconds;
  // Without it a loaded game would run the daily loyalty change and garrison training at another hour.
  out << dayProgress;
  return true;
}

// Version 2 added the roster and version 3 the day progress; an older record skips those blocks. A
// false answer can leave the object partly overwritten, since the base fields and loyalty are read
// first.
bool CWorldObjectLocation::Load(CBaseStreamIn& in, uint16_t version) {
  if (!CWorldObject::Load(in, version)) return false;
  // Before version 2 there is no roster count, so 8 bytes are enough instead of 12.
  if (in.Remaining() < kLocationBodyBytes - (version >= 2 ? 0 : 4)) {
    in.MarkFailed();
    return false;
  }
  uint32_t count = 0;
  in >> loyalty >> count;
  // Checked before the old history is cleared and before the loop, so a damaged count cannot make
  // it add entries the record does not hold.
  if (!in.CanHold(count, kHistoryBytes)) {
    in.MarkFailed();
    return false;
  }
  history.clear();
  for (uint32_t i = 0; i < count; ++i) {
    SLocationHistory entry;
    in >> entry.event >> entry.seconds;
    history.push_back(entry);
  }
  if (version >= 2) {
    count = 0;
    in >> count;
    if (!in.CanHold(count, kRosterBytes)) {
      in.MarkFailed();
      return false;
    }
    defenderRoster.clear();
    for (uint32_t i = 0; i < count; ++i) {
      int32_t defender = 0;
      SDefenderState state;
      in >> defender >> state.present >> state.seconds;
      defenderRoster[defender] = state;
    }
  }
  // Older records have none: the day starts again at the load, as it did before the field was stored.
  dayProgress = 0.0f;
  if (version >= 3) {
    if (in.HasFailed() || in.Remaining() < kLocationDayProgressBytes) {
      in.MarkFailed();
      return false;
    }
    float stored = 0.0f;
    in >> stored;
    // The hour's work steps a day at a time: a damaged value beyond a day (or not a number) is refused.
    if (in.HasFailed() || !(stored >= 0.0f && stored <= 1.0f)) {
      in.MarkFailed();
      return false;
    }
    dayProgress = stored;
  }
  return !in.HasFailed();
}

}  // namespace Logic::BK
