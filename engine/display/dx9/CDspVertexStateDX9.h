// The vertex-state cache: the bound vertex shader, vertex shader constants and the cached values of the
// four vertex texture samplers.
#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9.h"

class CDspTexture;

class CDspVertexStateDX9 {
 public:
  static void Create();
  static void Destroy();
  static CDspVertexStateDX9* Get() { return s_instance; }

  void SetDevice(IDirect3DDevice9* device) { m_device = device; }
  void SetShader(int handle);
  void SetConstants(const float* data, uint32_t firstRegister, uint32_t registerCount);
  void Reset();
  int GetShader() const { return m_shader; }

  struct Sampler {
    CDspTexture* texture = nullptr;
    int filter = 3;
    int addressU = 4;
    int addressV = 4;
  };
  Sampler samplers[4];

 private:
  CDspVertexStateDX9() = default;
  IDirect3DDevice9* m_device = nullptr;
  int m_shader = -1;
  static inline CDspVertexStateDX9* s_instance = nullptr;
};
