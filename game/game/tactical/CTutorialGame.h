// What the tutorial reads of the tactical game around it: the camera's counters, the player pause, the
// mouse control's squad selection, current soldier and target context, the local army and the sound
// events. CTutorialGameState keeps them as plain values for a game that has no camera or mouse control.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Logic::BK {
class CArmy;
class CPlayer;
}  // namespace Logic::BK

namespace Game::BK {

class CAudioEvents;

// Kept by the tactical camera: seconds the view was moved, rotated and zoomed, the camera resets, and
// the soldier it last centred on (his id, -1 once the player moves the view).
struct CTutorialCameraCounters {
  float panning = 0.0f;
  float rotating = 0.0f;
  float zooming = 0.0f;
  int resets = 0;
  int32_t centred = -1;
};

class CTutorialGame {
 public:
  virtual ~CTutorialGame() = default;
  virtual CTutorialCameraCounters& GetCameraCounters() = 0;
  // Planning mode.
  virtual bool IsPlayerPaused() const = 0;
  // The soldiers selected in the mouse control's current squad; false without a current squad.
  virtual bool GetSelection(std::vector<Logic::BK::CPlayer*>& out) const = 0;
  // Empties the current squad's selection and forgets the current soldier.
  virtual void ClearSelection() = 0;
  // The mouse control's current soldier, or null.
  virtual Logic::BK::CPlayer* GetCurrentSoldier() const = 0;
  // True when the mouse control's target context exists, is valid and offers the action.
  virtual bool TargetContextOffers(int action) const = 0;
  // The controls of the player's soldiers; null without one.
  virtual Logic::BK::CArmy* GetArmy() const = 0;
  virtual CAudioEvents* GetSoundEvents() const = 0;
};

class CTutorialGameState : public CTutorialGame {
 public:
  CTutorialCameraCounters& GetCameraCounters() override { return camera; }
  bool IsPlayerPaused() const override { return playerPaused; }
  bool GetSelection(std::vector<Logic::BK::CPlayer*>& out) const override {
    out = selection;
    return hasSquad;
  }
  void ClearSelection() override {
    selection.clear();
    currentSoldier = nullptr;
  }
  Logic::BK::CPlayer* GetCurrentSoldier() const override { return currentSoldier; }
  bool TargetContextOffers(int action) const override { return offeredActions.count(action) != 0; }
  Logic::BK::CArmy* GetArmy() const override { return army; }
  CAudioEvents* GetSoundEvents() const override { return events; }

  CTutorialCameraCounters camera;
  bool playerPaused = false;
  bool hasSquad = false;
  std::vector<Logic::BK::CPlayer*> selection;
  Logic::BK::CPlayer* currentSoldier = nullptr;
  std::set<int> offeredActions;
  Logic::BK::CArmy* army = nullptr;
  CAudioEvents* events = nullptr;
};

}  // namespace Game::BK
