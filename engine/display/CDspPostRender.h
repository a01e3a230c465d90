// How a view's owner supplies the post effects a view runs over its picture at its end, and the final
// step drawn after them (interface text, fades).
#pragma once

#include <vector>

class CDspPostEffect;

class CDspPostRender {
 public:
  virtual ~CDspPostRender() = default;
  // Appends the effects to run, in order.
  virtual void CollectPostEffects(std::vector<CDspPostEffect*>&) {}
  // After the post effects; the view's width and height in pixels.
  virtual void OnFinishPostRender(float, float) {}
};
