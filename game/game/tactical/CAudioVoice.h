// The recorded lines of one mercenary voice: the line kinds it speaks in the field and in the hiring
// screens, and the lines of the quests it was given; one line at a time.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <string>

#include "game/game/tactical/CAudioSounds.h"

namespace Game::BK {

class CAudioVoice {
 public:
  static constexpr int kLineKindCount = 56;
  static constexpr int kQuestLineCount = 7;

  // Loads every line kind's recordings that exist under voicesRoot.
  CAudioVoice(const std::string& voicesRoot, int id);
  virtual ~CAudioVoice();
  CAudioVoice(const CAudioVoice&) = delete;
  CAudioVoice& operator=(const CAudioVoice&) = delete;

  // count: the numbered recordings of the quest (list 0). A quest already loaded stays as it is.
  void LoadQuestLines(int quest, int count);
  // The previous line stops first. Seconds of the line played, -1 when nothing plays.
  float PlayLine(int kind, int pick);
  // line 0 the numbered recordings, 1..6 "active", "end_1", "end_2", "solved", "bye", "noitems".
  float PlayQuestLine(int quest, int line, int pick);
  void Stop();
  // Drops the line that has ended and starts the next queued one.
  void Update();
  // True while a line is being spoken.
  bool IsPlaying() const;

  int GetId() const { return m_id; }
  const CSoundList* GetLines(int kind) const;
  const CSoundList* GetQuestLines(int quest, int line) const;

 private:
  float Speak(CSndSound* sound);

  std::string m_root;
  int m_id;
  std::map<int, CSoundListPtr> m_lines;
  std::map<int, std::array<CSoundListPtr, kQuestLineCount>> m_quests;
  std::deque<CSndSound*> m_queue;  // the front one is being spoken
};

}  // namespace Game::BK
