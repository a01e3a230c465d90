// Buffers, half floats, planes and the shader "assembler" of the stand-in.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"

namespace {

// Provides a reference-counted byte buffer, half-float conversion, a plane helper and the shader
// assembler entry point. D3DXAssembleShader looks at the first line of the text: GLSL goes on as
// it stands without that line, and other text passes through D3DXShaderAsm::Parse and WriteGlsl.
// Both paths end in D3D9Shader::Build, whose tokens are copied into a CBuffer. Error messages are
// returned in the same kind of buffer.
class CBuffer : public ID3DXBuffer {
 public:
  CBuffer(const void* data, size_t size)
      : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override {
    const uint32_t left = --m_refs;
    if (!left) delete this;
    return left;
  }
  void* GetBufferPointer() override { return m_bytes.data(); }
  DWORD GetBufferSize() override { return DWORD(m_bytes.size()); }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_refs = 1;
};

// Rebiases the exponent from 127 to 15 and rounds to nearest, ties to even. 1.0 has exponent 127,
// so e is 15 and the result is 0x3C00.
uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const int32_t exponent = int32_t((bits >> 23) & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF) return uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));  // inf, NaN
  int32_t e = exponent - 127 + 15;
  // Magnitudes from 65536 up become infinity.
  if (e >= 0x1F) return uint16_t(sign | 0x7C00);
  if (e <= 0) {
    // Below 2^-25, half the smallest subnormal, the value rounds to a signed zero.
    if (e < -10) return uint16_t(sign);
    // A subnormal half has no implied leading one, so it is made explicit before the shift. 2^-15
    // gives e = 0, shift 14 and 0x200.
    mantissa |= 0x800000;
    const uint32_t shift = uint32_t(14 - e);
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return uint16_t(sign | half);
  }
  uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
  const uint32_t rest = mantissa & 0x1FFF;
  // 65520 lies midway above the odd 0x7BFF, so it rounds up to 0x7C00, infinity.
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;  // may carry into the exponent, which is right
  return uint16_t(sign | half);
}

// Exact, since every half value fits in a float.
float HalfToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half & 0x8000) << 16;
  const uint32_t exponent = (half >> 10) & 0x1F;
  uint32_t mantissa = half & 0x3FF;
  uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // Shifts until the leading one reaches bit 10, counting in e. 0x200 takes one shift, e ends
      // at 0 and the exponent field is 112, which is 2^-15.
      int e = -1;
      do {
        ++e;
        mantissa <<= 1;
      } while (!(mantissa & 0x400));
      bits = sign | (uint32_t(127 - 15 - e) << 23) | ((mantissa & 0x3FF) << 13);
    }
  } else if (exponent == 0x1F) {
    bits = sign | 0x7F800000 | (mantissa << 13);
  } else {
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace

// Copies the bytes; the caller owns the one reference.
ID3DXBuffer* D3DXCreateBufferFrom(const void* data, size_t size) { return new CBuffer(data, size); }

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const float* in, UINT count) {
  for (UINT i = 0; i < count; ++i) out[i].value = FloatToHalf(in[i]);
  return out;
}

float* D3DXFloat16To32Array(float* out, const D3DXFLOAT16* in, UINT count) {
  for (UINT i = 0; i < count; ++i) out[i] = HalfToFloat(in[i].value);
  return out;
}

// Picks d so that the plane equation is zero at the point: point (0, 2, 0) with normal (0, 1, 0)
// gives d = -2. The normal is not scaled to unit length.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  out->a = normal->x;
  out->b = normal->y;
  out->c = normal->z;
  out->d = -(point->x * normal->x + point->y * normal->y + point->z * normal->z);
  return out;
}

// The assembly text the layer takes is either GLSL behind a first line "glsl.vs" or "glsl.ps", optionally
// with the shader model ("glsl.ps 2.0"), or shader-model 2/3 assembly, which D3DXShaderAsm translates into
// the same GLSL form. Anything else is an assembly error, explained in errors.
HRESULT D3DXAssembleShader(const char* text, UINT length, const void*, void*, DWORD, ID3DXBuffer** shader,
                           ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!shader) return E_INVALIDARG;
  *shader = nullptr;
  const auto refuse = [errors](const std::string& why) {
    // The extra byte keeps the terminator, so the buffer reads as a C string.
    if (errors) *errors = D3DXCreateBufferFrom(why.c_str(), why.size() + 1);
    return D3DXERR_INVALIDDATA;
  };
  if (!text) return refuse("no text");
  // Stops at the first zero byte, or at length if there is none.
  const size_t size = strnlen(text, length);
  if (size > D3DXShaderAsm::kMaxTextBytes) return refuse("text too long");
  const std::string source(text, size);
  const size_t lineEnd = source.find('\n');
  const std::string first = source.substr(0, lineEnd);
  bool pixel;
  if (first.rfind("glsl.vs", 0) == 0) {
    pixel = false;
  } else if (first.rfind("glsl.ps", 0) == 0) {
    pixel = true;
  } else {
    D3DXShaderAsm::Program program;
    std::string error;
    if (!D3DXShaderAsm::Parse(source.data(), source.size(), program, error)) return refuse(error);
    const std::vector<uint32_t> tokens =
        D3D9Shader::Build(program.pixel, program.version, D3DXShaderAsm::WriteGlsl(program));
    *shader = D3DXCreateBufferFrom(tokens.data(), tokens.size() * 4);
    return D3D_OK;
  }
  // Model 3 applies unless the first line contains "2.0".
  uint16_t version = 0x300;
  if (first.find("2.0") != std::string::npos) version = 0x200;
  // A first line without a line break leaves no body, which is refused below.
  const std::string body = lineEnd == std::string::npos ? std::string() : source.substr(lineEnd + 1);
  if (body.empty()) return refuse("no program text");
  const std::vector<uint32_t> tokens = D3D9Shader::Build(pixel, version, body);
  *shader = D3DXCreateBufferFrom(tokens.data(), tokens.size() * 4);
  return D3D_OK;
}
