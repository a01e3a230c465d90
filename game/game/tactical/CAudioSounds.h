// The recordings of one kind of line, shout, message or event, and the operations every audio part shares
// on them: loading a recording that exists, picking one by number and playing it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSndSound;
class CSndSoundTemplate;

namespace Game::BK {

// Sound groups of the game's audio: events follow the sound volume, speech the speech volume.
constexpr int kSoundGroupEvents = 1;
constexpr int kSoundGroupVoices = 4;

// Pairs of a sound and the template it came from; the list holds one reference of each and drops them
// when it goes.
struct CSoundList {
  CSoundList() = default;
  ~CSoundList();
  CSoundList(const CSoundList&) = delete;
  CSoundList& operator=(const CSoundList&) = delete;
  size_t Size() const { return entries.size(); }

  std::vector<std::pair<CSndSound*, CSndSoundTemplate*>> entries;
};

// A kind of line, shout, message or recording set: the name its files carry and how many there are.
struct CRecordingKind {
  const char* name;
  int count;
};

// A list that holds no recording is not kept: its slot stays null.
using CSoundListPtr = std::unique_ptr<CSoundList>;

// Appends the recording at path (a loose file or an archive entry) to the list, on the group; null, with
// nothing added, when the file does not exist or the sound system makes no template of it.
CSndSound* AddRecording(const std::string& path, CSoundList& list, bool is3D, int group);
// pick: -1 draws one at random; any other value is reduced into the list, negative ones too. Null for a
// missing or empty list and when the picked recording is already playing.
CSndSound* PickSound(int pick, const CSoundList* list);
// Stops and releases every sound and drops one reference of every template; the list is empty after.
void ReleaseSoundList(CSoundList& list);
// Plays once from now; the recording's length in seconds.
float PlayRecording(CSndSound* sound);
// printf-style name of a recording.
std::string FormatRecordingName(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The list filled with the recordings the names give, or null when none exists.
CSoundListPtr LoadSoundList(const std::vector<std::string>& paths, bool is3D, int group);

}  // namespace Game::BK
