// The combat screen (module 1): the spine of the tactical interface. It lays out every tactical window,
// updates them each frame from the rules and the presentation, turns their buttons' commands into orders
// on the soldiers' controls, scrolls the camera at the screen's edges, pauses on the space key and writes
// the tactical event log. It listens to the mouse control to animate the selected soldier's portrait.
//
// Layout (W, H the screen's size, T its top), in creation order, which is also the order of drawing and of
// being offered the pointer:
//   top bar                  its own (0, 0, 262, 36)
//   action buttons           the whole screen, input passes where no button is drawn
//   command stack            the whole screen
//   target name              (0, 0, 0, 0), sized by itself
//   target information       (0, 0, 240, 80), moved every frame
//   quickbar i, i = 0..5     (0, 40 + 86 i, 262, 126 + 86 i)
//   command lines            (262, H - 240, W - 48, H)
//   minimap                  (0, H - 188, 262, H)
//   HUD window               the whole screen
//   combat markers           (262, 0, W - 48, H), bottom H - 240 while planning
//   panel buttons            (0, 0, 262, H - 188) and (W - 48, 0, W, H): they take the pointer there
//   event log                (W - 548, T, W - 48, T + 100)
// The windows later screens complete are made in these places; GetLayout answers the table.
#pragma once

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/client/interface/CModule.h"
#include "game/client/interface/combat/CMiniMap.h"
#include "game/client/interface/combat/PlayEventReplies.h"
#include "game/game/tactical/CPlayerControl.h"

class CUIStyle;
class CUIWindowImageButton;

namespace Game {
class CWorldViewItem;
}
namespace Game::BK {
class CAudio;
class CCameraController;
class CCharacterResources;
class CCombat;
class CPlayerControlMouse;
}  // namespace Game::BK
namespace Logic::BK {
class CCombat;
class CCommandLinks;
class CItemDescription;
class CPlayer;
class CPlayerControl;
class CSystem;
class CWorldCharacter;
struct CPlayerSquad;
}  // namespace Logic::BK

namespace Client::Interface {

class CCombatHUDWindow;
class CCombatMarkerWindow;
class CEventLog;
class CGlobal;
class CPlayerCommand;
class CPlayerCommandLines;
class CPlayerCommandStack;
class CPlayerQuickbar;
class CPlayerTargetInfo;
class CPlayerTargetName;
class CPortraitRenderer;
class CSoldierEvents;

// What the screen reads and drives of a running level. The program takes it from the game system every
// frame; a test hands in the objects of the level it built.
struct CCombatHUDSources {
  Game::BK::CPlayerControlMouse* mouse = nullptr;
  Logic::BK::CSystem* rules = nullptr;
  Logic::BK::CCombat* level = nullptr;
  Game::BK::CCombat* presentation = nullptr;
  Game::BK::CAudio* audio = nullptr;
  Game::BK::CCameraController* camera = nullptr;
  Game::BK::CCharacterResources* characters = nullptr;
  Logic::BK::CCommandLinks* links = nullptr;
  // The level has see-through roofs the player may switch.
  bool roofs = false;
};

struct SScreenMessage {
  int kind = 0;
  std::u16string text;
  int value = 0;
};

class CCombatHUD : public CModule, public Game::BK::CPlayerControlListener {
 public:
  static constexpr int kPortraits = 6;
  static constexpr uint32_t kPortraitSize = 168;
  static constexpr int16_t kColumn = 262, kStrip = 48;
  static constexpr int16_t kQuickbarTop = 40, kQuickbarStep = 86, kQuickbarHeight = 86;
  static constexpr int16_t kMinimapHeight = 188, kCommandLinesHeight = 240;
  static constexpr int32_t kPanelCommand = 2230;
  // The style's font, text colour and image.
  static constexpr const char* kStyleFont = "universe";
  static constexpr int32_t kStyleTextColour = 12, kStyleImage = 158;
  static constexpr uint8_t kPanelLayer = 9;
  // The window rectangles of a screen of that rectangle, in creation order.
  enum ELayout : int {
    kTopBar = 0,
    kActionButtons,
    kCommandStack,
    kTargetName,
    kTargetInfo,
    kQuickbar0,
    kCommandLines = kQuickbar0 + kPortraits,
    kMinimap,
    kHUDWindow,
    kCombatMarkers,
    kPanel1,
    kPanel2,
    kEventLogWindow,
    kLayoutCount,
  };
  static std::array<CUIRect, kLayoutCount> GetLayout(const CUIRect& screen, bool planning);

  CCombatHUD(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CCombatHUD() override;

  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void OnShow(bool shown) override;
  // The portraits of the squad's faces.
  void RenderOffscreen(float seconds) override;
  void OnOverlayClosed(int overlay) override;
  void OnGameEvent(int overlay);
  // The mouse control's gesture: the current soldier's portrait plays it.
  void OnGesture(int32_t gesture, float seconds) override;

  // In a test: the level's objects in place of the game system's (which the screen then ignores).
  void SetSources(const CCombatHUDSources& sources);
  const CCombatHUDSources& GetSources() const { return m_sources; }

  // At a level start: the portraits show the first six of the player's soldiers in the level.
  void SetPortraits();
  void SetPortraitLighting(uint32_t preset);
  void LoadLevelMap(const std::string& picture, const SLevelBounds& bounds);
  void SetLevelBounds(const SLevelBounds& bounds);
  // One line of the event log: main text 150 + type with the name and the value.
  void AddLogMessage(int32_t type, const std::u16string& name, int32_t value);
  void ToggleActionBar();
  bool OpenCharacterScreen(int32_t member);
  void RemoveOrders(int32_t member, bool all);
  CPlayerQuickbar* FindQuickbar(const Logic::BK::CPlayerControl& control) const;
  void ArmHandSlot(int slot, Logic::BK::CPlayerControl& control, bool toggle);

  int GetPortraitCount() const { return m_portraitCount; }
  CPortraitRenderer* GetPortrait(int n) const {
    return n >= 0 && n < kPortraits ? m_portraits[n].get() : nullptr;
  }
  int GetPortraitRenders() const { return m_portraitRenders; }
  uint32_t GetPortraitLighting() const { return m_lighting; }
  const std::string& GetMapPicture() const;
  const SLevelBounds& GetBounds() const { return m_bounds; }
  const std::vector<SScreenMessage>& GetMessages() const { return m_messages; }
  int GetProjections() const;
  const std::vector<int>& GetClosedOverlays() const { return m_closedOverlays; }
  bool IsPlanning() const { return m_planning; }
  bool IsActionBarOn() const { return m_actionBar; }
  uint32_t GetChecksum() const { return m_checksum; }
  float GetTotalTime() const { return m_totalTime; }
  CUIStyle* GetStyle() const { return m_style.get(); }
  const CVoiceRecord& GetVoice(int n) const { return m_voices[size_t(n)]; }

  CGlobal* GetStatus() const { return m_status; }
  CPlayerCommand* GetActionButtons() const { return m_actions; }
  CPlayerCommandStack* GetCommandStack() const { return m_stack; }
  CPlayerTargetName* GetTargetName() const { return m_targetName; }
  CPlayerTargetInfo* GetTargetInfo() const { return m_targetInfo; }
  CPlayerQuickbar* GetQuickbar(int n) const { return n >= 0 && n < kPortraits ? m_quickbars[n] : nullptr; }
  CPlayerCommandLines* GetCommandLines() const { return m_commandLines; }
  CMiniMap* GetMiniMap() const { return m_miniMap; }
  CCombatHUDWindow* GetHUDWindow() const { return m_hudWindow; }
  CCombatMarkerWindow* GetMarkers() const { return m_markers; }
  CUIWindowImageButton* GetPanel(int n) const {
    return n == 0 ? m_panels[0] : n == 1 ? m_panels[1] : nullptr;
  }
  CEventLog* GetEventLog() const { return m_eventLog; }
  CSoldierEvents& GetSoldierEvents() const { return *m_soldierEvents; }

  // The type of the soldier's current action, 31 when none; of its innermost running step, 31 when none.
  static int32_t GetCurrentActionType(const Logic::BK::CPlayer& soldier);
  static int32_t GetCurrentStepType(const Logic::BK::CPlayer& soldier);
  static std::u16string MakeWideName(const Logic::BK::CWorldCharacter& character);

 private:
  void RefreshSources();
  void UpdateEdgeScrolling(CUIControls& input);
  void UpdateContent();
  void UpdateQuickbars();
  void UpdateTargetName();
  void HandleCharacterEvents();
  // The selected able soldiers, or while planning the current soldier alone.
  std::vector<Logic::BK::CPlayerControl*> CollectTargets() const;
  Logic::BK::CPlayerControl* GetCurrentSoldier() const;
  Logic::BK::CPlayerSquad* GetCurrentSquad() const;
  Logic::BK::CPlayerControl* GetMember(int32_t member) const;
  void SelectMember(int32_t member);
  void Reload(Logic::BK::CPlayerControl& control);
  void ToggleGuard(Logic::BK::CPlayerControl& control);
  void SetActionMode(int32_t mode);
  // Queues through the control as the mouse control does: appended while planning, replacing otherwise.
  template <typename Queue>
  void Order(Logic::BK::CPlayerControl& control, Queue&& queue);
  uint32_t ChecksumOf(Logic::BK::CPlayerControl& control) const;
  void PlayInterfaceSound(int32_t sound);
  int Random();

  float m_totalTime = 0.0f;
  float m_frameTime = 0.0f;
  bool m_planning = false;
  bool m_actionBar = true;
  bool m_rebuild = false;
  SLevelBounds m_bounds{0.0f, 0.0f, 1.0f, 1.0f};
  std::unique_ptr<CUIStyle> m_style;
  // Made with the display; none without one.
  std::unique_ptr<CPortraitRenderer> m_portraits[kPortraits];
  std::array<CVoiceRecord, kPortraits> m_voices;
  uint32_t m_checksum = 0;
  uint32_t m_lighting = 0;
  int m_portraitCount = 0;
  int m_portraitRenders = 0;
  CCombatHUDSources m_sources;
  bool m_fixedSources = false;
  std::vector<SScreenMessage> m_messages;
  std::vector<int> m_closedOverlays;
  std::vector<Game::CWorldViewItem*> m_previews;
  std::minstd_rand m_random;
  int32_t m_cursorShape = 0;

  // Children, in creation order.
  CGlobal* m_status = nullptr;
  CPlayerCommand* m_actions = nullptr;
  CPlayerCommandStack* m_stack = nullptr;
  CPlayerTargetName* m_targetName = nullptr;
  CPlayerTargetInfo* m_targetInfo = nullptr;
  CPlayerQuickbar* m_quickbars[kPortraits] = {};
  CPlayerCommandLines* m_commandLines = nullptr;
  CMiniMap* m_miniMap = nullptr;
  CCombatHUDWindow* m_hudWindow = nullptr;
  CCombatMarkerWindow* m_markers = nullptr;
  CUIWindowImageButton* m_panels[2] = {};
  CEventLog* m_eventLog = nullptr;
  std::unique_ptr<CSoldierEvents> m_soldierEvents;
};

}  // namespace Client::Interface
