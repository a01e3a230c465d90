// The mixer interface the sound back-end is written against: a system with channels, channel groups,
// sounds with sub-sounds and sentences, positions in several units and delays on the mixer clock.
// Two faces stand behind it: a silent in-process mixer whose output tests read, and OpenAL output.
#pragma once

#include <cstdint>

typedef int FMOD_RESULT;
enum : int {
  FMOD_OK = 0,
  FMOD_ERR_FILE_NOTFOUND = 1,
  FMOD_ERR_FILE_EOF = 2,
  FMOD_ERR_FILE_BAD = 3,
  FMOD_ERR_FORMAT = 4,
  FMOD_ERR_INVALID_PARAM = 5,
  FMOD_ERR_INVALID_HANDLE = 6,
  FMOD_ERR_INITIALIZATION = 7,
  FMOD_ERR_OUTPUT_INIT = 8,
  FMOD_ERR_CHANNEL_ALLOC = 9,
  FMOD_ERR_UNINITIALIZED = 10,
};

typedef uint32_t FMOD_MODE;
enum : uint32_t {
  FMOD_DEFAULT = 0x00000000,
  FMOD_LOOP_OFF = 0x00000001,
  FMOD_LOOP_NORMAL = 0x00000002,
  FMOD_2D = 0x00000008,
  FMOD_3D = 0x00000010,
  FMOD_SOFTWARE = 0x00000040,
  FMOD_CREATESTREAM = 0x00000080,
  FMOD_CREATESAMPLE = 0x00000100,
  FMOD_CREATECOMPRESSEDSAMPLE = 0x00000200,
  FMOD_OPENUSER = 0x00000400,
  FMOD_OPENMEMORY = 0x00000800,
  FMOD_ACCURATETIME = 0x00004000,
  FMOD_3D_LINEARROLLOFF = 0x00200000,
  FMOD_LOWMEM = 0x08000000,
  FMOD_OPENMEMORY_POINT = 0x10000000,
};

typedef uint32_t FMOD_TIMEUNIT;
enum : uint32_t {
  FMOD_TIMEUNIT_MS = 0x00000001,
  FMOD_TIMEUNIT_PCM = 0x00000002,
  FMOD_TIMEUNIT_SENTENCE_MS = 0x00010000,
  FMOD_TIMEUNIT_SENTENCE_SUBSOUND = 0x00080000,
  FMOD_TIMEUNIT_BUFFERED = 0x10000000,
};

typedef uint32_t FMOD_INITFLAGS;

enum FMOD_SOUND_TYPE {
  FMOD_SOUND_TYPE_UNKNOWN,
  FMOD_SOUND_TYPE_WAV,
  FMOD_SOUND_TYPE_MPEG,
  FMOD_SOUND_TYPE_OGGVORBIS,
  FMOD_SOUND_TYPE_USER,
  FMOD_SOUND_TYPE_BANK
};
enum FMOD_SOUND_FORMAT { FMOD_SOUND_FORMAT_NONE, FMOD_SOUND_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM16 };
enum FMOD_DELAYTYPE { FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END };
enum FMOD_CHANNEL_CALLBACKTYPE { FMOD_CHANNEL_CALLBACKTYPE_END, FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE };

typedef int FMOD_CHANNELINDEX;
enum : int { FMOD_CHANNEL_FREE = -1 };

struct FMOD_VECTOR {
  float x;
  float y;
  float z;
};

// Extra information for creating a sound; cbsize must be the size the caller was written for (136).
struct FMOD_CREATESOUNDEXINFO {
  int cbsize;
  unsigned int length;  // bytes of a memory image
  unsigned int fileoffset;
  int numchannels;       // user-created sounds
  int defaultfrequency;  // user-created sounds
  FMOD_SOUND_FORMAT format;
  unsigned int decodebuffersize;
  int initialsubsound;
  int numsubsounds;  // user-created sounds
  int reserved[25];
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 136, "the callers fill in 136 bytes");

namespace FMOD {
class Channel;
}

typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type,
                                             void* data1, void* data2);
// File hooks: every file the system opens by name goes through them.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize,
                                              void** handle, void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes,
                                              unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);

namespace FMOD {

class System;
class SystemImpl;
struct SoundData;

class ChannelGroup {
 public:
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT getVolume(float* volume);
  FMOD_RESULT setPitch(float pitch);
  FMOD_RESULT setMute(bool mute);
  FMOD_RESULT getMute(bool* mute);
  FMOD_RESULT release();

  // What the mixer reads.
  const char* name() const;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool mute = false;

 private:
  friend class SystemImpl;
  friend class System;
  ChannelGroup(SystemImpl* system, const char* name);
  SystemImpl* m_system;
  char m_name[32];
};

class Sound {
 public:
  FMOD_RESULT release();
  FMOD_RESULT getNumSubSounds(int* count);
  FMOD_RESULT getSubSound(int index, Sound** subsound);
  FMOD_RESULT getName(char* name, int namelen);
  FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT unit);
  FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
  FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
  // A user-created sound plays its sub-sounds in the sentence's order; null entries play nothing.
  FMOD_RESULT setSubSound(int index, Sound* subsound);
  FMOD_RESULT setSubSoundSentence(const int* subsoundlist, int numsubsounds);

  // The stand-in's own record of the sound.
  SoundData* Data() const { return m_data; }

 private:
  friend class SystemImpl;
  friend class Channel;
  Sound() = default;
  ~Sound();
  SystemImpl* m_system = nullptr;
  SoundData* m_data = nullptr;
};

class Channel {
 public:
  FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
  FMOD_RESULT setUserData(void* userdata);
  FMOD_RESULT getUserData(void** userdata);
  FMOD_RESULT setChannelGroup(ChannelGroup* group);
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused);
  FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT unit);
  FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT unit);
  FMOD_RESULT setMode(FMOD_MODE mode);
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT setFrequency(float frequency);
  FMOD_RESULT getFrequency(float* frequency);
  FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
  FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo);
  FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
  FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
  FMOD_RESULT set3DDopplerLevel(float level);
  FMOD_RESULT isPlaying(bool* playing);
  // Ends the channel at once; its END callback runs before this returns.
  FMOD_RESULT stop();

 private:
  friend class SystemImpl;
  Channel() = default;
  bool Live() const { return m_active; }

  SystemImpl* m_system = nullptr;
  bool m_active = false;
  Sound* m_sound = nullptr;
  ChannelGroup* m_group = nullptr;
  FMOD_CHANNEL_CALLBACK m_callback = nullptr;
  void* m_userData = nullptr;
  bool m_paused = true;
  FMOD_MODE m_mode = 0;
  bool m_is3D = false;
  double m_position = 0.0;  // source frames into the sound (over the whole sentence for a user sound)
  float m_volume = 1.0f;
  float m_frequency = 0.0f;
  uint64_t m_startClock = 0;
  uint64_t m_endClock = 0;
  FMOD_VECTOR m_position3D{0, 0, 0};
  FMOD_VECTOR m_velocity3D{0, 0, 0};
  uint32_t m_generation = 0;  // a new play or a set position: the output starts it afresh
  float m_minDistance = 1.0f;
  float m_maxDistance = 10000.0f;
  float m_doppler = 1.0f;
};

class System {
 public:
  FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                            FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, int blockalign);
  FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
  FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT unit);
  FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
  FMOD_RESULT update();
  FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
  FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels);
  FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                      const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
  FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
  FMOD_RESULT getOutputHandle(void** handle);
  // name_or_data: a file name read through the hooks, or with FMOD_OPENMEMORY a memory image of
  // exinfo->length bytes; with FMOD_OPENUSER null and the format comes from exinfo.
  FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                          Sound** sound);
  FMOD_RESULT createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                           Sound** sound);
  FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
  FMOD_RESULT close();
  FMOD_RESULT release();

 protected:
  System() = default;
  ~System() = default;
};

}  // namespace FMOD

FMOD_RESULT FMOD_System_Create(FMOD::System** system);
