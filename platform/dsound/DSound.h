// The DirectSound 8 calls the DirectSound sound back-end makes: the object with its cooperative level,
// the primary buffer's format, the 3D listener, and secondary buffers (lock, status playing and lost,
// restore, play, stop, position, frequency, volume in hundredths of a decibel, 3D parameters).
// Buffers are heard through the mixer stand-in's faces (its headless mixer or OpenAL).
#pragma once

#include <cstdint>

typedef int32_t HRESULT;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef int32_t LONG;

enum : HRESULT {
  DS_OK = 0,
  DSERR_GENERIC = int32_t(0x80004005u),
  DSERR_INVALIDPARAM = int32_t(0x80070057u),
  DSERR_OUTOFMEMORY = int32_t(0x8007000Eu),
  DSERR_NOINTERFACE = int32_t(0x80004002u),
  DSERR_BUFFERLOST = int32_t(0x88780096u),
  DSERR_NODRIVER = int32_t(0x88780078u),
  DSERR_PRIOLEVELNEEDED = int32_t(0x88780046u),
};
// Shared with the other platform headers that test results.
#ifndef EF_PLATFORM_RESULT_TESTS
#define EF_PLATFORM_RESULT_TESTS
inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
#endif

enum : DWORD {
  DSSCL_NORMAL = 1,
  DSSCL_PRIORITY = 2,
  DSBCAPS_PRIMARYBUFFER = 0x00000001,
  DSBCAPS_CTRL3D = 0x00000010,
  DSBCAPS_CTRLFREQUENCY = 0x00000020,
  DSBCAPS_CTRLVOLUME = 0x00000080,
  DSBSTATUS_PLAYING = 0x00000001,
  DSBSTATUS_BUFFERLOST = 0x00000002,
  DSBSTATUS_LOOPING = 0x00000004,
  DSBPLAY_LOOPING = 0x00000001,
  DS3D_IMMEDIATE = 0,
  DS3D_DEFERRED = 1,
  DS3DMODE_NORMAL = 0,
  DS3DMODE_HEADRELATIVE = 1,
  DS3DMODE_DISABLE = 2,
  DSBSIZE_MIN = 4,
  DSBSIZE_MAX = 0x0FFFFFFF,
};
enum : LONG { DSBVOLUME_MIN = -10000, DSBVOLUME_MAX = 0 };
enum : WORD { WAVE_FORMAT_PCM = 1 };

// The format record; cbSize extra bytes follow it in memory for formats other than PCM.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the record a WAVE file's format chunk holds");

struct D3DVECTOR {
  float x;
  float y;
  float z;
};

struct DSBUFFERDESC {
  DWORD dwSize;  // 36, as the callers were written for
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
  uint8_t guid3DAlgorithm[16];
};

struct DS3DLISTENER {
  DWORD dwSize;  // 64
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  D3DVECTOR vOrientFront;
  D3DVECTOR vOrientTop;
  float flDistanceFactor;
  float flRolloffFactor;
  float flDopplerFactor;
};
static_assert(sizeof(DS3DLISTENER) == 64, "the listener record's size field says 64");

struct DS3DBUFFER {
  DWORD dwSize;  // 64
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  DWORD dwInsideConeAngle;
  DWORD dwOutsideConeAngle;
  D3DVECTOR vConeOrientation;
  LONG lConeOutsideVolume;
  float flMinDistance;
  float flMaxDistance;
  DWORD dwMode;
};
static_assert(sizeof(DS3DBUFFER) == 64, "the buffer record's size field says 64");

enum DSInterface { IID_IDirectSound3DListener, IID_IDirectSound3DBuffer };

class IDirectSoundUnknown {
 public:
  virtual HRESULT QueryInterface(DSInterface id, void** out) = 0;
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;

 protected:
  virtual ~IDirectSoundUnknown() = default;
};

class IDirectSoundBuffer : public IDirectSoundUnknown {
 public:
  virtual HRESULT GetStatus(DWORD* status) = 0;
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                       DWORD* secondBytes, DWORD flags) = 0;
  virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT SetFrequency(DWORD frequency) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
};

class IDirectSound3DListener : public IDirectSoundUnknown {
 public:
  virtual HRESULT GetAllParameters(DS3DLISTENER* listener) = 0;
  virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
  // Applies the settings made with DS3D_DEFERRED; the stand-in's device, which has no mixing thread of its
  // own, also mixes here up to the platform clock.
  virtual HRESULT CommitDeferredSettings() = 0;
};

class IDirectSound3DBuffer : public IDirectSoundUnknown {
 public:
  virtual HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) = 0;
};

class IDirectSound8 : public IDirectSoundUnknown {
 public:
  virtual HRESULT SetCooperativeLevel(void* window, DWORD level) = 0;
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                    void* outer) = 0;
};

// device null: the default device.
HRESULT DirectSoundCreate8(const void* device, IDirectSound8** out, void* outer);
