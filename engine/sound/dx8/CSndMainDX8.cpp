/*
 * Plays sounds through DirectSound. A template opens one WAVE file and owns a pool of buffers that
 * each hold its data; a sound borrows one of them as a voice when it plays. A voice is a slot
 * number with a serial, and each sound reaches its buffer through the template, which returns
 * nothing once the slot has gone to a newer voice. The back-end owns the device and the 3D
 * listener, and deletes its templates before releasing either. Muting stops all buffers and makes
 * Play fail until it is lifted.
 */
#include "engine/sound/dx8/CSndMainDX8.h"

#include <algorithm>
#include <cmath>

#include "code_shared/fs/CFsFileSystem.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinWave.h"

// ---- templates ------------------------------------------------------------------------------------------

CSndSoundTemplateDX8::CSndSoundTemplateDX8(CSndMainDX8* owner, const std::string& path, int bufferCount,
                                           int maxChannels, bool is3D)
    : CSndSoundTemplate(is3D),
      m_owner(owner),
      m_flags(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | (is3D ? DSBCAPS_CTRL3D : 0)),
      m_maxChannels(maxChannels) {
  // The reader stays open as a member because buffers created later, or refilled after a loss,
  // read the data again.
  m_haveWave = m_wave.Open(path);
  if (m_haveWave) {
    const WAVEFORMATEX* format = m_wave.GetFormat();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(format);
    // Some formats carry cbSize extra bytes behind the structure. With a cbSize of 32, 18 + 32 =
    // 50 bytes are copied.
    m_format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + format->cbSize);
    m_dataSize = m_wave.GetSize();
  } else {
    Win32::Wave::ReportRefused(path, m_wave.GetRefusal());
    // A file the WAVE reader cannot open plays silence: its buffers get a plain format and no bytes.
    WAVEFORMATEX silent{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&silent);
    m_format.assign(bytes, bytes + sizeof(silent));
  }
  const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  // 88200 bytes at 44100 bytes per second last 2 seconds. Without data the length is given as 1
  // second.
  m_length = m_dataSize > 0 ? float(m_dataSize) / float(format->nAvgBytesPerSec) : 1.0f;
  m_description.dwSize = 36;
  m_description.dwFlags = m_flags;
  // DirectSound refuses buffers below DSBSIZE_MIN, so tiny files get a larger buffer, and
  // FillBuffer pads the rest with silence.
  m_description.dwBufferBytes = std::max<uint32_t>(m_dataSize, DSBSIZE_MIN);
  // Points into m_format, which must not be resized from here on: every later CreateBuffer reads
  // the format through this pointer.
  m_description.lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(m_format.data());
  // A buffer that cannot be created here is just absent from the pool; FindFreeBuffer may try
  // again later.
  for (int i = 0; i < bufferCount; ++i) CreateBuffer();
}

CSndSoundTemplateDX8::~CSndSoundTemplateDX8() {
  for (Slot& slot : m_slots) {
    // QueryInterface added a reference of its own, so the 3D interface and the buffer are each
    // released.
    if (slot.buffer3D != nullptr) slot.buffer3D->Release();
    if (slot.buffer != nullptr) slot.buffer->Release();
  }
}

CSndSound* CSndSoundTemplateDX8::CreateSound() { return new CSndSoundDX8(this); }

int CSndSoundTemplateDX8::GetSampleRate() {
  return int(reinterpret_cast<const WAVEFORMATEX*>(m_format.data())->nSamplesPerSec);
}

void CSndSoundTemplateDX8::Release() { m_owner->RemoveTemplate(this); }

bool CSndSoundTemplateDX8::CreateBuffer() {
  IDirectSound8* device = m_owner->GetDevice();
  IDirectSoundBuffer* buffer = nullptr;
  if (device == nullptr || FAILED(device->CreateSoundBuffer(&m_description, &buffer, nullptr)) ||
      buffer == nullptr)
    return false;
  FillBuffer(buffer);
  IDirectSound3DBuffer* buffer3D = nullptr;
  if (m_flags & DSBCAPS_CTRL3D) {
    void* found = nullptr;
    if (SUCCEEDED(buffer->QueryInterface(IID_IDirectSound3DBuffer, &found)))
      buffer3D = static_cast<IDirectSound3DBuffer*>(found);
  }
  // Added only once the buffer exists, so a failure leaves the pool unchanged. Without a 3D
  // interface the slot still plays, but unplaced.
  m_slots.push_back({buffer, buffer3D, 0});
  return true;
}

bool CSndSoundTemplateDX8::FillBuffer(IDirectSoundBuffer* buffer) {
  bool stillLost = false;
  // The memory of a lost buffer cannot be locked, so it is restored first. Whether it had been
  // lost does not matter here, as it is filled either way.
  RestoreBuffer(buffer, &stillLost);
  if (stillLost) return false;
  void* area = nullptr;
  DWORD areaBytes = 0;
  // Locking the full size from offset 0 never wraps round, so the second area is not asked for.
  if (FAILED(buffer->Lock(0, m_description.dwBufferBytes, &area, &areaBytes, nullptr, nullptr, 0)))
    return false;
  uint32_t read = 0;
  bool ok = true;
  // All buffers of the template share one reader, which may stand anywhere after the previous
  // fill.
  if (m_haveWave) ok = m_wave.Rewind() && m_wave.Read(areaBytes, static_cast<uint8_t*>(area), &read);
  // 8-bit samples are unsigned with their middle at 0x80, while wider ones are signed and rest at
  // 0.
  const uint8_t silence =
      reinterpret_cast<const WAVEFORMATEX*>(m_format.data())->wBitsPerSample == 8 ? 0x80 : 0;
  // If 600 of 1000 bytes arrive, the last 400 are overwritten, so no old memory is heard.
  if (read < areaBytes)
    std::fill(static_cast<uint8_t*>(area) + read, static_cast<uint8_t*>(area) + areaBytes, silence);
  // A failed read must not return before this, or the buffer would stay locked.
  buffer->Unlock(area, areaBytes, nullptr, 0);
  return ok;
}

// True means the memory came back but its contents did not, so the caller has to fill it. False
// means that nothing was lost or that the buffer is still lost; stillLost tells the two apart.
bool CSndSoundTemplateDX8::RestoreBuffer(IDirectSoundBuffer* buffer, bool* stillLost) {
  if (stillLost != nullptr) *stillLost = false;
  DWORD status = 0;
  if (FAILED(buffer->GetStatus(&status)) || !(status & DSBSTATUS_BUFFERLOST)) return false;
  // A device that stays lost (an inactive application) must not hold the frame: a few tries, then the
  // buffer counts as silent.
  for (int attempt = 0; attempt < kRestoreTries; ++attempt) {
    if (buffer->Restore() != DSERR_BUFFERLOST) return true;
    // No wait follows the last try, since nothing would come after it.
    if (attempt + 1 < kRestoreTries) Win32::Sleep(kRestoreWaitMs);
  }
  if (stillLost != nullptr) *stillLost = true;
  return false;
}

// Returns the first slot that is not playing, or grows the pool by one. At the limit with every
// buffer busy it gives -1: a playing sound is never cut off for a new one.
int CSndSoundTemplateDX8::FindFreeBuffer() {
  for (size_t i = 0; i < m_slots.size(); ++i) {
    DWORD status = 0;
    m_slots[i].buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) return int(i);
  }
  if (int(m_slots.size()) >= m_maxChannels || !CreateBuffer()) return -1;
  // CreateBuffer appends, so the new slot is the last.
  return int(m_slots.size()) - 1;
}

bool CSndSoundTemplateDX8::AllocateVoice(SSndVoiceDX8* voice) {
  const int index = FindFreeBuffer();
  if (index < 0) return false;
  voice->slot = index;
  voice->serial = m_nextSerial++;
  // Writing the new serial into the slot cuts off whichever sound used this buffer before.
  m_slots[size_t(index)].serial = voice->serial;
  IDirectSoundBuffer* buffer = m_slots[size_t(index)].buffer;
  bool stillLost = false;
  // Restored memory has no defined contents, so it is filled again before anyone plays it.
  if (RestoreBuffer(buffer, &stillLost)) FillBuffer(buffer);
  return !stillLost;
}

void CSndSoundTemplateDX8::StopVoice(const SSndVoiceDX8& voice) {
  IDirectSoundBuffer* buffer = GetBuffer(voice);
  if (buffer == nullptr) return;
  buffer->Stop();
  // DirectSound keeps the position on Stop. Without the rewind, the next sound to get this buffer
  // would begin in the middle.
  buffer->SetCurrentPosition(0);
}

void CSndSoundTemplateDX8::StopAll() {
  for (Slot& slot : m_slots) {
    slot.buffer->Stop();
    slot.buffer->SetCurrentPosition(0);
  }
}

IDirectSoundBuffer* CSndSoundTemplateDX8::GetBuffer(const SSndVoiceDX8& voice) const {
  // A handle that was never given out, or whose buffer went to a newer voice, reaches nothing.
  if (voice.slot < 0 || size_t(voice.slot) >= m_slots.size()) return nullptr;
  const Slot& slot = m_slots[size_t(voice.slot)];
  // Say one sound holds slot 0 with serial 5, finishes, and another then takes slot 0 with serial
  // 6. The first sound's Stop now finds 5 against 6, gets null and leaves the second one playing.
  return slot.serial == voice.serial ? slot.buffer : nullptr;
}

IDirectSound3DBuffer* CSndSoundTemplateDX8::Get3DBuffer(const SSndVoiceDX8& voice) const {
  // This also checks the slot's range, so the index below is valid.
  if (GetBuffer(voice) == nullptr) return nullptr;
  return m_slots[size_t(voice.slot)].buffer3D;
}

// ---- sounds ---------------------------------------------------------------------------------------------

CSndSoundDX8::CSndSoundDX8(CSndSoundTemplateDX8* soundTemplate) : CSndSound(soundTemplate) {
  m_3d.dwSize = 64;
  // Cones of 360 degrees make the sound equally loud in all directions.
  m_3d.dwInsideConeAngle = 360;
  m_3d.dwOutsideConeAngle = 360;
  m_3d.vConeOrientation = {0, 0, 1};
  m_3d.lConeOutsideVolume = 1;
  m_3d.flMinDistance = 0.0f;
  m_3d.flMaxDistance = 10.0f;
  m_3d.dwMode = DS3DMODE_NORMAL;
}

// Uses the template, which therefore has to outlive its sounds.
CSndSoundDX8::~CSndSoundDX8() { Template()->StopVoice(m_voice); }

LONG CSndSoundDX8::VolumeToBuffer(float volume) {
  // Written as a negation so that NaN ends up at silence too.
  if (!(volume > 0.0f)) return DSBVOLUME_MIN;
  // The result is in hundredths of a decibel: 1 gives 0, 0.5 gives -2000 (20 dB down), and values
  // just above 0 approach -4000.
  return LONG((1.0f - std::min(volume, 1.0f)) * -4000.0f);
}

bool CSndSoundDX8::Play(bool loop, bool, uint64_t) {
  CSndSoundTemplateDX8* soundTemplate = Template();
  if (soundTemplate->GetOwner()->IsMuted()) return false;
  // Frees the sound's own buffer first, so a restart can take it again even when the pool is at
  // its limit.
  soundTemplate->StopVoice(m_voice);
  if (!soundTemplate->AllocateVoice(&m_voice)) return false;
  IDirectSoundBuffer* buffer = soundTemplate->GetBuffer(m_voice);
  if (buffer == nullptr) return false;
  const DWORD flags = soundTemplate->GetFlags();
  // The buffer may still have the pitch and volume of its previous user, so both are set before it
  // starts. ApplyPitch finds the buffer through m_voice, which is valid only after AllocateVoice.
  if (flags & DSBCAPS_CTRLFREQUENCY) ApplyPitch();
  if (flags & DSBCAPS_CTRLVOLUME) buffer->SetVolume(VolumeToBuffer(m_volume));
  if (IDirectSound3DBuffer* buffer3D = soundTemplate->Get3DBuffer(m_voice)) {
    // A buffer whose place could not be set does not start, and the caller hears of it.
    if (FAILED(buffer3D->SetAllParameters(&m_3d, DS3D_IMMEDIATE))) return false;
  }
  return SUCCEEDED(buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0));
}

void CSndSoundDX8::Stop(uint64_t) { Template()->StopVoice(m_voice); }

bool CSndSoundDX8::IsPlaying() {
  IDirectSoundBuffer* buffer = Template()->GetBuffer(m_voice);
  DWORD status = 0;
  return buffer != nullptr && SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

void CSndSoundDX8::ApplyVolume() {
  // The same mapping as Play, so a volume sounds the same before and after a change.
  if (IDirectSoundBuffer* buffer = Template()->GetBuffer(m_voice))
    buffer->SetVolume(VolumeToBuffer(m_volume));
}

void CSndSoundDX8::ApplyPitch() {
  IDirectSoundBuffer* buffer = Template()->GetBuffer(m_voice);
  // A rate of 22050 with a pitch of 2 gives 44100 Hz.
  const float frequency = float(Template()->GetSampleRate()) * m_pitch;
  // Converting NaN, a negative or a too large float to DWORD is undefined; 4.0e9 lies just below
  // the limit of 4294967295. A refused value leaves the frequency as it was.
  if (buffer != nullptr && std::isfinite(frequency) && frequency >= 0.0f && frequency < 4.0e9f)
    buffer->SetFrequency(DWORD(frequency));
}

void CSndSoundDX8::ApplyDistances() {
  // Only the record changes. The buffer gets the distances with the next Play, or with the next
  // ApplyPosition while it plays.
  m_3d.flMinDistance = m_minDistance;
  m_3d.flMaxDistance = m_maxDistance;
}

void CSndSoundDX8::ApplyPosition() {
  // The place goes into the record the next Play sets, and at once to a playing 3D buffer.
  m_3d.vPosition = {m_position.x, m_position.y, m_position.z};
  IDirectSound3DBuffer* buffer3D = Template()->Get3DBuffer(m_voice);
  if (buffer3D != nullptr && IsPlaying()) buffer3D->SetAllParameters(&m_3d, DS3D_IMMEDIATE);
}

// ---- the back-end ---------------------------------------------------------------------------------------

CSndMainDX8::CSndMainDX8(void* window) {
  if (FAILED(DirectSoundCreate8(nullptr, &m_device, nullptr)) || m_device == nullptr) {
    m_device = nullptr;
    return;
  }
  // Setting the primary buffer's format below requires at least the priority level.
  m_device->SetCooperativeLevel(window, DSSCL_PRIORITY);
  DSBUFFERDESC description{};
  description.dwSize = 36;
  // Size and format stay zero, as DirectSound demands when a primary buffer is created.
  description.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  if (SUCCEEDED(m_device->CreateSoundBuffer(&description, &primary, nullptr)) && primary != nullptr) {
    // Two 16-bit channels make 4 bytes per frame, and 22050 * 4 = 88200 bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    primary->SetFormat(&format);
    primary->Release();
  }
  // The listener interface is available only from a primary buffer created with 3D control.
  description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  primary = nullptr;
  if (SUCCEEDED(m_device->CreateSoundBuffer(&description, &primary, nullptr)) && primary != nullptr) {
    void* found = nullptr;
    if (SUCCEEDED(primary->QueryInterface(IID_IDirectSound3DListener, &found)))
      m_listener = static_cast<IDirectSound3DListener*>(found);
    // The listener holds its own reference, so the buffer's can be dropped.
    primary->Release();
  }
  m_listenerRecord.dwSize = 64;
  if (m_listener != nullptr) m_listener->GetAllParameters(&m_listenerRecord);
}

CSndMainDX8::~CSndMainDX8() {
  // Has to happen here: the templates release buffers that belong to the device, and the base
  // destructor does not delete them.
  DeleteAllTemplates();
  if (m_listener != nullptr) m_listener->Release();
  if (m_device != nullptr) m_device->Release();
}

void CSndMainDX8::Update() {
  // Every listener setting is applied at once; the commit once a frame is where a device without a mixing
  // thread of its own mixes.
  if (m_listener != nullptr) m_listener->CommitDeferredSettings();
}

bool CSndMainDX8::LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels, bool is3D,
                                     int) {
  // The first load decides; a later call with other counts or another 3D flag changes nothing.
  if (FindTemplate(name) != nullptr) return true;
  if (!IsSoundNameContained(name)) return false;
  for (const std::string& directory : m_directories) {
    // The name as given: neither lower-cased nor converted.
    const std::string path = directory + name;
    if (!CFsFileSystem::Instance().FileExists(path, false)) continue;
    // A file that exists but cannot be read still gets its entry, and then plays silence.
    AddTemplate(LowerName(name), new CSndSoundTemplateDX8(this, path, bufferCount, maxChannels, is3D));
    return true;
  }
  return false;
}

CSndSoundTemplate* CSndMainDX8::GetSoundTemplate(const std::string& name, bool, int spare, int maxChannels) {
  // This back-end's templates are two-dimensional whatever the caller asks.
  if (CSndSoundTemplate* known = FindTemplate(name)) {
    known->AddRef();
    return known;
  }
  // All maxChannels buffers are created at once, so playing normally needs no new ones.
  if (!LoadSoundTemplates(name, maxChannels, maxChannels, false, spare)) return nullptr;
  return FindTemplate(name);
}

CSndSound* CSndMainDX8::CreateSound(const std::string& name, bool, int spare, int) {
  // Three buffers of a two-dimensional template, whatever the caller's 3D flag and limit.
  if (!LoadSoundTemplates(name, 3, 3, false, spare)) return nullptr;
  CSndSoundTemplate* soundTemplate = FindTemplate(name);
  return soundTemplate != nullptr ? soundTemplate->CreateSound() : nullptr;
}

void CSndMainDX8::SetListener(const CMatMatrix43& transform, float frameSeconds) {
  // Called even without a 3D listener, because it stores the transform that GetListener returns.
  // The m_listener tested below is DirectSound's interface and hides the base's transform of the
  // same name.
  const CSndListener listener = TakeListener(transform, frameSeconds);
  if (m_listener != nullptr)
    m_listener->SetPosition(listener.position.x, listener.position.y, listener.position.z, DS3D_IMMEDIATE);
}

void CSndMainDX8::SetMuted(bool muted) {
  m_muted = muted;
  // Sounds stopped by muting do not resume afterwards; they have to be played again.
  if (!muted) return;
  // The cast relies on the table holding only templates that this back-end's LoadSoundTemplates
  // made.
  for (const auto& entry : GetTemplates()) static_cast<CSndSoundTemplateDX8*>(entry.second)->StopAll();
}
