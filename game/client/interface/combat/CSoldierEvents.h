// What the squad's soldiers experience beyond the log lines: addressing a character of the level (he
// answers in a bubble, or a quest or recruiting conversation opens), opening a container and walking up to
// another soldier's pack, and the world's notes of locations taken, which the combat screen's event log
// shows. The combat screen hands every squad member's events here once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/client/interface/combat/CSpeechLines.h"

namespace Logic::BK {
class CPlayer;
class CWorld;
struct CCharacterEvent;
}  // namespace Logic::BK

namespace Client::Interface {

class CCombatHUD;
class CDesktop;
struct CCombatHUDSources;

class CSoldierEvents {
 public:
  static constexpr float kQuestBubbleSeconds = 7.0f, kBubbleSeconds = 5.0f;
  static constexpr int32_t kTakenLocation = 13;

  CSoldierEvents(CDesktop* desktop, CCombatHUD& hud) : m_desktop(desktop), m_hud(hud), m_lines(desktop) {}

  void OnCharacterEvent(const Logic::BK::CPlayer& soldier, const Logic::BK::CCharacterEvent& event,
                        const CCombatHUDSources& sources);
  // The world's notes since the last call: a location taken becomes a log line with sound 74.
  void ReadWorldNotifications(const Logic::BK::CWorld& world);

  CSpeechLines& GetSpeechLines() { return m_lines; }

 private:
  void Communicate(const Logic::BK::CPlayer& soldier, int32_t otherId, const CCombatHUDSources& sources);
  bool OverlayOpen() const;
  void Say(const Logic::BK::CPlayer& other, float seconds, const CCombatHUDSources& sources);

  CDesktop* m_desktop;
  CCombatHUD& m_hud;
  CSpeechLines m_lines;
  const Logic::BK::CWorld* m_notesWorld = nullptr;
  size_t m_notesRead = 0;
};

}  // namespace Client::Interface
