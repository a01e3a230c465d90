/*
 * Drives sound through an FMOD Ex system and feeds it from the game's own file layer. The
 * constructor installs the file hooks, starts the mixer and makes the channel groups; after that,
 * sounds opened by path reach the hooks, which keep a CFsFileInput as their handle. Templates are
 * looked up by lower-case name, first among those already entered, then in the preloaded banks and
 * last as files. If the mixer did not start, m_started stays false and the calls do without FMOD,
 * returning defaults or objects without a sound.
 */
#include "engine/sound/fmodex/CSndMainFMODEx.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/sound/fmodex/CSndSoundFMODEx.h"
#include "engine/sound/fmodex/CSndStreamFMODEx.h"
#include "platform/win32/WinWave.h"

// ---- file hooks -----------------------------------------------------------------------------------------

FMOD_RESULT FmodFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle,
                         void** userdata) {
  // Names are handled as plain char strings, so a wide-character request is answered as not found.
  if (name == nullptr || unicode != 0 || !CFsFileSystem::Instance().FileExists(name, false))
    return FMOD_ERR_FILE_NOTFOUND;
  auto* file = new CFsFileInput(name, 1);
  if (!file->IsOpen()) {
    delete file;
    return FMOD_ERR_FILE_NOTFOUND;
  }
  // The file object now belongs to the mixer as its handle and is deleted in FmodFileClose.
  if (handle) *handle = file;
  if (filesize) *filesize = file->GetWindowSize();
  if (userdata) *userdata = nullptr;
  return FMOD_OK;
}

FMOD_RESULT FmodFileClose(void* handle, void*) {
  delete static_cast<CFsFileInput*>(handle);
  return FMOD_OK;
}

FMOD_RESULT FmodFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*) {
  auto* file = static_cast<CFsFileInput*>(handle);
  unsigned int got = 0;
  FMOD_RESULT result = FMOD_OK;
  // A file that is no longer open is treated as standing at its end, so nothing more is taken from
  // it.
  const uint32_t position = file->IsOpen() ? file->Tell() : file->GetWindowSize();
  const uint32_t length = file->GetWindowSize();
  // The sum is made in 64 bits so that a large request cannot wrap. At position 900 of 1000, a
  // request for 200 reads 100 bytes and reports end of file along with that count.
  if (uint64_t(position) + sizebytes > length) {
    const uint32_t remaining = position < length ? length - position : 0;
    file->Read(buffer, remaining);
    got = file->IsOpen() ? remaining : 0;
    result = FMOD_ERR_FILE_EOF;
  } else {
    file->Read(buffer, sizebytes);
    // Whether the file is still open after the read is the test for success; a failed read reports
    // 0 bytes and end of file.
    if (file->IsOpen()) {
      got = sizebytes;
    } else {
      result = FMOD_ERR_FILE_EOF;
    }
  }
  if (bytesread) *bytesread = got;
  return result;
}

FMOD_RESULT FmodFileSeek(void* handle, unsigned int pos, void*) {
  auto* file = static_cast<CFsFileInput*>(handle);
  const uint32_t length = file->GetWindowSize();
  // A target past the end parks the file at its end, so a following read gets 0 bytes. Seeking
  // exactly to the end is allowed.
  if (pos > length) {
    file->Seek(length);
    return FMOD_ERR_FILE_EOF;
  }
  file->Seek(pos);
  return file->IsOpen() ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

// ---- groups ---------------------------------------------------------------------------------------------

CSndSoundGroupFMODEx::~CSndSoundGroupFMODEx() {
  if (m_group != nullptr) m_group->release();
}
void CSndSoundGroupFMODEx::SetPitch(float pitch) {
  if (m_group != nullptr) m_group->setPitch(pitch);
}
void CSndSoundGroupFMODEx::SetVolume(float volume) {
  if (m_group != nullptr) m_group->setVolume(volume);
}
void CSndSoundGroupFMODEx::SetMuted(bool muted) {
  if (m_group != nullptr) m_group->setMute(muted);
}

// ---- the back-end ---------------------------------------------------------------------------------------

CSndMainFMODEx::CSndMainFMODEx() {
  // The two early returns leave different states: a failed create gives no system, while a failed
  // init leaves m_system set with m_started false. Calls into the mixer therefore test m_started,
  // and the destructor tests m_system so that a system that did not start is still released.
  if (FMOD_System_Create(&m_system) != FMOD_OK || m_system == nullptr) return;
  m_system->setFileSystem(FmodFileOpen, FmodFileClose, FmodFileRead, FmodFileSeek, -1);
  if (m_system->init(48, 0, nullptr) != FMOD_OK) return;
  m_started = true;
  // Applies to streams opened from now on, so it is set before any can be created.
  m_system->setStreamBufferSize(100, FMOD_TIMEUNIT_MS);
  for (int i = 0; i < kGroupCount; ++i) {
    char name[20];
    if (i == 3)
      std::snprintf(name, sizeof(name), "music");
    else if (i == 4)
      std::snprintf(name, sizeof(name), "voices");
    else
      std::snprintf(name, sizeof(name), "%3.3d", i);
    // Stays null if the group cannot be created; the wrapper is made anyway and its methods then
    // do nothing.
    FMOD::ChannelGroup* group = nullptr;
    m_system->createChannelGroup(name, &group);
    m_groups[i] = new CSndSoundGroupFMODEx(group);
    m_groups[i]->SetVolume(1.0f);
  }
}

CSndMainFMODEx::~CSndMainFMODEx() {
  if (m_system == nullptr) return;
  m_system->setFileSystem(nullptr, nullptr, nullptr, nullptr, -1);
  for (FMOD::Sound* bank : m_banks) bank->release();
  m_banks.clear();
  DeleteAllTemplates();
  // The wrappers release their channel groups, which belong to the system, so they must go before
  // it is closed and released.
  for (CSndSoundGroupFMODEx*& group : m_groups) {
    delete group;
    group = nullptr;
  }
  m_system->close();
  m_system->release();
}

void CSndMainFMODEx::Update() {
  if (m_started) m_system->update();
}

uint64_t CSndMainFMODEx::GetDSPClock() {
  if (!m_started) return 0;
  unsigned hi = 0, lo = 0;
  m_system->getDSPClock(&hi, &lo);
  // Joins the two halves into one 64-bit count: hi 1 and lo 5 give 4294967301.
  return (uint64_t(hi) << 32) + lo;
}

float CSndMainFMODEx::GetOutputRate() {
  // The rate reported when the mixer is not running, so callers that divide by it do not meet 0.
  int rate = 48000;
  if (m_started) m_system->getSoftwareFormat(&rate, nullptr, nullptr);
  return float(rate);
}

// The bank is kept open in m_banks because LoadSoundTemplates searches its sub-sounds by name and
// builds templates on them. A bank that cannot be opened is skipped without a message.
void CSndMainFMODEx::PreloadSound(const std::string& name) {
  if (!m_started) return;
  FMOD::Sound* bank = nullptr;
  if (m_system->createSound(name.c_str(), FMOD_DEFAULT, nullptr, &bank) == FMOD_OK && bank != nullptr)
    m_banks.push_back(bank);
}

bool CSndMainFMODEx::LoadSoundTemplates(const std::string& name, int, int maxChannels, bool is3D, int spare) {
  const std::string lower = LowerName(name);
  // A name already entered counts as loaded, whatever channel limit, 3D flag or spare value is
  // passed this time; the first call's settings stay.
  if (FindTemplate(lower) != nullptr) return true;
  for (FMOD::Sound* bank : m_banks) {
    int count = 0;
    bank->getNumSubSounds(&count);
    for (int i = 0; i < count; ++i) {
      FMOD::Sound* sub = nullptr;
      char subName[256];
      if (bank->getSubSound(i, &sub) != FMOD_OK || sub == nullptr || sub->getName(subName, 256) != FMOD_OK)
        continue;
      // Only the requested name was lowered; the bank's names keep their own case, hence the
      // comparison without case. The first match in loading order wins, and a bank entry takes
      // precedence over a file of the same name.
      if (strcasecmp(subName, lower.c_str()) == 0) {
        AddTemplate(lower, new CSndSoundTemplateFMODEx(this, sub, maxChannels, is3D, spare));
        return true;
      }
    }
  }
  std::string path;
  if (!FindSoundFile(lower, this, &path)) return false;
  // Entered even when the file cannot be decoded: such a template never plays.
  AddTemplate(lower, new CSndSoundTemplateFMODEx(this, path, maxChannels, is3D));
  return true;
}

void CSndMainFMODEx::ReportRefused(const std::string& path, const void* bytes, size_t size) {
  std::vector<uint8_t> read;
  // Loads the file itself when the caller has no bytes at hand, up to 64 << 20 = 67108864 bytes.
  // If nothing is loaded, size becomes 0 and decides the reason below.
  if (bytes == nullptr) {
    constexpr uint32_t kMaxLook = 64u << 20;
    CFsFileInput file(path, 3);
    if (file.IsOpen() && file.GetWindowSize() <= kMaxLook) {
      read.resize(file.GetWindowSize());
      if (!read.empty() && !file.Read(read.data(), uint32_t(read.size()))) read.clear();
    }
    bytes = read.data();
    size = read.size();
  }
  const auto* data = static_cast<const uint8_t*>(bytes);
  std::string why = "it is no WAVE, MP3 or Ogg Vorbis sound the mixer decodes, or it is damaged";
  Win32::Wave::Layout layout;
  if (size == 0) {
    why = "it is empty or cannot be read";
  } else if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
    // A WAVE's reason comes from the rule the decoder follows; one it takes is refused for its samples.
    if (Win32::Wave::ReadLayout(data, size, &layout, &why)) why = "its samples cannot be decoded";
  }
  Win32::Wave::ReportRefused(path, why);
}

CSndStream* CSndMainFMODEx::CreateStreamFromMemory(const void* data, unsigned size, bool copy) {
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof(info);
  // A memory block has no file size to ask for, so FMOD needs its length here.
  info.length = size;
  FMOD_MODE mode = FMOD_2D | FMOD_SOFTWARE | FMOD_CREATESTREAM | FMOD_OPENMEMORY | FMOD_ACCURATETIME;
  // Without a copy, FMOD reads the caller's block in place, so it must stay valid and unchanged
  // until the stream is released.
  if (!copy) mode |= FMOD_OPENMEMORY_POINT;
  FMOD::Sound* sound = nullptr;
  if (!m_started || data == nullptr ||
      m_system->createStream(static_cast<const char*>(data), mode, &info, &sound) != FMOD_OK)
    sound = nullptr;
  // A refused or missing block still yields a stream object, one with a null sound, so the result
  // is not null on failure.
  return new CSndStreamFMODEx(this, sound);
}

CSndStream* CSndMainFMODEx::CreateStreamFromFile(const std::string& name) {
  std::string path;
  // Null is returned just for a name that finds no file. A file that was found but cannot be
  // opened gives a stream with a null sound, and the reason is logged if the mixer is running.
  if (!FindSoundFile(name, this, &path)) return nullptr;
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof(info);
  FMOD::Sound* sound = nullptr;
  if (!m_started ||
      m_system->createStream(path.c_str(), FMOD_2D | FMOD_SOFTWARE | FMOD_CREATESTREAM | FMOD_ACCURATETIME,
                             &info, &sound) != FMOD_OK) {
    if (m_started) ReportRefused(path, nullptr, 0);
    sound = nullptr;
  }
  return new CSndStreamFMODEx(this, sound);
}

CSndPlaylist* CSndMainFMODEx::CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) {
  return new CSndPlaylistFMODEx(streams, this, m_started ? m_system : nullptr, is3D);
}

void CSndMainFMODEx::SetListener(const CMatMatrix43& transform, float frameSeconds) {
  // Called before the m_started test, so the listener is taken even without a mixer; only the
  // hand-over to FMOD is skipped.
  const CSndListener listener = TakeListener(transform, frameSeconds);
  if (!m_started) return;
  const FMOD_VECTOR position{listener.position.x, listener.position.y, listener.position.z};
  const FMOD_VECTOR velocity{listener.velocity.x, listener.velocity.y, listener.velocity.z};
  const FMOD_VECTOR forward{listener.forward.x, listener.forward.y, listener.forward.z};
  const FMOD_VECTOR up{listener.up.x, listener.up.y, listener.up.z};
  m_system->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

void CSndMainFMODEx::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
  if (m_started) m_system->set3DSettings(dopplerScale, distanceFactor, rolloffScale);
}

void CSndMainFMODEx::SetMuted(bool muted) {
  // The entries are null when the constructor returned early, so each is checked; the base class
  // is told in either case.
  for (CSndSoundGroupFMODEx* group : m_groups)
    if (group != nullptr) group->SetMuted(muted);
  CSndMain::SetMuted(muted);
}

CSndSoundGroup* CSndMainFMODEx::GetGroup(unsigned index) {
  // Gives a stand-by group instead of null, so callers can set volume or pitch without a check.
  // GetChannelGroup returns null in the same cases, as its result goes to FMOD.
  if (index >= unsigned(kGroupCount) || m_groups[index] == nullptr) return &m_nullGroup;
  return m_groups[index];
}

FMOD::ChannelGroup* CSndMainFMODEx::GetChannelGroup(int index) const {
  if (index < 0 || index >= kGroupCount || m_groups[index] == nullptr) return nullptr;
  return m_groups[index]->GetChannelGroup();
}

void* CSndMainFMODEx::GetOutputHandle() {
  void* handle = nullptr;
  if (m_started) m_system->getOutputHandle(&handle);
  return handle;
}
