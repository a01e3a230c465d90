// The small overlay over a soldier's head in the tactical view: floating numbers and experience gains,
// a status or world-map icon, a health bar shown for a while after a message, the progress of a timed
// action, a success or failure indicator, a text label and the own soldiers' aim time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUIStyle.h"

class CUIDesktop;

namespace Game::BK {

// What the status icon is chosen from, read off the rules by the combat presentation.
struct CCharacterStatusFacts {
  bool hasQuest = false;  // the world's quest manager has a quest for the character's name
  int32_t questState = 0;
  bool questFlag = false;
  int32_t side = 0;
  uint32_t flags = 0;               // the character's flags
  bool hasActiveAIControl = false;  // an AI control whose record for this level exists and is active
  bool hasTrades = false;
};
// 0 none, 1 quest to hand in, 2 quest on offer, 3 may join, 4 trader, 5 a generic character at rest.
int32_t GetCharacterStatusIcon(const CCharacterStatusFacts& facts);

// What one draw needs: the desktop's styles, display, textures and size, the camera's view-projection
// matrix and the template library's images by id (null for an image the library lacks).
struct CFeedbackDrawTarget {
  CUIDesktop* desktop = nullptr;
  CMatMatrix44 viewProjection;
  std::function<const CUIStyleImage*(int32_t id)> image;
};

class CPlayerFeedbackDisplay {
 public:
  static constexpr int32_t kFreeSlot = 6;
  static constexpr float kBarTime = 4.8f;

  struct CMessage {
    int32_t kind = kFreeSlot;
    int32_t value = 0;
    uint32_t sequence = 0;
    float age = 0.0f;
    uint32_t iconFlags = 0;
  };
  struct CEvent {
    int32_t kind = 0;
    float time = 0.0f;
    float duration = 0.0f;
  };

  // ownSide: the character is of side 0; displayMode: 0 sides 0 and 1, 1 side 5, 2 every other side.
  CPlayerFeedbackDisplay(bool ownSide, int32_t displayMode);

  void AddMessage(int32_t kind, int32_t value, uint32_t iconFlags);
  void SetLabel(const std::u16string& text, float seconds);
  // The three do nothing unless the display mode is 0.
  void PushEvent(int32_t kind, float duration);
  void ShowIndicator(int32_t indicator);
  // Ends the front event early when it is of the kind.
  void EndEvent(int32_t kind);
  void Update(float gameSeconds, float frameSeconds);
  void Draw(const CFeedbackDrawTarget& target, bool alwaysShowBar);

  // The text a kind-4 message shows, shared by every soldier; the game's desktop sets it once.
  static std::u16string& SpecialText();

  void SetPosition(const CMatVector3& position, float headHeight) {
    m_position = position;
    m_headHeight = headHeight;
  }
  void SetStatusIcon(int32_t icon) { m_statusIcon = icon; }
  void SetWorldMapIcon(int32_t icon) { m_worldMapIcon = icon; }
  void SetBarValue(float value) { m_barValue = value; }
  void SetBarTime(float seconds) { m_barTime = seconds; }
  void SetHidden(bool hidden, float seconds) {
    m_hidden = hidden;
    m_hideTime = seconds;
  }
  void SetAiming(bool aiming, float seconds) {
    m_aiming = aiming;
    if (aiming) m_aimSeconds = seconds;
  }

  bool IsOwnSide() const { return m_ownSide; }
  int32_t GetDisplayMode() const { return m_displayMode; }
  float GetBarValue() const { return m_barValue; }
  float GetBarTime() const { return m_barTime; }
  float GetBarAlpha() const { return m_barAlpha; }
  int32_t GetStatusIcon() const { return m_statusIcon; }
  int32_t GetWorldMapIcon() const { return m_worldMapIcon; }
  int32_t GetCurrentMessage() const { return m_currentMessage; }
  int32_t GetIndicator() const { return m_indicator; }
  float GetIndicatorTime() const { return m_indicatorTime; }
  float GetHeadHeight() const { return m_headHeight; }
  const CMatVector3& GetPosition() const { return m_position; }
  const std::vector<CMessage>& GetMessages() const { return m_messages; }
  const std::deque<CEvent>& GetEvents() const { return m_events; }
  bool IsAiming() const { return m_aiming; }
  float GetAimSeconds() const { return m_aimSeconds; }
  const std::u16string& GetLabel() const { return m_label; }
  float GetLabelAlpha() const { return m_labelAlpha; }
  // Whether a used slot is on show (its turn has come).
  bool IsShown(const CMessage& m) const {
    return m.kind != kFreeSlot && m_currentMessage >= 0 && m.sequence < uint32_t(m_currentMessage);
  }
  // The message's text: "%c %d", with " XP" for experience, or the special text for kind 4.
  static std::u16string MessageText(const CMessage& m);
  // Fill colour of the bar for the value (0xRRGGBB).
  static uint32_t BarColour(float value);

 private:
  bool m_ownSide;
  int32_t m_displayMode;
  float m_clock = 0.0f;
  float m_labelTime = -1.0f;
  float m_labelAlpha = 0.0f;
  bool m_labelChanged = false;
  std::u16string m_label;
  std::u16string m_wrapped;
  bool m_hidden = false;
  float m_hideTime = 0.0f;
  int32_t m_statusIcon = 0;
  int32_t m_worldMapIcon = -1;
  float m_barValue = 1.0f;
  int32_t m_currentMessage = -1;
  float m_messageDelay = -1.0f;
  float m_barTime = -1.0f;
  float m_barAlpha = -1.0f;
  int32_t m_indicator = 2;
  float m_indicatorTime = 2.5f;
  CMatVector3 m_position;
  float m_headHeight = 18.0f;
  std::vector<CMessage> m_messages;
  std::deque<CEvent> m_events;
  bool m_aiming = false;
  float m_aimSeconds = 0.0f;
  float m_aimAlpha = 0.0f;
  uint32_t m_messageCounter = 0;
};

}  // namespace Game::BK
