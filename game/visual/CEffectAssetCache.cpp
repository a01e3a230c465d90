/*
 * Forwards each load to the function SetBridge stored, failing while none is.
 */
#include "game/visual/CEffectAssetCache.h"

namespace Visual {

bool CEffectAssetCache::Load(Entry& entry, const std::string& name) {
  return m_bridge && m_load && m_load(m_bridge, name, entry.asset, entry.size);
}

}  // namespace Visual
