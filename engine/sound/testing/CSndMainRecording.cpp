#include "engine/sound/testing/CSndMainRecording.h"

#include <algorithm>

CSndSound* CSndSoundTemplateRecording::CreateSound() { return new CSndSoundRecording(this, m_owner); }

void CSndSoundTemplateRecording::Release() { m_owner->RemoveTemplate(this); }

CSndSoundRecording::CSndSoundRecording(CSndSoundTemplateRecording* soundTemplate, CSndMainRecording* owner)
    : CSndSound(soundTemplate), m_owner(owner) {
  m_owner->sounds.push_back(this);
}

CSndSoundRecording::~CSndSoundRecording() {
  auto& sounds = m_owner->sounds;
  sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
}

bool CSndSoundRecording::Play(bool loop, bool linear, uint64_t) {
  ++plays;
  linearRolloff = linear;
  m_playing = true;
  m_looping = loop;
  return true;
}

void CSndSoundRecording::Stop(uint64_t) {
  ++stops;
  m_playing = false;
}

CSndMainRecording::~CSndMainRecording() { DeleteAllTemplates(); }

bool CSndMainRecording::LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels,
                                           bool is3D, int spare) {
  loads.push_back({name, bufferCount, maxChannels, is3D, spare});
  if (!FindTemplate(name)) AddTemplate(LowerName(name), new CSndSoundTemplateRecording(this, name, is3D));
  return true;
}
