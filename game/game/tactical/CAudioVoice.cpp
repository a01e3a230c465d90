/*
 * Finds, holds and plays the wave files of one voice. The constructor builds a sound list per line
 * kind, and LoadQuestLines adds seven lists per quest on request. PlayLine and PlayQuestLine
 * silence the current line, pick a sound and pass it to Speak, which queues and starts it. The
 * queue holds plain pointers to sounds picked from those lists, so it has to be emptied before a
 * list goes. Update must be called regularly to drop a line that has ended.
 */
#include "game/game/tactical/CAudioVoice.h"

#include "engine/sound/CSndSound.h"

namespace Game::BK {
namespace {

// The position in the table is the kind number given to PlayLine and GetLines, so an entry
// inserted in the middle renumbers those after it. The count is the highest recording number asked
// for: kind 0 of voice 5 asks for pc005/pc_005_clicked_01.wav up to _07.wav.
const CRecordingKind kVoiceLineKinds[CAudioVoice::kLineKindCount] = {
    {"clicked", 7},
    {"dying", 1},
    {"enemy_spotted", 4},
    {"item_spotted", 2},
    {"sound_noticed", 1},
    {"mine_spotted", 2},
    {"hit", 4},
    {"laugh", 1},
    {"acknowledged", 7},
    {"outofammo", 1},
    {"attack_error", 2},
    {"target_down", 5},
    {"target_down_critical", 1},
    {"wounded", 1},
    {"levelup", 1},
    {"bleeding", 2},
    {"stunned", 1},
    {"item_low", 1},
    {"jammed", 2},
    {"door_locked", 1},
    {"hiring_away", 1},
    {"hiring_hello", 1},
    {"hiring_accepted", 1},
    {"hiring_repeat", 1},
    {"hiring_no_funds", 1},
    {"hiring_idle", 1},
    {"hiring_idle_impatient", 1},
    {"hiring_idle_abort", 1},
    {"hiring_complete", 1},
    {"hiring_decline", 2},
    {"hiring_decline_hated", 2},
    {"hiring_decline_reputation", 1},
    {"hiring_decline_deathrate", 1},
    {"hiring_accept_hated", 2},
    {"hiring_accept_buddy", 2},
    {"recruit_accept", 1},
    {"recruit_decline", 1},
    {"recruit_request", 1},
    {"arrival", 1},
    {"energy_low", 2},
    {"clear_almost", 1},
    {"clear_good", 1},
    {"clear_medium", 1},
    {"clear_bad", 1},
    {"enemy_outnumbered", 1},
    {"enemy_spotted", 1},  // the first of kind 2's recordings, as a line of its own
    {"health_low", 3},
    {"check_done", 1},
    {"check_skilltoolow", 3},
    {"check_fail", 1},
    {"buddy_died", 2},
    {"buddy_praise", 2},
    {"hated_arrives", 2},
    {"hated_joins", 2},
    {"end_kill", 1},
    {"end_outro", 1},
};

const char* const kQuestLineNames[CAudioVoice::kQuestLineCount - 1] = {"active", "end_1", "end_2",
                                                                       "solved", "bye",   "noitems"};

}  // namespace

CAudioVoice::CAudioVoice(const std::string& voicesRoot, int id) : m_root(voicesRoot), m_id(id) {
  for (int kind = 0; kind < kLineKindCount; ++kind) {
    std::vector<std::string> paths;
    for (int n = 1; n <= kVoiceLineKinds[kind].count; ++n)
      paths.push_back(FormatRecordingName("%spc%3.3d/pc_%3.3d_%s_%2.2d.wav", m_root.c_str(), id, id,
                                          kVoiceLineKinds[kind].name, n));
    // A kind whose load yields no list gets no map entry, and GetLines then answers null for it.
    if (CSoundListPtr list = LoadSoundList(paths, false, kSoundGroupVoices)) m_lines[kind] = std::move(list);
  }
}

CAudioVoice::~CAudioVoice() {
  Stop();
  m_lines.clear();
  m_quests.clear();
}

void CAudioVoice::LoadQuestLines(int quest, int count) {
  // Loading again would replace lists whose sounds may still be in the queue.
  if (m_quests.count(quest) != 0) return;
  std::array<CSoundListPtr, kQuestLineCount>& lists = m_quests[quest];
  // Quest recordings are numbered from 00, the line kinds from 01.
  std::vector<std::string> numbered;
  // Quest numbers and counts come from the quest data: two digits name at most 100 recordings.
  for (int n = 0; n < count && n < 100; ++n)
    numbered.push_back(
        FormatRecordingName("%spc%3.3d/quest_%2.2d_%2.2d.wav", m_root.c_str(), m_id, quest, n));
  lists[0] = LoadSoundList(numbered, false, kSoundGroupVoices);
  for (int line = 1; line < kQuestLineCount; ++line) {
    lists[size_t(line)] = LoadSoundList({FormatRecordingName("%spc%3.3d/quest_%2.2d_%s.wav", m_root.c_str(),
                                                             m_id, quest, kQuestLineNames[line - 1])},
                                        false, kSoundGroupVoices);
  }
}

const CSoundList* CAudioVoice::GetLines(int kind) const {
  auto it = m_lines.find(kind);
  return it == m_lines.end() ? nullptr : it->second.get();
}

const CSoundList* CAudioVoice::GetQuestLines(int quest, int line) const {
  auto it = m_quests.find(quest);
  if (it == m_quests.end() || line < 0 || line >= kQuestLineCount) return nullptr;
  return it->second[size_t(line)].get();
}

float CAudioVoice::Speak(CSndSound* sound) {
  if (sound == nullptr) return -1.0f;
  m_queue.push_back(sound);
  return PlayRecording(sound);
}

float CAudioVoice::PlayLine(int kind, int pick) {
  // Stopping comes before the pick, so a kind without recordings still silences the previous line
  // and then returns -1.
  Stop();
  return Speak(PickSound(pick, GetLines(kind)));
}

float CAudioVoice::PlayQuestLine(int quest, int line, int pick) {
  Stop();
  return Speak(PickSound(pick, GetQuestLines(quest, line)));
}

void CAudioVoice::Stop() {
  while (!m_queue.empty()) {
    if (m_queue.front()->IsPlaying()) m_queue.front()->Stop(0);
    m_queue.pop_front();
  }
}

bool CAudioVoice::IsPlaying() const { return !m_queue.empty() && m_queue.front()->IsPlaying(); }

void CAudioVoice::Update() {
  // An ended sound stays at the front until this call removes it; IsPlaying already answers false
  // for it.
  if (m_queue.empty() || m_queue.front()->IsPlaying()) return;
  m_queue.pop_front();
  if (!m_queue.empty()) PlayRecording(m_queue.front());
}

}  // namespace Game::BK
