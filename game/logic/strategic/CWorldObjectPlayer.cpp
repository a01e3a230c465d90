/*
 * Drives a hired mercenary on the world map, one game minute per UpdateMinute call. The assignment
 * picks the work of that minute: waiting to arrive, marching in a squad, treating patients, being
 * treated or training. The timer changes its meaning with the assignment: hire time while
 * unavailable, end of rest in a squad, seconds worked for a doctor, seconds of care for a patient.
 * A location's loneMercenaries counts those standing there outside a squad, and SetPosition,
 * AssignToSquad and ClearAssignment keep that count in step.
 */
#include "game/logic/strategic/CWorldObjectPlayer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterExperience.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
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
constexpr int32_t kMercenaryDaysOfService = 36;
constexpr int32_t kMercenaryMedical = 5;
constexpr int32_t kMedicalKitKind = 0, kMedicalKitSubType = 3;
constexpr uint32_t kDoctorHour = 3600;
constexpr uint32_t kPatientCareMinutes = 720;

// A medical kit: an item of item kind 0 and sub type 3.
bool IsMedicalKit(const CItemDescription* item) {
  // The kind is tested before GetItem is read, and a null item is simply no kit.
  return item && item->GetKind() == ITEM_KIND_ITEM && item->GetItem().itemKind == kMedicalKitKind &&
         item->GetItem().subType == kMedicalKitSubType;
}

// The training progress lives in the experience record's two spare arrays, as the bits of a float, so that
// it survives a savegame unchanged.
float TrainingProgress(const int32_t& stored) { return std::bit_cast<float>(stored); }
void SetTrainingProgress(int32_t& stored, float value) { stored = std::bit_cast<int32_t>(value); }

}  // namespace

int32_t GetMarchReserve(const CWorldCharacter& character) {
  // With an agility of 60 and a fatigue of 20.5, floor(21.0) gives 21 and the reserve is 39.
  return std::max(0, character.values[0] - static_cast<int32_t>(std::floor(character.fatigue + 0.5f)));
}

// A new mercenary starts as ASSIGN_UNAVAILABLE with the timer at the hire time, from which Arrive
// measures the wait.
CWorldObjectPlayer::CWorldObjectPlayer(CWorldCharacter& character, int32_t number, uint32_t hireTime)
    : CWorldObject(WOBJ_MERCENARY, number, nullptr),
      character(character),
      hireTime(hireTime),
      timer(hireTime) {
  side = character.GetSide();
}

void CWorldObjectPlayer::ChangeLoneCount(int32_t delta) const {
  if (!locations) return;
  if (CWorldObjectLocation* location = locations->FindLocationAt(position.x, position.y))
    location->loneMercenaries += delta;
}

void CWorldObjectPlayer::SetPosition(float x, float y) {
  // The count is taken off at the old position and added at the new one, so the position must
  // change between the two calls. Squad members are in no lone count.
  if (assignment != ASSIGN_SQUAD) ChangeLoneCount(-1);
  position = {x, y};
  if (assignment != ASSIGN_SQUAD) ChangeLoneCount(+1);
}

void CWorldObjectPlayer::AssignToSquad(int32_t squadIndex) {
  uint32_t kept = 0;
  // In a squad the timer is the time its rest ends, so a change from one squad to another keeps
  // it; coming from another task it starts at 0. The extra +1 cancels the -1 below, since a squad
  // member was not counted as alone.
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
  // Only a squad member has to be added here; with another assignment the mercenary is already in
  // the lone count.
  if (assignment == ASSIGN_SQUAD) ChangeLoneCount(+1);
  assignment = ASSIGN_NONE;
  assignmentTarget = -1;
  timer = 0;
}

void CWorldObjectPlayer::UpdateMinute(uint32_t now, CWorldTroopManager& troops) {
  const CWorldObjectPlayerSquad* squad =
      assignment == ASSIGN_SQUAD ? troops.GetPlayerSquad(assignmentTarget) : nullptr;
  character.UpdateOnMap(squad && squad->state == SQUAD_TRAVELLING);
  // The difference is taken from the larger value, as the unsigned subtraction would wrap
  // otherwise. Whole days count: 86399 seconds are still 0 days.
  const uint32_t days = (now > hireTime ? now - hireTime : hireTime - now) / kMercenaryDay;
  // Setting the counter reports only an increase to the platform.
  character.statistics.Set(kMercenaryDaysOfService, static_cast<int32_t>(days));
  if (days >= contractDays) expired = true;
  switch (assignment) {
    case ASSIGN_SQUAD:
      // Each minute without reserve moves the end of rest to 7200 seconds from now, so the rest
      // lasts two hours beyond the last exhausted minute.
      if (GetMarchReserve(character) <= 0) timer = now + kRestSeconds;
      break;
    case ASSIGN_DOCTOR:
      WorkAsDoctor(troops);
      break;
    case ASSIGN_TRAINING:
      // With an empty trainer list no flag is set, so the lower training rates apply.
      AdvanceTraining(character.experience, character, CompareWithTrainers(character, {}));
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
  // Moved forward on each waiting minute, so the contract days count from the arrival and not from
  // the hiring. The timer keeps the real hire time for the check below.
  hireTime = now;
  // Midnight is a multiple of 43200 too and is sorted out by the second test: 43200 and 129600
  // pass, 86400 does not. The time has to hit noon to the second.
  if (now % kMercenaryNoon != 0 || now % kMercenaryDay == 0) return;
  // Hired at 36000, the mercenary has waited 7200 seconds at the noon of 43200 and stays away; at
  // 129600 it is 93600 seconds and it arrives.
  if ((now > timer ? now - timer : timer - now) < kMercenaryNoon) return;
  if (!locations) return;
  const auto& all = locations->GetAll();
  auto base = std::find_if(all.begin(), all.end(),
                           [](const auto& l) { return l->definition.playerBase && l->side == 0; });
  // Without a base the assignment stays as it is, so the next noon tries again.
  if (base == all.end()) return;
  if (eventLog) eventLog->Post((*base)->id, kArrivalEventKind);
  JoinSquadAt((*base)->position.x, (*base)->position.y, troops);
}

void CWorldObjectPlayer::JoinSquadAt(float x, float y, CWorldTroopManager& troops) {
  // The position is set before the search, because the distances are measured from it and an empty
  // squad takes its place from its first member.
  SetPosition(x, y);
  CWorldObjectPlayerSquad* nearest = nullptr;
  float best = kMercenaryJoinDistance;
  for (const auto& squad : troops.GetPlayerSquads()) {
    if (!squad->IsActive() || squad->members.size() >= CWorldObjectPlayerSquad::kMaxMembers) continue;
    const float d = squad->DistanceTo(position.x, position.y);
    // Starting at 10 with a strict comparison, a squad exactly 10 away is not joined, and of two
    // equally near squads the earlier one is kept.
    if (d < best) {
      best = d;
      nearest = squad.get();
    }
  }
  (nearest ? *nearest : troops.GetFreePlayerSquad()).AddMember(*this);
  troops.NotifyNewcomer(*this);
}

void CWorldObjectPlayer::WorkAsDoctor(CWorldTroopManager& troops) {
  const CItemDescription* kit = character.inventory.GetItemInSlot(SLOT_ITEM, 0);
  // Checked every minute, so the work ends as soon as the kit leaves the item slot or the medical
  // skill falls below the kit's requirement.
  if (!IsMedicalKit(kit) || character.values[kMercenaryMedical] < kit->GetItem().requirement) {
    ClearAssignment();
    return;
  }
  // The timer gathers 60 seconds per call, so the 60th call reaches 3600 and brings one round of
  // treatment.
  timer += 60;
  if (timer / kDoctorHour < 1) return;
  TreatPatients(troops);
  timer = 0;
}

void CWorldObjectPlayer::TreatPatients(CWorldTroopManager& troops) {
  if (!locations) return;
  const CWorldObjectLocation* here = locations->FindLocationAt(position.x, position.y);
  if (!here) return;
  for (const auto& patient : troops.GetMercenaries()) {
    if (patient->assignment != ASSIGN_PATIENT ||
        locations->FindLocationAt(patient->position.x, patient->position.y) != here)
      continue;
    // The doctor credits a full hour at once, so several doctors at one location add up on the
    // same patient.
    patient->timer += kDoctorHour;
    // The limit itself is not enough: 12 credited hours give 720 minutes and wait on, the 13th
    // gives 780 and leads to the roll.
    if (patient->timer / 60 <= kPatientCareMinutes) continue;
    if (!character.inventory.GetEquippedItem()) {
      ClearAssignment();
      return;
    }
    // Reset before the roll, so a failed roll costs the patient the whole wait again.
    patient->timer = 0;
    if (character.RollCheck(0, nullptr) <= 0) continue;
    patient->character.CureInjuries();
    character.inventory.UseItemCharge();
    // While the slot still holds an item nothing is changed; once it is empty, the first medical
    // kit by backpack place moves up for the next patient.
    if (character.inventory.GetItemInSlot(SLOT_ITEM, 0)) continue;
    for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place) {
      if (IsMedicalKit(character.inventory.GetItemInSlot(SLOT_BACKPACK, place))) {
        character.inventory.EquipFromBackpack(SLOT_ITEM, place);
        break;
      }
    }
  }
}

TrainingFlags CompareWithTrainers(const CWorldCharacter& trainee,
                                  const std::vector<const CWorldCharacter*>& trainers) {
  TrainingFlags flags{};
  for (const CWorldCharacter* trainer : trainers) {
    for (int32_t i = 0; i < 5; ++i) {
      // Attributes are compared after their penalties and not below 0, skills by their plain
      // values. A trainee with 50 less 10 counts as 40, so one trainer with 45 is enough to set
      // the flag; equal values do not set it.
      const int32_t own = std::max(0, trainee.values[i] - trainee.penalties[i]);
      const int32_t theirs = std::max(0, trainer->values[i] - trainer->penalties[i]);
      if (own < theirs) flags[static_cast<size_t>(i)] = true;
      if (trainee.values[5 + i] < trainer->values[5 + i]) flags[static_cast<size_t>(5 + i)] = true;
    }
  }
  return flags;
}

void AdvanceTraining(CWorldCharacterExperience& experience, CWorldCharacter& character,
                     const TrainingFlags& flags) {
  constexpr float kTrainingMinutes = 720.0f;
  for (int32_t i = 0; i < 10; ++i) {
    int32_t& stored = i < 5 ? experience.reservedAttributes[i] : experience.reservedSkills[i - 5];
    int32_t& pending = experience.pending[i];
    // Progress is dropped once no points are pending, so a later award starts from zero.
    if (pending <= 0) {
      SetTrainingProgress(stored, 0.0f);
      continue;
    }
    const bool flagged = flags[static_cast<size_t>(i)];
    // A flag doubles the rate: an attribute point takes about 720 minutes instead of 1440, a skill
    // point about 360 instead of 720.
    const float rate = i < 5 ? (flagged ? 1.0f / kTrainingMinutes : 1.0f / (2.0f * kTrainingMinutes))
                             : (flagged ? 2.0f / kTrainingMinutes : 1.0f / kTrainingMinutes);
    float progress = TrainingProgress(stored);
    // A damaged record may hold any bits: only a sane fraction carries on.
    if (!(progress >= 0.0f && progress <= 2.0f)) progress = 0.0f;
    progress += rate;
    if (progress > 1.0f) {
      // The gain never exceeds the pending points, and the fraction stays: a progress of 1.25
      // gives one point and leaves 0.25.
      const int32_t gain = std::min(static_cast<int32_t>(progress), pending);
      character.values[i] += gain;
      pending -= gain;
      progress -= float(gain);
    }
    SetTrainingProgress(stored, progress);
  }
}

bool CWorldObjectPlayer::Save(CBaseStreamOut& out) {
  CWorldObject::Save(out);
  // Five values of 4 bytes make up the 20 that Load asks for; the order must match there.
  out << hireTime << contractDays << static_cast<uint32_t>(assignment)
      << static_cast<uint32_t>(assignmentTarget) << timer;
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
  // Not stored, as the next UpdateMinute works it out again from the contract days.
  expired = false;
  return !in.HasFailed();
}

}  // namespace Logic::BK
