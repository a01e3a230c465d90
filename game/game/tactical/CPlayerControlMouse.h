// The player's mouse and keyboard during a tactical level: selection, orders, the cursor, move markers
// and the throw and facing previews.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatRect.h"
#include "code_shared/base/CMatVector3.h"

class CCamBase;

namespace Game {
class CWorldViewItem;
}
namespace Logic::BK {
class CPlayer;
class CPlayerControl;
class CPlayerSquadManager;
class CSystem;
}  // namespace Logic::BK
namespace Visual {
class CTemplateManager;
}
namespace Visual::BK {
class CSystem;
}

namespace Game::BK {

class CAudio;
class CCameraController;
class CCursor;
class CPlayer;

class CPlayerControlMouse {
 public:
  // None is owned.
  CPlayerControlMouse(Logic::BK::CPlayerSquadManager* squads, CCameraController* camera, CAudio* audio,
                      CCursor* cursor);
  ~CPlayerControlMouse();
  CPlayerControlMouse(const CPlayerControlMouse&) = delete;
  CPlayerControlMouse& operator=(const CPlayerControlMouse&) = delete;

  // The move markers of the six squad slots, over the configuration's templates.
  void CreateMarkers(Visual::CTemplateManager* templates);
  // At a level start: the selection and the remembered target are forgotten.
  void Reset();
  // One frame of input; answers whether the input was consumed.
  bool Update(const std::map<int32_t, std::unique_ptr<CPlayer>>& visuals, float seconds, const CCamBase* camera,
              Logic::BK::CSystem* rules, bool mouseEnabled, bool keysEnabled);
  void UpdateMarkers(float scaledSeconds, float frameSeconds);
  // The level groups that hide the given soldiers become see-through.
  void UpdateSeeThroughGroups(Visual::BK::CSystem* visual, const std::vector<Logic::BK::CPlayer*>& keepVisible);
  // The previews and the active markers, for the world view.
  void CollectPreviews(std::vector<Game::CWorldViewItem*>& items);
  void CollectMarkers(std::vector<Game::CWorldViewItem*>& items);

  // 1 in planning mode (the player's pause), else 0.
  void SetPlanningState(int32_t state) { m_planningState = state; }
  int32_t GetPlanningState() const { return m_planningState; }
  void SetPreviewColor(const CMatVector3& color) { m_previewColor = color; }
  const CMatVector3& GetPreviewColor() const { return m_previewColor; }
  // The rubber band in client pixels while the player drags one.
  bool IsBandActive() const { return m_bandActive; }
  const CMatRect& GetBandRect() const { return m_band; }
  Logic::BK::CPlayerControl* GetCurrentSoldier() const { return m_current; }
  // The character id of the current soldier, -1 when none.
  int32_t GetCurrentCharacterId() const;

 protected:
  Logic::BK::CPlayerSquadManager* m_squads;
  CCameraController* m_camera;
  CAudio* m_audio;
  CCursor* m_cursor;
  Logic::BK::CPlayerControl* m_current = nullptr;
  int32_t m_planningState = 0;
  CMatVector3 m_previewColor{1.0f, 0.0f, 1.0f};
  CMatRect m_band{0.0f, 0.0f, 1.0f, 1.0f};
  bool m_bandActive = false;
};

}  // namespace Game::BK
