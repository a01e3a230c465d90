// The game's music: eight fixed playlists of music streams, one of them current, switched with fades.
#pragma once

#include <string>
#include <vector>

class CSndPlaylist;
class CSndStream;

namespace Game::BK {

// Fades one playlist towards its target volume.
class CMusicFader {
 public:
  explicit CMusicFader(CSndPlaylist* playlist) : playlist(playlist) {}
  // seconds: the frame time; a fade moves by at most 1/30 s of its rate per frame.
  void Update(float seconds);

  CSndPlaylist* playlist;  // owned; null when the sound layer made none
  bool playing = false;
  bool fadingOut = false;
  float target = 1.0f;
  float volume = 0.0f;
  float rate = 3.0f;  // volume per second
};

class CMusic {
 public:
  static constexpr int kPlaylistCount = 8;
  static constexpr int kNone = 8;
  static constexpr int kShutdownSteps = 10;

  // musicRoot: the folder the music files lie in; it joins the sound directories.
  explicit CMusic(const std::string& musicRoot);
  ~CMusic();
  CMusic(const CMusic&) = delete;
  CMusic& operator=(const CMusic&) = delete;

  // index 0..7, or 8 for none.
  void SetPlaylist(int index);
  int GetPlaylist() const { return m_current; }
  void Update(float seconds);
  // The current playlist fades out over the seconds (0, less or not finite: in 0.1 s); the current index
  // stays.
  void FadeOut(float seconds);

  const CMusicFader& GetFader(int index) const { return m_faders[size_t(index)]; }
  const std::vector<CSndStream*>& GetStreams(int index) const { return m_streams[size_t(index)]; }

 private:
  std::vector<CSndStream*> m_streams[kPlaylistCount];
  std::vector<CMusicFader> m_faders;
  int m_current = kNone;
};

}  // namespace Game::BK
