/*
 * Tests what the player did with the camera through counters held by the game object, not by the
 * condition. Begin clears the one counter its test reads, and Evaluate later compares that counter
 * with a threshold. Begin therefore has to run first, or camera use from before the step would
 * count.
 */
#include "game/game/tactical/CTutorialConditionCamera.h"

#include "game/game/tactical/CTutorialGame.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

void CTutorialConditionCamera::Begin(CTutorialContext& context) {
  CTutorialCameraCounters& camera = context.game.GetCameraCounters();
  switch (test) {
    case 0:
      camera.panning = 0.0f;
      break;
    case 1:
      camera.rotating = 0.0f;
      break;
    case 2:
      camera.zooming = 0.0f;
      break;
    case 3:
      camera.resets = 0;
      break;
    case 4:
      // Minus one stands for no soldier centred yet, since Evaluate reads any negative value as
      // not yet.
      camera.centred = -1;
      break;
    default:
      break;
  }
}

int32_t CTutorialConditionCamera::Evaluate(CTutorialContext& context) {
  const CTutorialCameraCounters& camera = context.game.GetCameraCounters();
  switch (test) {
    case 0:
      // The comparison is strict: exactly 2.5 is still not yet.
      return camera.panning > 2.5f ? TUTORIAL_MET : TUTORIAL_NOT_YET;
    case 1:
      return camera.rotating > 2.5f ? TUTORIAL_MET : TUTORIAL_NOT_YET;
    case 2:
      return camera.zooming > 1.2f ? TUTORIAL_MET : TUTORIAL_NOT_YET;
    case 3:
      return camera.resets > 0 ? TUTORIAL_MET : TUTORIAL_NOT_YET;
    case 4: {
      if (camera.centred < 0) return TUTORIAL_NOT_YET;
      // The script names the soldier as the rules' character does.
      const auto& players = context.combat.GetPlayers();
      const auto it = players.find(camera.centred);
      // Centring on another soldier, or on an id no longer among the players, gives failed and not
      // merely not yet; in wait mode Check passes that failure on.
      const bool named = it != players.end() && it->second && it->second->GetCharacter().name == name;
      return named ? TUTORIAL_MET : TUTORIAL_FAILED;
    }
    default:
      return TUTORIAL_NOT_YET;
  }
}

}  // namespace Game::BK
