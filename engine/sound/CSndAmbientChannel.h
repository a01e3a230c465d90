// What one channel of a placed ambient sound plays: its one-shot sound or its playlist, the streams the
// playlist is made of, the countdown to the next one-shot and the sequence counter.
#pragma once

#include <vector>

#include "code_shared/base/CMatVector3.h"

class CSndAmbientChannelTemplate;
class CSndAmbientRandom;
class CSndPlaylist;
class CSndSound;
class CSndStream;

class CSndAmbientChannel {
 public:
  // A continuous channel makes its streams here, in random order for the random selection modes.
  // random: the scene's generator, which outlives the channel.
  CSndAmbientChannel(const CSndAmbientChannelTemplate* channelTemplate, CSndAmbientRandom& random);
  ~CSndAmbientChannel();
  CSndAmbientChannel(const CSndAmbientChannel&) = delete;
  CSndAmbientChannel& operator=(const CSndAmbientChannel&) = delete;

  // One frame inside the sphere: starts the playlist, or counts down (seconds) to the next one-shot.
  // centre and radius: the instance's sphere; scale: the instance's, applied to the 3D distances.
  void Update(const CMatVector3& centre, float seconds, float radius, float scale);
  // Stops and forgets the sound or playlist; the countdown and the counter stay.
  void Stop();

  CSndSound* GetSound() const { return m_sound; }
  CSndPlaylist* GetPlaylist() const { return m_playlist; }
  const std::vector<CSndStream*>& GetStreams() const { return m_streams; }
  float GetCountdown() const { return m_countdown; }
  int GetCounter() const { return m_counter; }

 private:
  void UpdateContinuous(const CMatVector3& centre, float radius, float scale);
  void UpdateOneShot(const CMatVector3& centre, float seconds, float radius, float scale);

  const CSndAmbientChannelTemplate* m_template;
  CSndAmbientRandom& m_random;
  CSndSound* m_sound = nullptr;
  CSndPlaylist* m_playlist = nullptr;
  std::vector<CSndStream*> m_streams;
  float m_countdown = 0.0f;
  int m_counter = 0;
};
