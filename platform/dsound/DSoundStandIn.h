// Control and observation of the DirectSound stand-in: a log of the calls whose values the back-end
// fixes, scripted lost buffers, failing restores and failing 3D calls, and the device's mixing step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IDirectSoundBuffer;

namespace DSoundStandIn {

// "SetFormat tag=1 channels=2 rate=22050 bytes=88200 align=4 bits=16", "CreateSoundBuffer size=36 ...".
const std::vector<std::string>& CallLog();
void ClearCallLog();

// Makes DirectSoundCreate8 fail (no device).
void SetCreateFails(bool fails);
// Secondary buffers created from now on start lost (until restored).
void SetNewBuffersLost(bool lost);
// Marks one buffer lost (it stops) or found.
void SetLost(IDirectSoundBuffer* buffer, bool lost);
// The next `count` calls of Restore answer lost (-1: every call).
void SetRestoreFailures(int count);
// Makes SetAllParameters of 3D buffers fail.
void Set3DFails(bool fails);
// The secondary buffers alive, oldest first.
std::vector<IDirectSoundBuffer*> Buffers();
// What a buffer was last given: volume, frequency, flags, size, play state, 3D place and distances, and
// how often it was asked to restore.
struct BufferState {
  int32_t volume = 0;
  uint32_t frequency = 0;
  uint32_t flags = 0;
  uint32_t bytes = 0;
  bool playing = false;
  bool looping = false;
  float x = 0, y = 0, z = 0;
  float minDistance = 0, maxDistance = 0;
  uint32_t restores = 0;
};
BufferState State(IDirectSoundBuffer* buffer);
// The bytes a buffer holds.
std::vector<uint8_t> Bytes(IDirectSoundBuffer* buffer);

// The device's own mixing, which DirectSound does on its thread: moves the mixer on to the platform clock.
void Pump();

}  // namespace DSoundStandIn
