// The view parameter block and the projection builders.
#include "engine/display/CDspViewParameters.h"

#include <cmath>
#include <cstring>

namespace {

// Keeps a view's matrices in step with the products derived from them and fills in projection
// matrices for callers. SetView and SetProjection each store their input and then rebuild the
// view-projection and its inverse, so they can come in either order. Init leaves the projection
// zero, so the product carries nothing useful until both have been given. The builders write only
// to their out argument; a view takes up the result through SetProjection.
CMatMatrix44 DspZeroMatrix() {
  CMatMatrix44 m;
  std::memset(m.m, 0, sizeof(m.m));
  return m;
}

}  // namespace

void CDspViewParameters::Init() {
  world = CMatMatrix43();
  camera = CMatMatrix43();
  inverseCamera = CMatMatrix43();
  viewProjection = DspZeroMatrix();
  inverseViewProjection = DspZeroMatrix();
  projection = DspZeroMatrix();
  for (float& s : viewportScale) s = 1.0f;
}

void CDspViewParameters::SetViewportSize(float width, float height) {
  viewportScale[0] = 2.0f / width;
  viewportScale[1] = 2.0f / height;
  viewportScale[2] = width;
  viewportScale[3] = height;
}

void CDspViewParameters::SetView(const CMatMatrix43& cameraTransform) {
  camera = cameraTransform;
  inverseCamera = cameraTransform.Inverse();
  UpdateViewProjection();
}

void CDspViewParameters::SetProjection(const CMatMatrix44& projectionMatrix) {
  projection = projectionMatrix;
  UpdateViewProjection();
}

void CDspViewParameters::UpdateViewProjection() {
  viewProjection = inverseCamera.ToMatrix44() * projection;
  inverseViewProjection = viewProjection.Inverse();
}

// Undoes the viewport and projection scales at view depth 1, so both must be set first. Pixel rows
// run downwards, hence the flipped y: with height 720, y = 0 gives 1 and y = 720 gives -1 before
// the division.
void CDspViewParameters::ScreenToWorldDirection(CMatVector3& out, float x, float y) const {
  const CMatVector3 v((viewportScale[0] * x - 1.0f) / projection.m[0][0],
                      (1.0f - viewportScale[1] * y) / projection.m[1][1], 1.0f);
  out = camera.rotation.Transform(v);
}

void BuildPerspectiveProjection(CMatMatrix44& out, float angle, float aspect, float nearZ, float farZ) {
  out = DspZeroMatrix();
  out.m[1][1] = 1.0f / std::tan(angle / 4.0f);
  out.m[0][0] = out.m[1][1] / aspect;
  // With w = z from m[2][3], depth is 0 at nearZ and 1 at farZ after the divide.
  out.m[2][2] = farZ / (farZ - nearZ);
  out.m[2][3] = 1.0f;
  out.m[3][2] = -out.m[2][2] * nearZ;
}

void BuildOrthographicProjection(CMatMatrix44& out, float width, float height, float nearZ, float farZ) {
  out = DspZeroMatrix();
  out.m[0][0] = 2.0f / width;
  out.m[1][1] = 2.0f / height;
  out.m[2][2] = 1.0f / (farZ - nearZ);
  // Shifts nearZ to depth 0; w stays 1, so depth is linear.
  out.m[3][2] = nearZ / (nearZ - farZ);
  out.m[3][3] = 1.0f;
}

void BuildScreenProjection(CMatMatrix44& out, float aspect) {
  out = DspZeroMatrix();
  out.m[0][0] = 1.0f;
  out.m[1][1] = aspect;
  out.m[2][2] = 1.0001199f;
  out.m[2][3] = 1.0f;
  out.m[3][2] = -0.060007196f;
}

void BuildDefaultProjection(CMatMatrix44& out) {
  out = DspZeroMatrix();
  out.m[0][0] = 1.0f;
  out.m[1][1] = 1.0f;
  out.m[2][2] = 0.5f;
  out.m[2][3] = 1.0f;
  out.m[3][2] = -1.0f;
}
