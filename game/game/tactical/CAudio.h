// Every sound of the game presentation that is neither a level's ambience nor an effect: the mercenaries'
// lines, the shouts of computer-side soldiers, the narrator, the tutorial narration, the sound events of
// the tactical level and the music. Everything loads up front, so playing never touches the file system.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CAudioEvents.h"
#include "game/game/tactical/CAudioNarrator.h"
#include "game/game/tactical/CAudioShouting.h"
#include "game/game/tactical/CAudioTutorial.h"
#include "game/game/tactical/CAudioVoice.h"
#include "game/game/tactical/CMusic.h"

namespace Game::BK {

class CAudio {
 public:
  // Character ids from this one on shout; those below speak lines.
  static constexpr int kFirstShoutingId = 200;

  // voicesRoot: the folder of the voices, narrator and tutorial recordings; musicRoot: the music files.
  CAudio(const std::string& voicesRoot, const std::string& musicRoot);
  ~CAudio();
  CAudio(const CAudio&) = delete;
  CAudio& operator=(const CAudio&) = delete;

  // Creates the character's voice (or shouting object) with all its recordings on the first call.
  void GetVoice(int id);
  CAudioVoice* FindVoice(int id) const;
  CAudioShouting* FindShouting(int id) const;
  // Seconds of the line, -1 when the character has no voice (shouting characters never speak lines) or
  // nothing plays.
  float PlayVoice(int id, int kind, int pick);
  void StopVoice(int id);
  void FadeOutMusic(float seconds) { m_music->FadeOut(seconds); }
  // When a level is left: events, lines and shouts stop.
  void StopAll();
  // Every frame; listener: the camera position in world units.
  void Update(float seconds, const CMatVector3& listener);

  CMusic& GetMusic() { return *m_music; }
  CAudioEvents& GetEvents() { return *m_events; }
  CAudioTutorial& GetTutorial() { return *m_tutorial; }
  CAudioNarrator& GetNarrator() { return *m_narrator; }
  // Which of the three combat and neutral playlists a level uses (0..2).
  int GetMusicVariant() const { return m_musicVariant; }
  void SetMusicVariant(int variant) { m_musicVariant = variant; }
  size_t GetVoiceCount() const { return m_voices.size(); }
  size_t GetShoutingCount() const { return m_shouting.size(); }

 private:
  std::string m_voicesRoot;
  std::string m_musicRoot;
  std::map<int, std::unique_ptr<CAudioVoice>> m_voices;
  std::map<int, std::unique_ptr<CAudioShouting>> m_shouting;
  std::unique_ptr<CMusic> m_music;
  std::unique_ptr<CAudioEvents> m_events;
  std::unique_ptr<CAudioTutorial> m_tutorial;
  std::unique_ptr<CAudioNarrator> m_narrator;
  int m_musicVariant = 0;
};

}  // namespace Game::BK
