/*
 * Provides the shared steps from a file path to a playing sound. LoadSoundList passes each path to
 * AddRecording, which stores the sound with its template; PickSound chooses an idle entry and
 * PlayRecording starts it. ReleaseSoundList undoes the loading and also runs from the list's
 * destructor, so pointers taken from a list end with it.
 */
#include "game/game/tactical/CAudioSounds.h"

#include <cstdarg>
#include <cstdio>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/sound/CSndMain.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "platform/win32/WinCrt.h"

namespace Game::BK {

CSoundList::~CSoundList() { ReleaseSoundList(*this); }

CSndSound* AddRecording(const std::string& path, CSoundList& list, bool is3D, int group) {
  // Asked first so that the sound system never tries to open a recording that is not there.
  if (!CFsFileSystem::Instance().FileExists(path)) return nullptr;
  CSndMain* main = CSndMain::Get();
  if (main == nullptr) return nullptr;
  CSndSoundTemplate* soundTemplate = main->GetSoundTemplate(path, is3D, 0, 1);
  if (soundTemplate == nullptr) return nullptr;
  CSndSound* sound = soundTemplate->CreateSound();
  if (sound == nullptr) {
    // With no sound to pair it with, the template would not enter the list, so its reference is
    // given back here.
    ReleaseSoundTemplate(soundTemplate);
    return nullptr;
  }
  sound->SetGroup(group);
  list.entries.emplace_back(sound, soundTemplate);
  return sound;
}

CSndSound* PickSound(int pick, const CSoundList* list) {
  if (list == nullptr || list->entries.empty()) return nullptr;
  const int count = static_cast<int>(list->entries.size());
  // With three entries, pick 7 gives index 1, and pick -2 gives -2 + 3 = 1.
  if (pick == -1) pick = Game::BK::CSoundRandom::Next();
  // Reduced into 0..count-1 also for picks below -1.
  const int index = ((pick % count) + count) % count;
  CSndSound* sound = list->entries[size_t(index)].first;
  return sound->IsPlaying() ? nullptr : sound;
}

void ReleaseSoundList(CSoundList& list) {
  for (auto& [sound, soundTemplate] : list.entries) {
    if (sound->IsPlaying()) sound->Stop(0);
    // The sound is deleted here when DropRef reports that no reference is left.
    if (sound->DropRef()) delete sound;
    ReleaseSoundTemplate(soundTemplate);
  }
  list.entries.clear();
}

float PlayRecording(CSndSound* sound) {
  sound->Play(false, true, 0);
  return sound->GetLength();
}

std::string FormatRecordingName(const char* pattern, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  // Longer names are cut to 511 characters; a formatting error gives an empty string.
  const int length = std::vsnprintf(buffer, sizeof(buffer), pattern, args);
  va_end(args);
  return length < 0 ? std::string() : std::string(buffer);
}

CSoundListPtr LoadSoundList(const std::vector<std::string>& paths, bool is3D, int group) {
  auto list = std::make_unique<CSoundList>();
  // A missing file leaves no gap: if the second of three is absent, the third gets index 1.
  for (const std::string& path : paths) AddRecording(path, *list, is3D, group);
  if (list->entries.empty()) return nullptr;
  return list;
}

}  // namespace Game::BK
