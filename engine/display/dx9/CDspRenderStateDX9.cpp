// Mode tables of the render-state cache and the gamma ramp.
#include "engine/display/dx9/CDspRenderStateDX9.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display/CDspStatistics.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspShaderManagerDX9.h"

namespace {

// Turns small mode numbers into Direct3D 9 render and sampler states by way of tables and
// switches, and remembers what was last asked for. Setters for modes, textures, filters and the
// pixel shader compare with the cache and stop when nothing changed; blend factor, biases, colour
// mask, stencil operations and shader constants are sent on each call. Textures go through
// CDspTextures and pixel shaders through CDspShaderManagerDX9 instead of straight to the device.
// The cache is updated even when no device is set, so a device that arrives later sees those modes
// only after Reset has made them count as changed.
struct BlendRow {
  D3DBLENDOP op;
  D3DBLEND source;
  D3DBLEND destination;
};

// The index is the blend mode. Row 0 only keeps the numbering in step, since SetBlendMode handles
// mode 0 by switching blending off. In row 5 a source of alpha 0.25 gives 0.25 of the source plus
// 0.75 of the destination; row 3 subtracts the alpha-scaled source from the destination.
constexpr BlendRow kBlendModes[8] = {
    {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ZERO},  // 0: blending off
    {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
    {D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
    {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
    {D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR},
};

constexpr D3DCMPFUNC kDepthFunctions[6] = {D3DCMP_ALWAYS, D3DCMP_EQUAL,   D3DCMP_LESSEQUAL,
                                           D3DCMP_LESS,   D3DCMP_GREATER, D3DCMP_GREATEREQUAL};
constexpr D3DTEXTUREADDRESS kAddressModes[4] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                                                D3DTADDRESS_MIRROR};

}  // namespace

// A second call keeps the existing instance together with its cache.
void CDspRenderStateDX9::Create() {
  if (!s_instance) s_instance = new CDspRenderStateDX9();
}

void CDspRenderStateDX9::Destroy() {
  delete s_instance;
  s_instance = nullptr;
}

// Stores the values and leaves the cache alone. After a change of device, Reset must run, or modes
// that match the cache are never sent to the new one.
void CDspRenderStateDX9::SetDevice(IDirect3DDevice9* device, uint32_t maxAnisotropy) {
  m_device = device;
  m_maxAnisotropy = maxAnisotropy;
}

// The modes get values outside their valid ranges, such as blend 9, depth 12, cull 3 and address
// 4, so the next valid request differs and reaches the device. Textures and the pixel shader
// return to null and -1, which also mean nothing bound: a request for null right after this is
// skipped, so the stages should really be empty by then.
void CDspRenderStateDX9::Reset() {
  m_colorWriteMask = 14;
  m_blendMode = 9;
  m_alphaTestMode = 2;
  m_alphaReference = 0.0f;
  m_blendFactor = 1.0f;
  m_depthMode = 12;
  m_cullMode = 3;
  m_stencilEnable = -1;
  m_fillMode = 3;
  m_pixelShader = -1;
  for (int i = 0; i < 16; ++i) {
    m_textures[i] = nullptr;
    m_filters[i] = 3;
    m_addressU[i] = m_addressV[i] = 4;
  }
}

void CDspRenderStateDX9::ForgetPixelShaderAndTextures(int stageCount) {
  m_pixelShader = -1;
  for (int i = 0; i < stageCount && i < 16; ++i) m_textures[i] = nullptr;
}

void CDspRenderStateDX9::RS(D3DRENDERSTATETYPE state, DWORD value) {
  if (m_device) m_device->SetRenderState(state, value);
}

// Blending and alpha test are cached apart, so a change in one does not send the other again. Mode
// numbers outside the handled ranges are remembered but set nothing on the device.
void CDspRenderStateDX9::SetBlendMode(int blendMode, int alphaTestMode, float alphaReference) {
  if (blendMode != m_blendMode) {
    m_blendMode = blendMode;
    if (blendMode == 0) {
      RS(D3DRS_ALPHABLENDENABLE, 0);
    } else if (blendMode > 0 && blendMode < 8) {
      const BlendRow& row = kBlendModes[blendMode];
      RS(D3DRS_ALPHABLENDENABLE, 1);
      RS(D3DRS_BLENDOP, row.op);
      if (blendMode == 1) RS(D3DRS_SEPARATEALPHABLENDENABLE, 0);
      RS(D3DRS_SRCBLEND, row.source);
      RS(D3DRS_DESTBLEND, row.destination);
    }
  }
  if (alphaTestMode != m_alphaTestMode || alphaReference != m_alphaReference) {
    m_alphaTestMode = alphaTestMode;
    m_alphaReference = alphaReference;
    if (alphaTestMode == 0) {
      RS(D3DRS_ALPHATESTENABLE, 0);
    } else if (alphaTestMode == 1) {
      RS(D3DRS_ALPHATESTENABLE, 1);
      RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
      // The device compares whole alpha steps from 0 to 255. A reference of 0.5 becomes 127.5 and
      // then 127, so with GREATER an alpha of 128 passes and 127 fails.
      const float scaled = std::floor(alphaReference * 255.0f);
      RS(D3DRS_ALPHAREF, DWORD(std::clamp(scaled, 0.0f, 255.0f)));
    }
  }
}

void CDspRenderStateDX9::SetBlendFactor(float value) {
  m_blendFactor = value;
  // One byte fills all four channels: 0.5 gives 127, sent as 0x7F7F7F7F. Blend mode 7 is the table
  // row that reads this factor.
  const DWORD channel = DWORD(std::clamp(value, 0.0f, 1.0f) * 255.0f);
  RS(D3DRS_BLENDFACTOR, channel << 24 | channel << 16 | channel << 8 | channel);
}

void CDspRenderStateDX9::SetDepthBias(float bias) {
  m_depthBias = bias;
  DWORD bits;
  // The device reads this DWORD as the bits of a float. A plain cast would turn 0.5 into 0, while
  // the copy passes 0x3F000000.
  std::memcpy(&bits, &bias, 4);
  if (m_device) m_device->SetRenderState(D3DRS_DEPTHBIAS, bits);
}

void CDspRenderStateDX9::SetSlopeBias(float bias) {
  m_slopeBias = bias;
  DWORD bits;
  std::memcpy(&bits, &bias, 4);
  if (m_device) m_device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, bits);
}

void CDspRenderStateDX9::SetColorWriteMask(uint32_t mask) {
  m_colorWriteMask = mask;
  // The mask runs in the opposite bit order to Direct3D, where red is the lowest bit, so it can't
  // be passed through: 0xE, red, green and blue, becomes 7.
  DWORD write = 0;
  if (mask & 0x8) write |= D3DCOLORWRITEENABLE_RED;
  if (mask & 0x4) write |= D3DCOLORWRITEENABLE_GREEN;
  if (mask & 0x2) write |= D3DCOLORWRITEENABLE_BLUE;
  if (mask & 0x1) write |= D3DCOLORWRITEENABLE_ALPHA;
  RS(D3DRS_COLORWRITEENABLE, write);
}

void CDspRenderStateDX9::SetDepthMode(int mode) {
  if (mode == m_depthMode) return;
  m_depthMode = mode;
  // An unknown mode stays in the cache but leaves the device as it was; the next valid mode
  // differs from it and is sent.
  if (mode < 0 || mode > 11) return;
  RS(D3DRS_ZWRITEENABLE, mode < 6 ? 1 : 0);
  // Modes 6 to 11 repeat the six comparisons without depth writes: mode 8 tests with entry 2,
  // LESSEQUAL, and writes nothing.
  RS(D3DRS_ZFUNC, kDepthFunctions[mode % 6]);
}

void CDspRenderStateDX9::SetCullMode(int mode) {
  if (mode == m_cullMode) return;
  m_cullMode = mode;
  switch (mode) {
    case 0:
      RS(D3DRS_CULLMODE, D3DCULL_NONE);
      break;
    case 1:
      RS(D3DRS_CULLMODE, D3DCULL_CW);
      break;
    case 2:
      RS(D3DRS_CULLMODE, D3DCULL_CCW);
      break;
    default:
      break;
  }
}

void CDspRenderStateDX9::SetStencilOps(int pass, int fail, int depthFail) {
  // Direct3D numbers its stencil operations from 1, so code 0, KEEP, is sent as 1. The comparison
  // functions in SetStencilFunc are shifted for the same reason.
  RS(D3DRS_STENCILPASS, DWORD(pass + 1));
  RS(D3DRS_STENCILFAIL, DWORD(fail + 1));
  RS(D3DRS_STENCILZFAIL, DWORD(depthFail + 1));
}

void CDspRenderStateDX9::SetStencilFunc(uint32_t reference, int function) {
  RS(D3DRS_STENCILREF, reference);
  RS(D3DRS_STENCILFUNC, DWORD(function + 1));
}

void CDspRenderStateDX9::SetStencilEnable(bool on) {
  // The reset value -1 equals neither 0 nor 1, so the first call after a reset gets through.
  if (m_stencilEnable == int(on)) return;
  m_stencilEnable = int(on);
  RS(D3DRS_STENCILENABLE, on ? 1 : 0);
}

void CDspRenderStateDX9::SetTexture(int stage, CDspTexture* texture) {
  // Textures are compared by pointer, and the cache takes no reference to them.
  if (stage < 0 || stage > 15 || texture == m_textures[stage]) return;
  m_textures[stage] = texture;
  if (CDspTextures* textures = CDspTextures::Get())
    textures->SetTexture(stage, texture ? texture->GetHandle() : -1);
}

void CDspRenderStateDX9::SetAddressMode(int stage, int mode) {
  if (stage < 0 || stage > 15) return;
  // Both axes have to match, because ResetStage leaves U and V with different modes; after it,
  // either single mode is sent again.
  if (m_addressU[stage] == mode && m_addressV[stage] == mode) return;
  m_addressU[stage] = m_addressV[stage] = mode;
  if (mode < 0 || mode > 3 || !m_device) return;
  m_device->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSU, kAddressModes[mode]);
  m_device->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSV, kAddressModes[mode]);
  m_device->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSW, kAddressModes[mode]);
}

// Clamps across and wraps down, sending only the axis that differs. The W axis is left as it is.
void CDspRenderStateDX9::ResetStage(int stage) {
  if (stage < 0 || stage > 15) return;
  if (m_addressU[stage] != 1) {
    if (m_device) m_device->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_addressU[stage] = 1;
  }
  if (m_addressV[stage] != 0) {
    if (m_device) m_device->SetSamplerState(DWORD(stage), D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    m_addressV[stage] = 0;
  }
}

void CDspRenderStateDX9::SetFilter(int stage, int mode) {
  if (stage < 0 || stage > 15 || mode == m_filters[stage]) return;
  m_filters[stage] = mode;
  if (!m_device) return;
  const DWORD s = DWORD(stage);
  switch (mode) {
    case 0:
      m_device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      m_device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      m_device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
      break;
    case 1:
      m_device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
      m_device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      m_device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
      break;
    case 2:
      m_device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      m_device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
      m_device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
      // The limit is sent only when the filter changes to mode 2, so a new limit from SetDevice
      // reaches a stage already in that mode only after a reset or another filter.
      m_device->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, m_maxAnisotropy);
      break;
    default:
      break;
  }
}

void CDspRenderStateDX9::SetPixelShader(int handle) {
  if (handle == m_pixelShader) return;
  if (CDspStatistics* stats = CDspStatistics::Get()) ++stats->pixelShaderSwitches;
  m_pixelShader = handle;
  if (CDspShaderManagerDX9* shaders = CDspShaderManagerDX9::Get()) shaders->BindShader(handle);
}

void CDspRenderStateDX9::SetPixelConstants(const float* data, uint32_t firstRegister,
                                           uint32_t registerCount) {
  if (m_device) m_device->SetPixelShaderConstantF(firstRegister, data, registerCount);
}

// The sRGB decoding curve, for inputs from 0 to 1. Its straight part and its power part meet at
// 0.04045, where both give about 0.0031.
static double ToLinear(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

// Each step is decoded from sRGB to linear light and encoded again by the chosen curve. With both
// flags off that curve is sRGB itself, so the ramp is nearly straight and gamma is ignored: entry
// 128 comes out near 32768. With power set, gamma is a divisor and must be above zero.
void CDspRenderStateDX9::BuildGammaRamp(float gamma, bool power, bool video, D3DGAMMARAMP* ramp) {
  for (int i = 0; i < 256; ++i) {
    // Dividing by 256 keeps the last entry just below 1, so the straight ramp ends near 65279
    // instead of 65535.
    const double x = i / 256.0;
    const double l = ToLinear(x);
    double y;
    if (video) {
      // The Rec. 709 video curve. With power also set, its result is taken as an sRGB value,
      // decoded once more and then raised to 1 / gamma.
      y = l <= 0.018 ? l * 4.5 : 1.099 * std::pow(l, 0.45) - 0.099;
      if (power) y = std::pow(ToLinear(y), 1.0 / gamma);
    } else if (power) {
      y = std::pow(l, 1.0 / gamma);
    } else {
      y = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    }
    y = std::clamp(y, 0.0, 1.0);
    const uint16_t v = uint16_t(y * 65535.0 + 0.5);
    ramp->red[i] = ramp->green[i] = ramp->blue[i] = v;
  }
}

void CDspRenderStateDX9::SetGammaRamp(float gamma, bool power, bool video) {
  // The ramp is kept in m_gamma even without a device, so GetGammaRamp returns the latest one.
  BuildGammaRamp(gamma, power, video, &m_gamma);
  if (m_device) m_device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &m_gamma);
}
