// Something the world view draws besides the level: asked for its nodes once per render pass it takes
// part in. The level's effect managers, the pooled effects and the markers are such items.
#pragma once

#include <cstdint>

class CDspContext;
class CDspView;
class CScnList;

namespace Game {

// What the item is drawn for: the pass number and whether the water reflection is being drawn.
struct CWorldViewPass {
  uint32_t pass = 1;
  bool reflection = false;
};

class CWorldViewItem {
 public:
  virtual ~CWorldViewItem() = default;
  virtual void AddToRenderList(CScnList& list, const CWorldViewPass& pass) = 0;
  virtual void AddShadowCasters(CScnList& /*list*/, const CWorldViewPass& /*pass*/) {}
  virtual void Render(const CWorldViewPass& /*pass*/) {}
  // Called in every render pass of the main view after the list of that pass; the item draws itself
  // directly when the view's current pass is one of its own.
  virtual void Draw(CDspView& /*view*/, const CDspContext* /*context*/) {}
};

}  // namespace Game
