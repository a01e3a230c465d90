#include "engine/sound/CSndMain.h"

#include <algorithm>

#include "engine/sound/CSndMainNull.h"

CSndMain* CSndMain::s_instance = nullptr;

CSndSound::CSndSound(CSndSoundTemplate* soundTemplate)
    : m_group(soundTemplate->Is3D() ? 1 : 0), m_template(soundTemplate) {}

void CSndSound::SetVolume(float volume) {
  m_volume = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume();
}

void ReleaseSoundTemplate(CSndSoundTemplate* soundTemplate) {
  if (soundTemplate != nullptr && soundTemplate->DropRef()) {
    soundTemplate->Release();
    delete soundTemplate;
  }
}

void ReleaseSoundStream(CSndStream* stream) {
  if (stream != nullptr && stream->DropRef()) delete stream;
}

CSndMain::CSndMain() { s_instance = this; }

CSndMain::~CSndMain() {
  if (s_instance == this) s_instance = nullptr;
}

std::string CSndMain::LowerName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) {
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
  return FindTemplate(name);
}

CSndSound* CSndMain::CreateSound(const std::string& name, bool is3D, int spare, int maxChannels) {
  if (!LoadSoundTemplates(name, maxChannels, maxChannels, is3D, spare)) return nullptr;
  CSndSoundTemplate* soundTemplate = FindTemplate(name);
  return soundTemplate != nullptr ? soundTemplate->CreateSound() : nullptr;
}

void CreateSoundMain(int type, void* /*window*/) {
  if (CSndMain::Get() != nullptr) return;
  switch (type) {
    case kSndMainDirectSound:
    case kSndMainFMOD:
      // No mixer back-end is built into this program yet; the silent one stands in, as it does
      // whenever the mixer cannot start.
      new CSndMainNull();
      break;
    case kSndMainSilent:
      new CSndMainNull();
      break;
    default:
      break;
  }
}

void DestroySoundMain() { delete CSndMain::Get(); }
