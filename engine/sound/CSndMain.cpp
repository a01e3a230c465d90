/*
 * Holds what the back-ends share: the process-wide pointer, the template table keyed by
 * lower-cased name, reference release and file lookup. Constructing a back-end registers it, and
 * destroying it clears the pointer. A request for a sound loads the template if it is not yet
 * known, finds it in the table and asks it to make the sound. A template leaves the table when its
 * last reference is released, or with all others in DeleteAllTemplates.
 */
#include "engine/sound/CSndMain.h"

#include <algorithm>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/sound/CSndMainNull.h"
#include "engine/sound/dx8/CSndMainDX8.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"

CSndMain* CSndMain::s_instance = nullptr;

CSndSound::CSndSound(CSndSoundTemplate* soundTemplate)
    : m_group(soundTemplate->Is3D() ? 1 : 0), m_template(soundTemplate) {}

void CSndSound::SetVolume(float volume) {
  m_volume = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume();
}

void ReleaseSoundTemplate(CSndSoundTemplate* soundTemplate) {
  if (soundTemplate != nullptr && soundTemplate->DropRef()) {
    // The template leaves the table before it is deleted, otherwise a later lookup would return a
    // dangling pointer.
    soundTemplate->Release();
    delete soundTemplate;
  }
}

void ReleaseSoundStream(CSndStream* stream) {
  if (stream != nullptr && stream->DropRef()) delete stream;
}

CSndMain::CSndMain() { s_instance = this; }

CSndMain::~CSndMain() {
  // If another object has registered itself since, its pointer is left alone.
  if (s_instance == this) s_instance = nullptr;
}

std::string CSndMain::LowerName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) {
    // Only A to Z change, whatever the locale, so a key is the same on every machine.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

CSndSoundTemplate* CSndMain::FindTemplate(const std::string& name) const {
  auto it = m_templates.find(LowerName(name));
  return it == m_templates.end() ? nullptr : it->second;
}

void CSndMain::RemoveTemplate(CSndSoundTemplate* soundTemplate) {
  for (auto it = m_templates.begin(); it != m_templates.end(); ++it) {
    if (it->second == soundTemplate) {
      m_templates.erase(it);
      return;
    }
  }
}

void CSndMain::DeleteAllTemplates() {
  std::map<std::string, CSndSoundTemplate*> templates;
  // The table is emptied first, so nothing reached while deleting can find a half-deleted
  // template. Reference counts are ignored here: pointers still held elsewhere are dead
  // afterwards.
  templates.swap(m_templates);
  for (auto& entry : templates) delete entry.second;
}

CSndSoundTemplate* CSndMain::GetSoundTemplate(const std::string& name, bool is3D, int spare,
                                              int maxChannels) {
  if (CSndSoundTemplate* known = FindTemplate(name)) {
    known->AddRef();
    return known;
  }
  if (!LoadSoundTemplates(name, maxChannels, maxChannels, is3D, spare)) return nullptr;
  // A new template starts with one reference, which passes to the caller, so only the known one
  // above needs AddRef.
  return FindTemplate(name);
}

CSndSound* CSndMain::CreateSound(const std::string& name, bool is3D, int spare, int maxChannels) {
  if (!LoadSoundTemplates(name, maxChannels, maxChannels, is3D, spare)) return nullptr;
  CSndSoundTemplate* soundTemplate = FindTemplate(name);
  return soundTemplate != nullptr ? soundTemplate->CreateSound() : nullptr;
}

CSndListener CSndMain::TakeListener(const CMatMatrix43& transform, float frameSeconds) {
  CSndListener listener;
  listener.position = transform.translation;
  const CMatVector3 moved = listener.position - m_listener.translation;
  // Moving 3 units in 0.5 seconds gives 6 units per second.
  listener.velocity = frameSeconds > 0.0f ? moved * (1.0f / frameSeconds) : moved;
  listener.forward = transform.rotation.row[2];
  listener.up = transform.rotation.row[1];
  m_listener = transform;
  return listener;
}

bool IsSoundNameContained(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Whole segments are compared, so "a..b" passes and "a/../b" does not. The last segment sets
  // start to size + 1, which ends the loop.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool FindSoundFile(const std::string& name, CSndMain* main, std::string* path) {
  if (main == nullptr || !IsSoundNameContained(name)) return false;
  std::string converted = name;
  for (char& c : converted) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  CFsFileSystem& files = CFsFileSystem::Instance();
  for (const std::string& directory : main->GetSoundDirectories()) {
    // Joined without a separator, so a directory other than the empty one has to end in its own.
    const std::string candidate = directory + converted;
    if (files.FileExists(candidate, false)) {
      if (path != nullptr) *path = candidate;
      return true;
    }
  }
  return false;
}

void CreateSoundMain(int type, void* window) {
  if (CSndMain::Get() != nullptr) return;
  switch (type) {
    case kSndMainDirectSound: {
      auto* directSound = new CSndMainDX8(window);
      if (!directSound->IsStarted()) {
        // Deleting the failed back-end clears the process-wide pointer; the silent one then
        // registers itself in its constructor, which is why the result of new is not kept.
        delete directSound;
        new CSndMainNull();
      }
      break;
    }
    case kSndMainFMOD: {
      auto* mixer = new CSndMainFMODEx();
      if (!mixer->IsStarted()) {
        delete mixer;
        new CSndMainNull();
      }
      break;
    }
    case kSndMainSilent:
      new CSndMainNull();
      break;
    // An unknown kind creates nothing, and Get stays null.
    default:
      break;
  }
}

void DestroySoundMain() { delete CSndMain::Get(); }
