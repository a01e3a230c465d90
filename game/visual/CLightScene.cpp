/*
 * Reads the lighting of a level and hands the chosen variant's lamps to the render list. The
 * stream holds the settings records, the lamp kinds, the lamps and then one light-map blob per
 * settings record, and Read must take them in that order. Lamps refer to their kind by position in
 * the list and hold plain pointers to parameters owned by the map. Settings are kept for all eight
 * variants, but lamps and light maps only for the chosen one.
 */
#include "game/visual/CLightScene.h"

#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspLight.h"
#include "engine/scene/CScnList.h"

namespace Visual {

namespace {

// The smallest records: a variant (index, 14 x 3 floats, 5 empty strings, flags), a parameter, a lamp.
constexpr uint64_t kLightVariantMinBytes = 1 + 14 * 12 + 5 * 4 + 4;
// Comes to 102 bytes: kind, spot, mask, an empty name, three groups of seven floats, frequency and
// amplitude.
constexpr uint64_t kLightParameterMinBytes = 1 + 1 + 4 + 4 + 3 * 28 + 8;
constexpr uint64_t kLightInstanceMinBytes = 2 + 2 + 4 + 4 + 48 + 8;

}  // namespace

CLightScene::CLightScene(CBaseStreamIn& in, uint32_t variant, int workerCount)
    : m_variant(variant % kVariantCount) {
  // Every slot is filled before reading, since Read may return early and the getters dereference
  // without a check.
  for (uint32_t v = 0; v < kVariantCount; ++v) {
    m_settings[v] = std::make_unique<CLightSettings>();
    m_lightMaps[v] = std::make_unique<CLightMaps>();
  }
  Read(in, workerCount);
}

CLightScene::~CLightScene() {
  for (uint32_t v = 0; v < kVariantCount; ++v) {
    m_settings[v].reset();
    m_lightMaps[v].reset();
  }
  // Lamps go before the parameters they point to.
  m_lamps.clear();
  m_parameters.clear();
}

CLightParameter* CLightScene::CreateParameter(CBaseStreamIn& in) {
  auto parameter = std::make_unique<CLightParameter>(this);
  if (!parameter->Read(in)) return nullptr;
  return parameter.release();
}

CLightInstance* CLightScene::CreateInstance(CBaseStreamIn& in, CLightParameter* parameter) {
  auto instance = std::make_unique<CLightInstance>(parameter);
  if (!instance->Read(in)) return nullptr;
  // Counts each lamp read whole, even one Read then drops, so the numbers of kept lamps can have
  // gaps.
  instance->number = ++m_lampCount;
  return instance.release();
}

void CLightScene::Read(CBaseStreamIn& in, int workerCount) {
  uint8_t n = 0;
  in >> n;
  if (in.HasFailed()) return;
  if (!in.CanHold(n, kLightVariantMinBytes)) {
    in.MarkFailed();
    return;
  }
  // The variant byte of each record, by position: the light-map blobs follow in the same order.
  std::vector<uint8_t> recordVariants;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t index = 0;
    in >> index;
    CLightSettings settings;
    if (in.HasFailed() || !settings.Read(in)) return;
    // Unknown variants are recorded too, or the blobs after them would be matched to the wrong
    // record.
    recordVariants.push_back(index);
    // A record of a variant the table does not have is read and dropped.
    if (index < kVariantCount) *m_settings[index] = settings;
  }
  uint32_t count = 0;
  in >> count;
  if (!in.CanHold(count, kLightParameterMinBytes)) {
    in.MarkFailed();
    return;
  }
  std::vector<CLightParameter*> byPosition;
  for (uint32_t i = 0; i < count; ++i) {
    CLightParameter* parameter = CreateParameter(in);
    if (parameter == nullptr) return;
    auto& slot = m_parameters[parameter->name];
    // A repeated name replaces the map entry; lamps read before keep theirs alive through the list.
    if (slot) {
      for (auto& [name, lamp] : m_lamps)
        if (lamp->parameter == slot.get()) lamp->parameter = parameter;
    }
    // Must come before the reset, which deletes the old parameter. Names A, B, A leave positions 0
    // and 2 both on the second A.
    for (CLightParameter*& p : byPosition)
      if (slot && p == slot.get()) p = parameter;
    slot.reset(parameter);
    byPosition.push_back(parameter);
  }
  in >> count;
  if (!in.CanHold(count, kLightInstanceMinBytes)) {
    in.MarkFailed();
    return;
  }
  // Stands in for an unknown kind so that the lamp's bytes can still be read; such a lamp is never
  // kept.
  CLightParameter scratch(this);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t position = 0;
    in >> position;
    if (in.HasFailed()) return;
    // A lamp of a kind the list does not have is read and dropped.
    const bool known = position < byPosition.size();
    std::unique_ptr<CLightInstance> lamp(CreateInstance(in, known ? byPosition[position] : &scratch));
    if (!lamp) return;
    if (!known || !lamp->parameter->IsActiveIn(m_variant)) continue;
    m_lamps[lamp->name] = std::move(lamp);
  }
  // From here an empty slot means no set yet. Failures below break instead of returning, so that
  // the last loop fills the gaps.
  for (uint32_t v = 0; v < kVariantCount; ++v) m_lightMaps[v].reset();
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t unused = 0;
    uint32_t size = 0;
    in >> unused >> size;
    if (in.HasFailed() || size > in.Remaining()) {
      in.MarkFailed();
      break;
    }
    std::vector<uint8_t> blob(size);
    if (size != 0 && !in.Read(blob.data(), size)) break;
    const uint8_t variant = recordVariants[i];
    // Skipped only after its bytes were read, which keeps the stream in step. The first set for
    // the variant wins.
    if (variant != m_variant || m_lightMaps[variant]) continue;
    // A stream of its own confines a damaged set to its blob.
    CBaseMemoryStreamIn set(blob.data(), size, false, in.GetSwap());
    m_lightMaps[variant] = std::make_unique<CLightMaps>(set, workerCount);
  }
  for (uint32_t v = 0; v < kVariantCount; ++v)
    if (!m_lightMaps[v]) m_lightMaps[v] = std::make_unique<CLightMaps>();
}

void CLightScene::AddLights(const CDspViewFrustum*, CScnList& list) {
  const float time = list.GetTime1();
  for (auto& [name, lamp] : m_lamps) {
    if (!lamp->parameter->IsActiveIn(m_variant)) continue;
    CDspSpotLight light;
    lamp->ToSpotLight(light, time);
    list.AddSpotLight(light);
  }
}

}  // namespace Visual
