// What the bridge tests over the effects library draw with: effect nodes collected into a render list
// and drawn through every pass of a begun view, as a frame of the game draws them.
#pragma once

#include <vector>

#include "engine/display/CDspView.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"

// Whether every node was taken into the list (none culled or refused).
inline bool DrawEffectNodes(CDspView& view, const std::vector<CScnEffectNode*>& nodes) {
  CScnList list(16);
  list.BeginFrame(view, 0, 0);
  bool all = true;
  for (CScnEffectNode* node : nodes) all = list.AddNode(node, nullptr) && all;
  list.EndCollect();
  list.RenderPass(view);
  for (int pass = 2; pass <= 7; ++pass) {
    view.SetPass(pass, true);
    list.RenderPass(view);
  }
  return all;
}
