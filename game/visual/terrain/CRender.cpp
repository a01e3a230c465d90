#include "game/visual/terrain/CRender.h"

namespace PatchGround {

CRender::CRender(CBuffer* buffer, CBakeAtlas* atlas, float sampleSpacing, float heightRange)
    : m_buffer(buffer), m_atlas(atlas), m_sampleSpacing(sampleSpacing), m_heightRange(heightRange) {
  m_list.reserve(50);
}

void CRender::SetVisible(const std::vector<CPatchInstance*>& instances) {
  // A frame that was prepared and not drawn leaves nothing behind: its instances may be gone by now.
  m_list.assign(instances.begin(), instances.end());
}

void CRender::Render(CDspView*, CDspContext*, const CLightMapManager*, CScnList*) { m_list.clear(); }

}  // namespace PatchGround
