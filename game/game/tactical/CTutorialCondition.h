// One thing the player has to do in a tutorial step, tested every update of its step: the base with its
// time and mode, and the bases of the conditions on the player's mercenaries and on combat items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Logic {
class CObject;
}

namespace Logic::BK {
class CCombat;
class CCombatItem;
class CPlayer;
class CVehicle;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Game::BK {

class CTutorialGame;
class CTutorialScript;

// Results of a condition, of its check and of a step.
enum ETutorialResult : int32_t { TUTORIAL_FAILED = 0, TUTORIAL_NOT_YET = 1, TUTORIAL_MET = 2 };
enum ETutorialMode : int32_t { TUTORIAL_HOLD = 0, TUTORIAL_WAIT = 1 };

// What a step and its conditions are evaluated in.
struct CTutorialContext {
  CTutorialGame& game;
  CTutorialScript& script;
  Logic::BK::CCombat& combat;
};

class CTutorialCondition : public CBaseSmallObject {
 public:
  // An evaluation that lacks an object of the level it names: the condition stays not met in every mode.
  static constexpr int32_t kMissing = -1;

  explicit CTutorialCondition(int32_t mode) : mode(mode) {}
  ~CTutorialCondition() override = default;

  virtual void Begin(CTutorialContext& context);
  // Adds the world points a marker shows while the step is current.
  virtual void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out);
  // Hold: met or failed; wait: the evaluation; any other mode: not yet.
  virtual int32_t Check(CTutorialContext& context);
  virtual int32_t Evaluate(CTutorialContext& context) = 0;
  // The class name without its prefix, for listings of the script.
  virtual const char* GetKindName() const = 0;

  float time = 0.0f;  // seconds; grows with every update of the step, never reset
  int32_t mode;
};

// The mercenary kinds: one named soldier (merc mode 0), any of the player's (1) or all of them (2).
class CTutorialConditionMerc : public CTutorialCondition {
 public:
  CTutorialConditionMerc(int32_t mode, int32_t mercMode, const std::string& name)
      : CTutorialCondition(mode), mercMode(mercMode), name(name) {}
  int32_t Evaluate(CTutorialContext& context) override;
  virtual bool TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) = 0;
  // False when an object of the level the test reads is missing.
  virtual bool HasObjects() const { return true; }

  int32_t mercMode;
  std::string name;
};

class CTutorialConditionCombatItem : public CTutorialCondition {
 public:
  using CTutorialCondition::CTutorialCondition;
};

// The point a marker of the area shows: its position moved by its size on x and z.
CMatVector3 GetAreaPoint(const Logic::CObject& area);
// The position of a combat item: its body's when it has one, else its own.
CMatVector3 GetCombatItemPosition(const Logic::BK::CCombatItem& item);
// Distance over x and z only.
float HorizontalDistance(const CMatVector3& a, const CMatVector3& b);
// True while the hit points are below what healing can restore: the maximum less the rounded injury.
bool IsBelowHealableMaximum(const Logic::BK::CWorldCharacter& character);
Navigation::CNavPoint MakeMarkerPoint(const CMatVector3& position);

}  // namespace Game::BK
