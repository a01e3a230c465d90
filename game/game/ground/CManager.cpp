/*
 * Owns the running layer blends and the marks on the ground, and advances both in Update. A mark
 * starts in m_active and moves to m_retired when its fade-out begins, so fading marks no longer
 * count against m_limit. AddDecal also hands out a reference, which may outlast the manager.
 */
#include "game/game/ground/CManager.h"

#include <utility>

#include "game/visual/terrain/CWorld.h"

namespace Game::Ground {

IManager::IManager(PatchGround::CWorld* world, const CDynamicDecalTemplates* templates)
    : m_world(world), m_templates(templates) {
  if (m_world == nullptr) return;
  // Layer ids are noted here once, and StartBlend ignores an id that isn't among them.
  for (const auto& [id, value] : m_world->GetBlendableLayers()) m_layers[id] = id;
}

IManager::~IManager() {
  // Marks may still be referenced elsewhere, so each is cut off from the terrain before the lists
  // let go of it.
  for (const CDecalRef& d : m_active) d->Detach();
  for (const CDecalRef& d : m_retired) d->Detach();
  m_blends.clear();
  m_layers.clear();
  m_active.clear();
  m_retired.clear();
}

CDecalRef IManager::AddDecal(const CDynamicDecalTemplate& decalTemplate, float x, float z, float angle,
                             float minHeight, float maxHeight, float opacityScale, float delay,
                             int32_t sortOffset, bool skipFadeIn, float timeOffset) {
  ++m_counter;
  CDecalRef decal(new DynamicDecal::CDecal(decalTemplate, m_world, x, z, angle, minHeight, maxHeight,
                                           opacityScale, delay, sortOffset, m_counter, skipFadeIn,
                                           timeOffset));
  m_active.push_back(decal);
  return decal;
}

void IManager::StartBlend(uint32_t layer, const CBlendRequest& request) {
  auto it = m_layers.find(layer);
  if (it == m_layers.end()) return;
  // A layer has at most one blend. The new one starts from the layer's present value, so replacing
  // a blend midway causes no jump.
  for (auto b = m_blends.begin(); b != m_blends.end(); ++b) {
    if (b->layer == layer) {
      m_blends.erase(b);
      break;
    }
  }
  float v = 0.0f;
  for (const auto& [id, value] : m_world->GetBlendableLayers())
    if (id == layer) v = value;
  CBlend blend;
  blend.layer = layer;
  blend.request = request;
  // Clamps the start to 0 to 1; v == v fails only for a value that is not a number, which becomes
  // 0.
  blend.start = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : (v == v ? v : 0.0f));
  m_blends.push_back(blend);
}

void IManager::Update(float seconds) {
  for (auto b = m_blends.begin(); b != m_blends.end();) {
    // A duration of none or not a number ends the blend without a value.
    if (!(b->request.duration > b->elapsed)) {
      b = m_blends.erase(b);
      continue;
    }
    b->elapsed += seconds;
    const float ratio = b->elapsed / b->request.duration;
    if (m_world != nullptr)
      m_world->SetLayerBlend(b->layer, b->start + (b->request.target - b->start) * ratio);
    ++b;
  }
  // Retired marks go first, so one that retires in the loop below isn't updated twice in this
  // call.
  for (size_t i = 0; i < m_retired.size();) {
    if (!m_retired[i]->Update(seconds, false)) {
      m_retired.erase(m_retired.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < m_active.size();) {
    CDecalRef decal = m_active[i];
    // The size is read again for each mark: with a limit of 2 and 4 active, the oldest two past
    // their minimum life start to fade, and then the pressure ends.
    const bool fadeEarly = m_limit < m_active.size();
    const bool alive = decal->Update(seconds, fadeEarly);
    if (alive && decal->GetState() != DynamicDecal::CDecal::kFadeOut) {
      ++i;
      continue;
    }
    m_active.erase(m_active.begin() + std::ptrdiff_t(i));
    if (alive) m_retired.push_back(decal);
  }
}

}  // namespace Game::Ground
