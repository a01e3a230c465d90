// Something the world view draws besides the level: asked for its nodes once per render pass it takes
// part in. The level's effect managers, the pooled effects and the markers are such items.
#pragma once

#include <cstdint>

class CDspContext;
class CDspView;
class CScnList;

namespace Game {

// What the item is drawn for: the pass number and whether the water reflection is being drawn; for
// the items' own drawing after a pass's list, the view and its context too.
struct CWorldViewPass {
  uint32_t pass = 1;
  bool reflection = false;
  CDspView* view = nullptr;
  const CDspContext* context = nullptr;
};

class CWorldViewItem {
 public:
  virtual ~CWorldViewItem() = default;
  virtual void AddToRenderList(CScnList& list, const CWorldViewPass& pass) = 0;
  virtual void AddShadowCasters(CScnList& /*list*/, const CWorldViewPass& /*pass*/) {}
  virtual void Render(const CWorldViewPass& /*pass*/) {}
};

}  // namespace Game
