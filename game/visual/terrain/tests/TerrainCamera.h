// The frustum of a view looking from eye at target (straight down looks with +z up on the screen), for the
// terrain's tests, fuzz target and benchmark.
#pragma once

#include <cmath>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspView.h"

inline CDspViewFrustum TerrainCameraFrustum(CDspView& view, const CMatVector3& eye, const CMatVector3& target,
                                            float farDistance) {
  CMatMatrix43 camera;
  const bool straightDown = std::fabs(eye.x - target.x) + std::fabs(eye.z - target.z) < 1e-3f;
  camera.SetLookAt(target, eye, straightDown ? CMatVector3(0, 0, 1) : CMatVector3(0, 1, 0));
  view.SetNearFar(1.0f, farDistance);
  view.SetCamera(camera, 1.2f);
  return view.GetFrustum();
}
