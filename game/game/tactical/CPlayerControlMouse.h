// The player's mouse and keyboard during a tactical level: selection, orders, the cursor, move markers
// and the throw and facing previews. Orders reach the soldiers only through their controls' queues: in
// planning mode they append (at most eight), otherwise they replace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatRect.h"
#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CPlayerControl.h"
#include "game/game/tactical/CPlayerTargetContext.h"

class CCamBase;
class CCntrlMain;

namespace Game {
class CWorldViewItem;
}
namespace Logic::BK {
class CCombat;
class CPlayer;
class CPlayerCommand;
class CPlayerControl;
class CPlayerPose;
class CPlayerSquadManager;
struct CPlayerSquad;
class CSystem;
}  // namespace Logic::BK
namespace Visual {
class CGroup;
class CGroups;
class CTemplateManager;
}  // namespace Visual
namespace Visual::BK {
class CSystem;
}

namespace Game::BK {

class CAudio;
class CAudioVoice;
class CCameraController;
class CCursor;
class CPlayer;
class CPlayerArrowPreview;
class CPlayerCurvePreview;
class CWorldMarkerSet;

// Where the cursor looks: the camera's perspective (the display's angle convention) over a client area.
struct CCursorProjection {
  float width = 1024.0f;
  float height = 768.0f;
  float angle = 0.9424778f;  // 54 degrees
  // The unit world direction through a client pixel from the camera's eye.
  CMatVector3 RayThrough(const CCamBase& camera, float x, float y) const;
  // The client pixel a world point appears at; false behind the eye.
  bool ScreenPoint(const CCamBase& camera, const CMatVector3& point, float& x, float& y) const;
};

class CPlayerControlMouse : public Game::BK::CPlayerControl {
 public:
  enum ECursorKind : int {
    kCursorMove = 1,
    kCursorUnreachable = 2,
    kCursorAttack = 3,
    kCursorThrow = 7,
    kCursorSelected = 8,
    kCursorOwnSoldier = 9,
    kCursorBand = 10,
    kCursorHeal = 11,
    kCursorDisarm = 12,
    kCursorExplosives = 13,
    kCursorMine = 14,
    kCursorCommunicate = 15,
    kCursorDoor = 16,
    kCursorUnlock = 17,
    kCursorDoorRefused = 18,
    kCursorLadder = 19,
    kCursorRotate = 21,
    kCursorContainer = 23,
    kCursorTrade = 24,
    kCursorRepair = 25,
    kCursorActivator = 26,
  };
  // Keys read, as counter indices of the input device.
  static constexpr int kKeyEscape = 48;
  static constexpr int kKeyRightShift = 76;
  static constexpr int kKeyLeftShift = 77;
  static constexpr float kRememberSeconds = 0.5f;
  static constexpr float kBandDelay = 0.1f;
  static constexpr float kBandPixels = 6.0f;
  static constexpr float kDragSeconds = 0.2f;
  static constexpr float kMarkerLift = 1.0f;
  // The throw arc: the launch's steepest angle, the colours of a clear and a blocked throw.
  static constexpr float kThrowMaxAngle = 0.7853982f;
  static constexpr float kThrowClearAlpha = 0.75f;
  static constexpr float kThrowBlockedAlpha = 0.3137255f;
  // The facing arrow of a dragged move.
  static constexpr int kArrowSegments = 60;
  static constexpr float kArrowAlpha = 0.8f;
  static constexpr float kArrowWidth = 8.0f;
  static constexpr float kArrowLift = 2.0f;
  using ControlFinder = std::function<Logic::BK::CPlayerControl*(int32_t characterId)>;

  // None is owned.
  CPlayerControlMouse(Logic::BK::CPlayerSquadManager* squads, CCameraController* camera, CAudio* audio,
                      CCursor* cursor);
  ~CPlayerControlMouse() override;
  CPlayerControlMouse(const CPlayerControlMouse&) = delete;
  CPlayerControlMouse& operator=(const CPlayerControlMouse&) = delete;

  // The move markers of the six squad slots, over the configuration's templates.
  void CreateMarkers(Visual::CTemplateManager* templates);
  // At a level start: the selection and the remembered target are forgotten.
  void Reset();
  // One frame of input; answers whether the input was consumed.
  bool Update(const std::map<int32_t, std::unique_ptr<CPlayer>>& visuals, float seconds,
              const CCamBase* camera, Logic::BK::CSystem* rules, bool mouseEnabled, bool keysEnabled);
  // The same over a level and its controls directly.
  bool UpdateLevel(const CShownSoldiers& shown, float seconds, const CCamBase* camera,
                   Logic::BK::CCombat* combat, const ControlFinder& controls, bool overWorld,
                   bool inputEnabled);
  void UpdateMarkers(float scaledSeconds, float frameSeconds);
  // The level groups that hide the given soldiers become see-through.
  void UpdateSeeThroughGroups(Visual::BK::CSystem* visual,
                              const std::vector<Logic::BK::CPlayer*>& keepVisible);
  // The same for soldiers standing at the points, over the level's groups (null: none). A soldier is
  // inside a building when the floor straight under him belongs to a "building..." group (the buildings'
  // collision group 8); what hides him is the building's roof, the group named "roof" and the rest of the
  // building's name ("building_customs" has "roof_customs"). Each roof once, in group order.
  void UpdateSeeThroughGroups(const Visual::CGroups* groups, const std::vector<CMatVector3>& feet);
  // Whether a soldier at the position stands inside a building whose roof is see-through now.
  bool IsInsideSeeThrough(const CMatVector3& position) const;
  // The previews and the active markers, for the world view.
  void CollectPreviews(std::vector<Game::CWorldViewItem*>& items);
  void CollectMarkers(std::vector<Game::CWorldViewItem*>& items);

  bool SelectPlayer(int32_t member, bool add, bool focus);
  // A window opened over the world: a band being drawn and a button held are dropped without acting, and
  // the buttons count for nothing until both are up again.
  void ReleasePointer();
  bool IsPointerReleased() const { return m_pointerReleased; }
  void SelectSquad();
  void UseModeOnMember(int32_t member);
  // The own soldier (side 0 or 1) nine rays around the cursor ray find first; -1 when none.
  static int32_t PickOwnSoldier(Logic::BK::CCombat& combat, const CMatVector3& origin,
                                const CMatVector3& direction);
  // The gesture code of a voice event and whether it plays while the voice still speaks.
  static int32_t GestureOf(int32_t event, bool& always);
  void PlayVoice(int32_t event);

  // Planning mode is the player's pause, which its owner keeps: the mouse asks it (none: never planning).
  void SetPauseSource(std::function<bool()> paused) { m_paused = std::move(paused); }
  // 1 in planning mode, else 0.
  int32_t GetPlanningState() const { return IsPlanning() ? 1 : 0; }
  bool IsPlanning() const { return m_paused && m_paused(); }
  void SetPreviewColor(const CMatVector3& color) { m_previewColor = color; }
  const CMatVector3& GetPreviewColor() const { return m_previewColor; }
  // The rubber band in client pixels while the player drags one.
  bool IsBandActive() const { return m_bandActive; }
  const CMatRect& GetBandRect() const { return m_band; }
  Logic::BK::CPlayerControl* GetCurrentSoldier() const { return m_current; }
  // The character id of the current soldier, -1 when none.
  int32_t GetCurrentCharacterId() const;
  Logic::BK::CPlayerSquad* GetCurrentSquad() const { return m_squad; }
  Logic::BK::CPlayerSquadManager* GetSquadManager() const { return m_squads; }
  int32_t GetSquadIndex() const { return m_squadIndex; }
  const CPlayerTargetContext* GetTargetContext() const { return m_context.get(); }
  int32_t GetActionMode() const { return m_actionMode; }
  void SetActionMode(int32_t mode) { m_actionMode = mode; }
  int32_t GetCursorKind() const { return m_cursorKind; }
  int32_t GetHoveredId() const { return m_hoveredId; }
  int32_t GetRememberedId() const { return m_rememberedId; }
  const std::vector<CMatVector3>& GetGroupDestinations() const { return m_groupDestinations; }
  void SetSeeThroughSwitch(bool on) { m_seeThroughSwitch = on; }
  bool IsSeeThroughSwitchOn() const { return m_seeThroughSwitch; }
  // The squad at that place of the squad manager becomes the current one (the squad switcher's buttons).
  void SetCurrentSquad(int32_t index);
  // Nobody is selected any more and no mode is chosen (the interface's deselect button).
  void ClearSelection();
  // The level groups shown see-through now.
  const std::vector<Visual::CGroup*>& GetSeeThroughGroups() const { return m_seeThrough; }
  CCursorProjection& GetProjection() { return m_projection; }
  // The input device read; null reads the process's one.
  void SetInput(CCntrlMain* input) { m_input = input; }
  CWorldMarkerSet* GetMarkerSet(int index) const { return m_markers[size_t(index)].get(); }
  CPlayerCurvePreview* GetCurvePreview() const { return m_curvePreview.get(); }
  CPlayerArrowPreview* GetArrowPreview() const { return m_arrowPreview.get(); }
  const std::vector<CMatVector3>& GetThrowTrajectory() const { return m_throwTrajectory; }

 protected:
  Logic::BK::CPlayerSquadManager* m_squads;
  CCameraController* m_camera;
  CAudio* m_audio;
  CCursor* m_cursor;
  Logic::BK::CPlayerControl* m_current = nullptr;
  CMatVector3 m_previewColor{1.0f, 0.0f, 1.0f};
  CMatRect m_band{0.0f, 0.0f, 1.0f, 1.0f};
  bool m_bandActive = false;

 private:
  struct CButtons {
    bool pressed = false;
    bool released = false;
    bool dragged = false;
  };

  void SetCursorKind(int kind);
  void FetchSquad();
  void UpdateCurrentVoice();
  void FocusOn(Logic::BK::CPlayerControl& control);
  void MakeSquadCurrent(Logic::BK::CPlayerSquad* squad);
  Logic::BK::CPlayerControl* ControlOf(int32_t id) const;
  bool HandleLeftButton(float dt, bool shift, const CMatVector2& cursor, const CCamBase& camera, bool& click);
  void ClickOwnSoldier(int32_t id, bool shift);
  void GiveOrders(bool shift, const CButtons& right, const std::vector<Logic::BK::CPlayerControl*>& acting);
  void Order(Logic::BK::CPlayerControl& control, const Logic::BK::CPlayerCommand& command);
  void PlaceConfirmed(const CMatVector3& destination);
  // The throw arc from the soldier's pose to the point, in the preview.
  void ShowThrow(const Logic::BK::CPlayerControl& control, const Logic::BK::CPlayerPose& pose,
                 const CMatVector3& point, float elevation);

  int32_t m_squadIndex = 0;
  Logic::BK::CPlayerSquad* m_squad = nullptr;
  int32_t m_rememberedId = -1;
  int32_t m_rememberedPart = 4;
  float m_rememberedTime = 0;
  CMatVector3 m_rememberedOrigin;
  CMatVector3 m_rememberedDirection;
  std::vector<CMatVector3> m_groupDestinations;
  CAudioVoice* m_voice = nullptr;
  float m_voiceBusy = 0;  // seconds the current voice still speaks
  int32_t m_actionMode = 0;
  std::function<bool()> m_paused;
  std::unique_ptr<CPlayerTargetContext> m_context;
  bool m_inputConsumed = false;
  bool m_pointerReleased = false;
  int32_t m_hoveredId = -1;
  float m_leftHold = 0;
  float m_rightHold = 0;
  CMatVector2 m_leftPress;
  CMatVector3 m_rightPress;
  std::vector<Visual::CGroup*> m_seeThrough;
  std::vector<Visual::CGroup*> m_seeThroughBuildings;  // the buildings of the see-through roofs
  std::array<std::unique_ptr<CWorldMarkerSet>, 6> m_markers;
  std::vector<CMatVector3> m_throwTrajectory;
  std::unique_ptr<CPlayerCurvePreview> m_curvePreview;
  std::unique_ptr<CPlayerArrowPreview> m_arrowPreview;
  bool m_seeThroughSwitch = true;
  int32_t m_cursorKind = 0;
  CCursorProjection m_projection;
  CCntrlMain* m_input = nullptr;
  // Valid for one update.
  Logic::BK::CCombat* m_combat = nullptr;
  const ControlFinder* m_controls = nullptr;
  const CShownSoldiers* m_shown = nullptr;
  float m_dt = 0;
};

}  // namespace Game::BK
