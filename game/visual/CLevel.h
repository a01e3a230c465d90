// The visual part of a loaded level; so far its entity scene, updated and drawn each frame.
#pragma once

#include <cstdint>
#include <vector>

#include "game/visual/CEntityScene.h"

namespace Visual {

class CLevel {
 public:
  CLevel() = default;
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;

  // seconds: frame time; stamp: the frame's culling stamp; cameras: main view first, reflection second.
  void Update(float seconds, uint32_t stamp, const std::vector<CDspViewFrustum>& cameras, bool rebuildAllowed) {
    m_entities.Update(seconds, stamp, cameras, rebuildAllowed);
  }
  void AddToRenderList(const CDspViewFrustum& camera, bool reflection, CScnList& list, CDspContext* context) {
    m_entities.AddToRenderList(camera, reflection, list, context);
  }
  CEntityScene& GetEntityScene() { return m_entities; }

 private:
  CEntityScene m_entities;
};

}  // namespace Visual
