/*
 * Reads a level's ambient sounds from a stream and drives them each frame. The constructor first
 * checks the two counts, then reads the templates and after them the instances, which look up
 * their template by name and keep a raw pointer to it. Update hands the listener's position to
 * each instance. The scene is tied to the sound main that existed when it was built, and both
 * updating and clearing check that it is still the current one.
 */
#include "engine/sound/CSndAmbientScene.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "engine/sound/CSndMain.h"

CSndAmbientTemplate* CSndAmbientScene::CFactory::CreateTemplate(CBaseStreamIn& in) {
  auto soundTemplate = std::make_unique<CSndAmbientTemplate>();
  if (!soundTemplate->Read(in)) return nullptr;
  return soundTemplate.release();
}

CSndAmbientScene::CSndAmbientScene(CBaseStreamIn& in, uint32_t, CFactory* factory, uint32_t seed)
    : m_random(seed), m_sound(CSndMain::Get()) {
  CFactory plain;
  CFactory& make = factory != nullptr ? *factory : plain;
  uint32_t templateCount = 0, instanceCount = 0;
  in >> templateCount >> instanceCount;
  // Widened to 64 bits so that large counts cannot wrap round. Two templates and three instances
  // need at least 2 * 10 + 3 * 28 = 104 bytes.
  const uint64_t least = uint64_t(templateCount) * CSndAmbientTemplate::kMinRecordBytes +
                         uint64_t(instanceCount) * CSndAmbientInstance::kMinRecordBytes;
  if (in.HasFailed() || least > in.Remaining()) {
    in.MarkFailed();
    return;
  }
  for (uint32_t i = 0; i < templateCount && !in.HasFailed(); ++i) {
    std::unique_ptr<CSndAmbientTemplate> soundTemplate(make.CreateTemplate(in));
    // A dropped template is skipped and reading goes on; instances that name it are dropped below.
    if (soundTemplate && !in.HasFailed()) m_templates.push_back(std::move(soundTemplate));
  }
  for (uint32_t i = 0; i < instanceCount && !in.HasFailed(); ++i) {
    uint32_t id = 0;
    std::string name, templateName;
    CMatVector3 position;
    float scale = 1.0f;
    in >> id >> name >> templateName >> position.x >> position.y >> position.z >> scale;
    // The whole record has been read by now, so each continue below leaves the stream at the next
    // instance.
    if (in.HasFailed()) break;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(scale))
      continue;
    const CSndAmbientTemplate* found = nullptr;
    for (const auto& t : m_templates) {
      // Of several templates with the same name, the first one read is used.
      if (t->GetName() == templateName) {
        found = t.get();
        break;
      }
    }
    // A sphere too large for a float is no place to be inside of.
    if (found == nullptr || !std::isfinite(found->GetRadius() * scale)) continue;
    auto instance = std::make_unique<CSndAmbientInstance>(found, name, id, position, m_random);
    instance->SetScale(scale);
    m_instances.push_back(std::move(instance));
  }
  if (in.HasFailed()) Clear();
}

CSndAmbientScene::~CSndAmbientScene() { Clear(); }

void CSndAmbientScene::Clear() {
  if (m_sound != nullptr && CSndMain::Get() != m_sound) {
    // The back-end went first and took its templates and mixer along: the handles are only forgotten.
    for (auto& instance : m_instances) (void)instance.release();
    for (auto& soundTemplate : m_templates) (void)soundTemplate.release();
  }
  // Instances go first because they point into the templates.
  m_instances.clear();
  m_templates.clear();
}

void CSndAmbientScene::Update(float seconds) {
  CSndMain* sound = CSndMain::Get();
  if (sound == nullptr || sound != m_sound) return;
  const CMatVector3 listener = sound->GetListener().translation;
  for (auto& instance : m_instances) instance->Update(listener, seconds);
}
