// The terrain renderer: the patch instances of the frame, drawn inside the world view's passes.
#pragma once

#include <vector>

class CDspContext;
class CDspView;
class CScnList;

namespace PatchGround {

class CBakeAtlas;
class CBuffer;
class CLightMapManager;
class CPatchInstance;

class CRender {
 public:
  CRender(CBuffer* buffer, CBakeAtlas* atlas, float sampleSpacing, float heightRange);
  virtual ~CRender() = default;

  // The frame's instances, in order, to draw next.
  void SetVisible(const std::vector<CPatchInstance*>& instances);
  // Draws the list and empties it.
  void Render(CDspView* view, CDspContext* context, const CLightMapManager* lightMaps, CScnList* list);
  const std::vector<CPatchInstance*>& GetList() const { return m_list; }

 private:
  CBuffer* m_buffer;
  CBakeAtlas* m_atlas;
  float m_sampleSpacing;
  float m_heightRange;
  std::vector<CPatchInstance*> m_list;
};

}  // namespace PatchGround
