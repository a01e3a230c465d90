// One placed water: a water mesh node on its own grid mesh, using one water template.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/display/CDspMeshGrids.h"
#include "engine/scene/CScnWaterMeshNode.h"

namespace Visual {

struct CWaterInstance {
  uint32_t templateId = 0;  // the low 16 bits name the water template
  // The grid is declared first so that the node, which draws it, goes first.
  std::unique_ptr<CDspMeshGrid> grid;
  std::unique_ptr<CScnWaterMeshNode> node;
  uint32_t id = 0;
  uint32_t kind = 5;

  const CMatBox& GetWorldBox() const { return node->GetWorldBox(); }
};

}  // namespace Visual
