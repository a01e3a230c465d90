/*
 * Moves the music from one playlist to another by crossfading. Each playlist has a fader that
 * walks its volume towards a target: SetPlaylist and FadeOut set the target and rate, and the
 * fader's Update does the moving and stops a playlist that has faded out. Update therefore has to
 * be called regularly, or a newly started playlist stays at its starting volume.
 */
#include "game/game/tactical/CMusic.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseThread.h"
#include "engine/sound/CSndMain.h"

namespace Game::BK {
namespace {

const char* const kMusicFiles[CMusic::kPlaylistCount][3] = {
    {"main.mp3"},       {"map_01.mp3", "map_02.mp3", "map_03.mp3"},
    {"combat_01.mp3"},  {"combat_02.mp3"},
    {"combat_03.mp3"},  {"neutral_01.mp3"},
    {"neutral_02.mp3"}, {"neutral_03.mp3"},
};

}  // namespace

void CMusicFader::Update(float seconds) {
  // A long frame counts as a thirtieth of a second at most, so a hitch of one second does not jump
  // the volume; the fade just takes longer.
  const float step = std::min(seconds, 0.033333335f);
  if (volume < target)
    volume = std::min(volume + rate * step, target);
  else if (volume > target)
    volume = std::max(volume - rate * step, target);
  if (!playing || playlist == nullptr) return;
  playlist->SetVolume(volume);
  if (fadingOut && volume < 0.0001f) {
    playlist->Stop();
    playing = false;
    fadingOut = false;
  }
}

CMusic::CMusic(const std::string& musicRoot) {
  CSndMain* sound = CSndMain::Get();
  if (sound != nullptr) sound->AddSoundDirectory(musicRoot);
  m_faders.reserve(kPlaylistCount);
  for (int i = 0; i < kPlaylistCount; ++i) {
    for (const char* file : kMusicFiles[i]) {
      if (file == nullptr || sound == nullptr) continue;
      if (CSndStream* stream = sound->CreateStreamFromFile(file)) m_streams[i].push_back(stream);
    }
    // Added even without sound or streams, so that a fader's position always matches its playlist
    // number.
    m_faders.emplace_back(sound != nullptr ? sound->CreatePlaylist(m_streams[i], false) : nullptr);
  }
}

CMusic::~CMusic() {
  bool anyPlaying = false;
  for (CMusicFader& fader : m_faders) {
    fader.fadingOut = true;
    fader.target = 0.0f;
    fader.rate = 3.3333333f;
    anyPlaying = anyPlaying || fader.playing;
  }
  // Full volume reaches 0 in exactly these ten steps, and the caller waits for them; with nothing playing
  // there is nothing to hear and nothing to wait for.
  for (int step = 0; step < kShutdownSteps && anyPlaying; ++step) {
    // 0.03 is under the cap in the fader's Update, so each step takes the full 3.3333333 * 0.03 =
    // 0.1 off the volume.
    for (CMusicFader& fader : m_faders) fader.Update(0.03f);
    CBaseThread::Sleep(30);
  }
  for (CMusicFader& fader : m_faders)
    if (fader.playlist != nullptr && fader.playlist->DropRef()) delete fader.playlist;
  for (auto& list : m_streams)
    for (CSndStream* stream : list) ReleaseSoundStream(stream);
}

void CMusic::SetPlaylist(int index) {
  if (index < 0 || index > kNone) return;
  // Choosing the current playlist again skips the fade down, and the code below cancels a FadeOut
  // still under way.
  if (index != m_current && m_current != kNone) {
    CMusicFader& current = m_faders[size_t(m_current)];
    current.target = 0.0f;
    current.fadingOut = true;
    current.rate = 0.3125f;
  }
  if (index != kNone) {
    CMusicFader& next = m_faders[size_t(index)];
    next.fadingOut = false;
    // A playlist still fading out is not restarted: it plays on and rises from the volume it had
    // reached.
    if (!next.playing && next.playlist != nullptr) {
      next.playlist->SetVolume(next.volume);
      next.playlist->Play(true);
      next.playing = true;
    }
    next.target = 1.0f;
    next.rate = 0.3030303f;
  }
  m_current = index;
}

void CMusic::Update(float seconds) {
  for (CMusicFader& fader : m_faders) fader.Update(seconds);
}

void CMusic::FadeOut(float seconds) {
  if (m_current == kNone) return;
  CMusicFader& current = m_faders[size_t(m_current)];
  current.target = 0.0f;
  current.fadingOut = true;
  // A time of 0, below 0 or not a number fades out as fast as 0 does.
  current.rate = std::isfinite(seconds) && seconds > 0.0f ? 1.0f / seconds : 10.0f;
}

}  // namespace Game::BK
