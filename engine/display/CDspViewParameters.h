// The camera and projection block a view keeps (camera, projection, view-projection and their
// inverses, viewport scale) and the projection builders. Matrices are row-vector matrices.
#pragma once

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"

struct CDspViewParameters {
  CMatMatrix43 world;
  CMatMatrix43 camera;          // camera to world; the translation is the eye
  CMatMatrix43 inverseCamera;   // world to camera
  CMatMatrix44 viewProjection;  // inverse camera (as 4 x 4) times projection
  CMatMatrix44 inverseViewProjection;
  CMatMatrix44 projection;
  float viewportScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // 2 / width, 2 / height, width, height

  CDspViewParameters() { Init(); }
  // Identity transforms, zero matrices, scale 1.
  void Init();
  void SetViewportSize(float width, float height);
  void SetView(const CMatMatrix43& cameraTransform);
  void SetProjection(const CMatMatrix44& projectionMatrix);
  // The world-space direction from the eye through pixel (x, y), not normalised.
  void ScreenToWorldDirection(CMatVector3& out, float x, float y) const;

 private:
  void UpdateViewProjection();
};

// Every element not named by a builder is 0.
void BuildPerspectiveProjection(CMatMatrix44& out, float angle, float aspect, float nearZ, float farZ);
void BuildOrthographicProjection(CMatMatrix44& out, float width, float height, float nearZ, float farZ);
// A perspective of x scale 1, near 0.06 and far about 500.5: what views use for their viewport set-up.
void BuildScreenProjection(CMatMatrix44& out, float aspect);
// The projection of a view or shadow map before its first camera.
void BuildDefaultProjection(CMatMatrix44& out);
