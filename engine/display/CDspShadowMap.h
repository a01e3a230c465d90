// A shadow map: the depth of shadow-casting meshes seen from a directional light, looked up by the
// receiving shaders through the projector matrix (the transpose of light view x projection x bias).
#pragma once

#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"

class CDspShadowMap {
 public:
  CDspShadowMap(int width, int height) : m_width(width), m_height(height) {}
  virtual ~CDspShadowMap() = default;

  // Four vertex registers, ready to upload.
  const float* GetProjectorMatrix() const { return &m_projector.m[0][0]; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

 protected:
  int m_width;
  int m_height;
  CMatMatrix44 m_projector;
};
