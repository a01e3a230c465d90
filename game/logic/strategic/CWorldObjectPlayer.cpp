#include "game/logic/strategic/CWorldObjectPlayer.h"

#include <algorithm>
#include <cmath>

#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Logic::BK {

namespace {

constexpr uint32_t kMercenaryNoon = 43200;
constexpr uint32_t kMercenaryDay = 86400;
constexpr float kMercenaryJoinDistance = 10.0f;
// Hire time, contract days, assignment, its target, timer.
constexpr uint64_t kMercenaryBodyBytes = 20;

}  // namespace

int32_t GetMarchReserve(const CWorldCharacter& character) {
  return std::max(0, character.values[0] - static_cast<int32_t>(std::floor(character.fatigue + 0.5f)));
}

CWorldObjectPlayer::CWorldObjectPlayer(CWorldCharacter& character, int32_t number, uint32_t hireTime)
    : CWorldObject(WOBJ_MERCENARY, number, nullptr), character(character), hireTime(hireTime), timer(hireTime) {
  side = character.GetSide();
}

void CWorldObjectPlayer::ChangeLoneCount(int32_t delta) const {
  if (!locations) return;
  if (CWorldObjectLocation* location = locations->FindLocationAt(position.x, position.y))
    location->loneMercenaries += delta;
}

void CWorldObjectPlayer::SetPosition(float x, float y) {
  if (assignment != ASSIGN_SQUAD) ChangeLoneCount(-1);
  position = {x, y};
  if (assignment != ASSIGN_SQUAD) ChangeLoneCount(+1);
}

void CWorldObjectPlayer::AssignToSquad(int32_t squadIndex) {
  uint32_t kept = 0;
  if (assignment == ASSIGN_SQUAD) {
    kept = timer;
    ChangeLoneCount(+1);
  }
  ChangeLoneCount(-1);
  assignment = ASSIGN_SQUAD;
  assignmentTarget = squadIndex;
  timer = kept;
}

void CWorldObjectPlayer::ClearAssignment() {
  if (assignment == ASSIGN_SQUAD) ChangeLoneCount(+1);
  assignment = ASSIGN_NONE;
  assignmentTarget = -1;
  timer = 0;
}

void CWorldObjectPlayer::UpdateMinute(uint32_t now, CWorldTroopManager& troops) {
  const CWorldObjectPlayerSquad* squad =
      assignment == ASSIGN_SQUAD ? troops.GetPlayerSquad(assignmentTarget) : nullptr;
  character.UpdateOnMap(squad && squad->state == SQUAD_TRAVELLING);
  const uint32_t days = (now > hireTime ? now - hireTime : hireTime - now) / kMercenaryDay;
  if (days >= contractDays) expired = true;
  switch (assignment) {
    case ASSIGN_SQUAD:
      if (GetMarchReserve(character) <= 0) timer = now + kRestSeconds;
      break;
    case ASSIGN_PATIENT:
      if (!(character.flags & CHARFLAG_INJURED)) ClearAssignment();
      break;
    case ASSIGN_UNAVAILABLE:
      Arrive(now, troops);
      break;
    default:
      break;
  }
}

// A hired mercenary reaches the first base of the player at the first noon at least 12 hours after hiring.
void CWorldObjectPlayer::Arrive(uint32_t now, CWorldTroopManager& troops) {
  hireTime = now;
  if (now % kMercenaryNoon != 0 || now % kMercenaryDay == 0) return;
  if ((now > timer ? now - timer : timer - now) < kMercenaryNoon) return;
  if (!locations) return;
  const auto& all = locations->GetAll();
  auto base = std::find_if(all.begin(), all.end(),
                           [](const auto& l) { return l->definition.playerBase && l->side == 0; });
  if (base == all.end()) return;
  SetPosition((*base)->position.x, (*base)->position.y);
  if (eventLog) eventLog->Post((*base)->id, kArrivalEventKind);
  CWorldObjectPlayerSquad* nearest = nullptr;
  float best = kMercenaryJoinDistance;
  for (const auto& squad : troops.GetPlayerSquads()) {
    if (!squad->IsActive() || squad->members.size() >= CWorldObjectPlayerSquad::kMaxMembers) continue;
    const float d = squad->DistanceTo(position.x, position.y);
    if (d < best) {
      best = d;
      nearest = squad.get();
    }
  }
  (nearest ? *nearest : troops.GetFreePlayerSquad()).AddMember(*this);
  troops.NotifyNewcomer(*this);
}

bool CWorldObjectPlayer::Save(CBaseStreamOut& out) {
  CWorldObject::Save(out);
  out << hireTime << contractDays << static_cast<uint32_t>(assignment) << static_cast<uint32_t>(assignmentTarget)
      << timer;
  return true;
}

bool CWorldObjectPlayer::Load(CBaseStreamIn& in, uint16_t version) {
  if (!CWorldObject::Load(in, version) || in.Remaining() < kMercenaryBodyBytes) {
    in.MarkFailed();
    return false;
  }
  uint32_t storedAssignment = 0, storedTarget = 0;
  in >> hireTime >> contractDays >> storedAssignment >> storedTarget >> timer;
  assignment = static_cast<int32_t>(storedAssignment);
  assignmentTarget = static_cast<int32_t>(storedTarget);
  expired = false;
  return !in.HasFailed();
}

}  // namespace Logic::BK
