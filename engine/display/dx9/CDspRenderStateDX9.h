// The render-state cache: the only way the render core sets blend, alpha test, depth, stencil, cull,
// colour-write, sampler and texture states and the pixel shader. Small numbered modes become device
// states, and a mode already in force is not set again until the next reset.
#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9.h"

class CDspTexture;

class CDspRenderStateDX9 {
 public:
  static void Create();
  static void Destroy();
  static CDspRenderStateDX9* Get() { return s_instance; }

  void SetDevice(IDirect3DDevice9* device, uint32_t maxAnisotropy);
  // Forgets every cached value; the device is not touched.
  void Reset();
  // Forgets the pixel shader and the textures of stages 0..stageCount-1 only (the caller unbound them).
  void ForgetPixelShaderAndTextures(int stageCount);

  // blend 0..7, alpha test 0 off / 1 on (pass when alpha > reference), reference 0..1.
  void SetBlendMode(int blendMode, int alphaTestMode, float alphaReference);
  void SetBlendFactor(float value);
  // bits 0x8 red, 0x4 green, 0x2 blue, 0x1 alpha.
  void SetColorWriteMask(uint32_t mask);
  // 0..11: comparison mode % 6 of ALWAYS, EQUAL, LESSEQUAL, LESS, GREATER, GREATEREQUAL; writes for 0..5.
  void SetDepthMode(int mode);
  // 0 none, 1 clockwise, 2 counter-clockwise.
  void SetCullMode(int mode);
  // codes 0..7 of KEEP, ZERO, REPLACE, INCRSAT, DECRSAT, INVERT, INCR, DECR.
  void SetStencilOps(int pass, int fail, int depthFail);
  // function codes 0..7 of NEVER, LESS, EQUAL, LESSEQUAL, GREATER, NOTEQUAL, GREATEREQUAL, ALWAYS.
  void SetStencilFunc(uint32_t reference, int function);
  // D3DRS_STENCILENABLE, set only when it changes.
  void SetStencilEnable(bool on);
  int GetStencilEnable() const { return m_stencilEnable; }  // -1 until set
  void SetTexture(int stage, CDspTexture* texture);
  // 0 wrap, 1 clamp, 2 border, 3 mirror.
  void SetAddressMode(int stage, int mode);
  void ResetStage(int stage);
  // 0 linear, 1 point, 2 anisotropic.
  void SetFilter(int stage, int mode);
  void SetPixelShader(int handle);
  void SetPixelConstants(const float* data, uint32_t firstRegister, uint32_t registerCount);
  void SetGammaRamp(float gamma, bool power, bool video);
  // The ramp the formula gives, without touching a device.
  static void BuildGammaRamp(float gamma, bool power, bool video, D3DGAMMARAMP* ramp);

  // D3DRS_DEPTHBIAS and D3DRS_SLOPESCALEDEPTHBIAS, always set on the device.
  void SetDepthBias(float bias);
  void SetSlopeBias(float bias);
  float GetDepthBias() const { return m_depthBias; }
  int GetBlendMode() const { return m_blendMode; }
  int GetAlphaTestMode() const { return m_alphaTestMode; }
  float GetAlphaReference() const { return m_alphaReference; }
  float GetBlendFactor() const { return m_blendFactor; }
  int GetDepthMode() const { return m_depthMode; }
  int GetCullMode() const { return m_cullMode; }
  float GetSlopeBias() const { return m_slopeBias; }
  uint32_t GetColorWriteMask() const { return m_colorWriteMask; }

  int GetPixelShader() const { return m_pixelShader; }
  CDspTexture* GetTexture(int stage) const { return m_textures[stage & 15]; }
  int GetFillMode() const { return m_fillMode; }
  void SetFillModeCache(int mode) { m_fillMode = mode; }
  uint32_t GetMaxAnisotropy() const { return m_maxAnisotropy; }
  const D3DGAMMARAMP& GetGammaRamp() const { return m_gamma; }

 private:
  CDspRenderStateDX9() { Reset(); }
  void RS(D3DRENDERSTATETYPE state, DWORD value);

  IDirect3DDevice9* m_device = nullptr;
  uint32_t m_colorWriteMask = 14;
  int m_blendMode = 9;
  int m_alphaTestMode = 2;
  float m_alphaReference = 0.0f;
  float m_blendFactor = 1.0f;
  // The depth bias and the slope-scale depth bias in force.
  float m_depthBias = 0.0f;
  float m_slopeBias = 0.0f;
  int m_depthMode = 12;
  int m_cullMode = 3;
  int m_stencilEnable = -1;
  int m_fillMode = 3;
  int m_pixelShader = -1;
  uint32_t m_maxAnisotropy = 0;
  CDspTexture* m_textures[16] = {};
  int m_filters[16] = {};
  int m_addressU[16] = {};
  int m_addressV[16] = {};
  D3DGAMMARAMP m_gamma = {};

  static inline CDspRenderStateDX9* s_instance = nullptr;
};
