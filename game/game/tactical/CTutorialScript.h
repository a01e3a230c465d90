// The tutorial of the tutorial level: 58 fixed steps built in code, the changes made to the level when it
// starts, the doors its steps open and close, and the state machine that advances, falls back and
// finishes. The interface's tutorial controller reads its progress and sets its delay.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game/tactical/CTutorialIndex.h"
#include "game/game/tactical/CTutorialStep.h"

namespace Game::BK {

class CTutorialGame;

class CTutorialScript {
 public:
  static constexpr int kStepCount = 58;

  // combat: the rules' running level; level: its objects (areas, vehicle markers), may be null.
  CTutorialScript(Logic::BK::CCombat& combat, const Logic::CLevel* level);
  ~CTutorialScript();
  CTutorialScript(const CTutorialScript&) = delete;
  CTutorialScript& operator=(const CTutorialScript&) = delete;

  // Every presentation step. The start actions run at the first call; while the delay is above 0 nothing
  // is evaluated.
  void Update(float seconds, CTutorialGame& game);
  // Opens (kind 0) or closes (1) the door of the record's link id, with the door's sound; a door the level
  // lacks is left alone.
  void RunAction(const CTutorialAction& action, CTutorialContext& context);
  // The points the current step's markers show.
  void CollectMarkers(CTutorialGame& game, std::vector<Navigation::CNavPoint>& out);
  void SetDelay(float seconds) { m_delay = seconds; }
  // Makes the step current; it begins at the next evaluation. An index outside the steps is ignored.
  void SetCurrentStep(int index) {
    if (index < 0 || index >= kStepCount) return;
    m_currentStep = index;
    m_stepBegun = false;
  }

  int GetCurrentStep() const { return m_currentStep; }
  int GetFailedStep() const { return m_failedStep; }
  int32_t GetState() const { return m_state; }
  float GetDelay() const { return m_delay; }
  bool IsFinished() const { return m_finished; }
  bool IsStartPending() const { return m_startPending; }
  const CTutorialStep& GetStep(int index) const { return *m_steps[size_t(index)]; }
  CTutorialStep& GetStep(int index) { return *m_steps[size_t(index)]; }
  const CTutorialIndex& GetIndex() const { return m_index; }
  const Logic::CObject* FindArea(const std::string& name) const;
  Logic::BK::CCombat& GetCombat() const { return m_combat; }

 private:
  void HalveContainerItems();
  void BuildSteps();
  void RunStartActions(CTutorialContext& context);

  Logic::BK::CCombat& m_combat;
  bool m_startPending = true;
  bool m_stepBegun = false;
  int m_currentStep = 0;
  int m_failedStep = 0;
  int32_t m_state = TUTORIAL_NOT_YET;
  float m_delay = 1.0f;
  bool m_finished = false;
  std::array<CTutorialStep*, kStepCount> m_steps{};
  CTutorialIndex m_index;
  std::map<std::string, const Logic::CObject*> m_areas;
};

}  // namespace Game::BK
