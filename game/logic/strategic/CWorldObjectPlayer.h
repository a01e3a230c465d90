// A hired mercenary on the world map: its character, contract and what it is assigned to.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

class CWorldCharacter;
class CWorldCharacterExperience;
class CWorldLocations;
class CWorldTroopManager;

enum EMercenaryAssignment : int32_t {
  ASSIGN_NONE = 0,
  ASSIGN_SQUAD = 1,  // member of the player squad named by the assignment target
  ASSIGN_DOCTOR = 3,
  ASSIGN_PATIENT = 4,
  ASSIGN_TRAINING = 6,
  ASSIGN_UNAVAILABLE = 7,
};

// Per attribute (Agility .. Perception) and skill (Medical .. Mechanics): a trainer knows more of it.
using TrainingFlags = std::array<bool, 10>;
TrainingFlags CompareWithTrainers(const CWorldCharacter& trainee,
                                  const std::vector<const CWorldCharacter*>& trainers);
// One minute of training: pending points pass into the attributes and skills as their progress grows.
void AdvanceTraining(CWorldCharacterExperience& experience, CWorldCharacter& character,
                     const TrainingFlags& flags);

// Agility less the fatigue (rounded, halves up), not below 0: what a character has left to march on.
int32_t GetMarchReserve(const CWorldCharacter& character);

class CWorldObjectPlayer : public CWorldObject {
 public:
  static constexpr uint32_t kRestSeconds = 7200;
  static constexpr int32_t kArrivalEventKind = 10;

  CWorldObjectPlayer(CWorldCharacter& character, int32_t number, uint32_t hireTime);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  // Outside a squad the mercenary is counted by the location it stands at.
  void SetPosition(float x, float y) override;
  void AssignToSquad(int32_t squadIndex);
  // The mercenary stands on its own: no squad, no task.
  void ClearAssignment();
  // Stands at the point and joins the squad there (the nearest within reach with room), else a squad of
  // its own.
  void JoinSquadAt(float x, float y, CWorldTroopManager& troops);
  void UpdateMinute(uint32_t now, CWorldTroopManager& troops);
  // The doctor's hour of work for the patients at its location.
  void TreatPatients(CWorldTroopManager& troops);
  // Counts the mercenary in or out of the alone standing ones of the location at its position.
  void ChangeLoneCount(int32_t delta) const;

  CWorldCharacter& character;
  CWorldLocations* locations = nullptr;
  uint32_t hireTime;
  uint32_t contractDays = 0;
  bool expired = false;
  int32_t assignment = ASSIGN_UNAVAILABLE;
  int32_t assignmentTarget = -1;
  uint32_t timer;

 private:
  void Arrive(uint32_t now, CWorldTroopManager& troops);
  void WorkAsDoctor(CWorldTroopManager& troops);
};

}  // namespace Logic::BK
