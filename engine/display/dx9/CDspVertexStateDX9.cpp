// The vertex shader cache.
#include "engine/display/dx9/CDspVertexStateDX9.h"

#include "engine/display/CDspStatistics.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"

// Manages the single cache object and passes vertex shader changes to the shader manager, but only
// when the handle differs from the cached one; constants go to the device uncompared.
void CDspVertexStateDX9::Create() {
  if (!s_instance) s_instance = new CDspVertexStateDX9();
}

void CDspVertexStateDX9::Destroy() {
  delete s_instance;
  s_instance = nullptr;
}

void CDspVertexStateDX9::SetShader(int handle) {
  if (handle == m_shader) return;
  if (CDspStatistics* stats = CDspStatistics::Get()) ++stats->vertexShaderSwitches;
  m_shader = handle;
  if (CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get()) shaders->BindShader(handle);
}

void CDspVertexStateDX9::SetConstants(const float* data, uint32_t firstRegister, uint32_t registerCount) {
  if (m_device) m_device->SetVertexShaderConstantF(firstRegister, data, registerCount);
}

void CDspVertexStateDX9::Reset() {
  // Forgetting the handle makes the next SetShader with a real handle bind again.
  m_shader = -1;
  for (Sampler& s : samplers) s = Sampler();
}
