/*
 * Holds, for each part of a mesh template, the loaded resource slots and a transform read from the
 * stream. The constructor sizes the slots and reads the transforms, ResolveAssets fills the slots
 * from the resource cache, GetPartResources selects from them, and ReleaseAssets gives them back.
 */
#include "game/visual/CResourceTemplate.h"

#include "code_shared/base/CBaseStream.h"
#include "engine/scene/CScnResource.h"
#include "game/visual/CAssetManager.h"

namespace Visual {

namespace {

// An empty part name, the translation and the rotation.
constexpr uint64_t kMinTransformBytes = 4 + 12 + 36;

}  // namespace

CResourceTemplate::CResourceTemplate(CTemplateListener* listener, CBaseStreamIn& in, bool shadow)
    : CTemplate(listener, shadow ? kTemplateShadow : kTemplateResource, in) {
  if (!IsComplete()) return;
  for (const auto& [index, part] : GetParts()) m_data[index].slots.assign(part.assetNames.size(), nullptr);
  uint8_t ignored = 0, count = 0;
  in >> ignored >> count;
  // Four transforms need at least 4 x 52 = 208 bytes, so a count the stream cannot hold fails
  // before the loop.
  if (in.HasFailed() || count * kMinTransformBytes > in.Remaining()) {
    MarkIncomplete();
    return;
  }
  for (uint32_t t = 0; t < count; ++t) {
    std::string name;
    CMatVector3 translation;
    CMatMatrix33 rotation;
    in >> name >> translation.x >> translation.y >> translation.z >> rotation;
    if (in.HasFailed()) {
      MarkIncomplete();
      return;
    }
    // A transform for an unknown part is read and dropped; of two for the same part the later one
    // stays.
    const uint16_t index = FindPartIndex(name);
    auto it = m_data.find(int16_t(index));
    if (index != kNoPart && it != m_data.end()) it->second.transform = CMatMatrix43(rotation, translation);
  }
}

bool CResourceTemplate::ResolveAssets(CAssetManager& assets) {
  bool all = true;
  for (const auto& [index, part] : GetParts()) {
    std::vector<CScnResource*>& slots = m_data[index].slots;
    const bool shadow = HasShadow();
    // A failed part does not stop the others from being tried. For a shadow template the callback
    // asks the resource for its shadow meshes at load time and drops the result.
    if (!FillSlots(assets.GetResourceCache(), part, slots, [&](size_t i) {
          if (shadow) slots[i]->GetShadowMeshes();
        }))
      all = false;
  }
  return all;
}

void CResourceTemplate::ReleaseAssets(CAssetManager& assets) {
  for (const auto& [index, part] : GetParts())
    EmptySlots(assets.GetResourceCache(), part, m_data[index].slots, [](size_t) {});
}

int CResourceTemplate::GetPartResources(uint16_t part, std::vector<CScnResource*>& out, CMatMatrix43&,
                                        uint32_t selector) const {
  const auto p = GetParts().find(int16_t(part));
  const auto d = m_data.find(int16_t(part));
  if (p == GetParts().end() || d == m_data.end()) return 0;
  return SelectSlots(p->second, d->second.slots, selector, out);
}

}  // namespace Visual
