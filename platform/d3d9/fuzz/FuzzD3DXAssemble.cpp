// Fuzz target of the shader assembler: the bytes as assembly text through D3DXAssembleShader; what it
// takes is parsed back as a container, created on the recording device and drawn once, and run on the
// processor. Run under libFuzzer with a per-input time limit (-timeout), so a hang counts as a finding.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/D3DX9.h"
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"
#include "platform/d3d9/fuzz/FuzzRecordingDevice.h"
#include "platform/d3d9/testing/D3DXShaderInterpreter.h"

namespace {

// Each input goes down two paths that start from the same text. The first assembles it, checks
// that the blob and the result code agree, then draws the shader beside a fixed partner of the
// other kind. The second parses the text into a program, interprets it and writes it out as GLSL.
// A broken expectation ends in abort, which the fuzzer reports as a crash, while a refused text
// just returns 0. The device, partners, vertex buffer and declaration are function-local statics,
// made on first use and shared by later inputs.
IDirect3DDevice9* Device() { return FuzzRecordingDevice(false); }

// A partner of the other kind, so that every assembled program is drawn.
IDirect3DVertexShader9* PartnerVertexShader() {
  // Built once by the initialiser. All three vertices land on one point, which is enough here,
  // since the partner only has to complete the pair.
  static IDirect3DVertexShader9* shader = [] {
    const std::vector<uint32_t> tokens =
        D3D9Shader::Build(false, 0x300, "void main() { gl_Position = vec4(0.0); }\n");
    IDirect3DVertexShader9* created = nullptr;
    Device()->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &created);
    return created;
  }();
  return shader;
}

IDirect3DPixelShader9* PartnerPixelShader() {
  static IDirect3DPixelShader9* shader = [] {
    const std::vector<uint32_t> tokens = D3D9Shader::Build(true, 0x300, "void main() { oC0 = vec4(1.0); }\n");
    IDirect3DPixelShader9* created = nullptr;
    Device()->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &created);
    return created;
  }();
  return shader;
}

void DrawOnce(IDirect3DDevice9* device) {
  static IDirect3DVertexBuffer9* buffer = [] {
    IDirect3DVertexBuffer9* created = nullptr;
    // Room for one triangle: 3 vertices of 16 bytes, one FLOAT4 position each. The stride of 16 in
    // SetStreamSource and the declaration below must change together with this size.
    Device()->CreateVertexBuffer(3 * 16, 0, 0, D3DPOOL_MANAGED, &created, nullptr);
    return created;
  }();
  static IDirect3DVertexDeclaration9* declaration = [] {
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END};
    IDirect3DVertexDeclaration9* created = nullptr;
    Device()->CreateVertexDeclaration(elements, &created);
    return created;
  }();
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, buffer, 0, 16);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back("vs_2_0\nmov oPos, v0\nmov oT0.xy, v1\n");
  // Covers relative addressing: v1.x goes to a0.x through mova, so a value of 3 makes the mul read
  // c[3 + 4], that is c7. The index thus depends on run-time data.
  seeds.push_back(
      "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o1\ndef c200, 1, 0.5, 0, -1\n"
      "mova a0.x, v1.x\nmul r0, v0, c[a0.x + 4]\nsincos r1.xy, r0.x\nrcp r2.x, r1.y\nmov o0, r0\nmov_sat o1, "
      "r2.x\n");
  seeds.push_back(
      "ps_3_0\ndef c2, 2, -1, 1, 0\ndcl_color0 v0\ndcl_texcoord0 v1\ndcl_2d s0\ntexld r0, v1, s0\n"
      "mad r1.xyz, r0, c2.x, c2.y\nnrm r2.xyz, r1\ndp3_sat r2.w, r2, v1\ncmp r3, r1, r0, v0\nlrp oC0, r2.w, "
      "r3, v0\n");
  seeds.push_back("ps_2_0\ndcl t0.xy\ndcl_2d s1\ntexld r0, t0, s1\nmul r0, r0, c0\nmov oC0, r0\n");
  // The body is GLSL instead of instructions, so mutations also reach this second form of text.
  seeds.push_back("glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Texts up to 16 bytes past kMaxTextBytes still go through, so lengths on both sides of that
  // constant reach the assembler.
  if (size > D3DXShaderAsm::kMaxTextBytes + 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ID3DXBuffer *shader = nullptr, *errors = nullptr;
  const HRESULT hr =
      D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr, 0, &shader, &errors);
  // Released before the result is looked at, so that neither the refusal path nor the success path
  // leaks it.
  if (errors) errors->Release();
  if (FAILED(hr)) {
    if (shader) std::abort();  // a refusal hands out nothing
    return 0;
  }
  if (!shader) std::abort();
  D3D9Shader::Container container;
  // The buffer size is in bytes and Parse counts 32-bit tokens: 80 bytes are 20 tokens.
  if (!D3D9Shader::Parse(static_cast<const uint32_t*>(shader->GetBufferPointer()),
                         shader->GetBufferSize() / 4, &container))
    std::abort();  // what the assembler writes is always a well-formed container
  IDirect3DDevice9* device = Device();
  const DWORD* tokens = static_cast<const DWORD*>(shader->GetBufferPointer());
  if (container.pixel) {
    IDirect3DPixelShader9* ps = nullptr;
    if (FAILED(device->CreatePixelShader(tokens, &ps)) || !ps) std::abort();
    // Both branches set both shaders, so nothing an earlier input left bound takes part in this
    // draw.
    device->SetVertexShader(PartnerVertexShader());
    device->SetPixelShader(ps);
    DrawOnce(device);
    // Unbound before the release, so the device is not left with this input's shader as its
    // current one.
    device->SetPixelShader(nullptr);
    ps->Release();
  } else {
    IDirect3DVertexShader9* vs = nullptr;
    if (FAILED(device->CreateVertexShader(tokens, &vs)) || !vs) std::abort();
    device->SetVertexShader(vs);
    device->SetPixelShader(PartnerPixelShader());
    DrawOnce(device);
    device->SetVertexShader(nullptr);
    vs->Release();
  }
  // The token pointer points into this buffer, so it can go only after the shader has been
  // created.
  shader->Release();
  // The assembly form also runs on the processor, over constants and inputs of the input's own bytes.
  D3DXShaderAsm::Program program;
  std::string error;
  if (D3DXShaderAsm::Parse(text.data(), text.size(), program, error)) {
    static D3DXShaderInterpreter::Machine machine;
    // The machine is static and outlives the input. A 10-byte input sets the first 10 bytes of the
    // constants, and the rest must read as zero, not as an earlier input's values.
    std::memset(machine.constants, 0, sizeof(machine.constants));
    std::memcpy(machine.constants, data, std::min(size, sizeof(machine.constants)));
    std::memcpy(machine.inputs, data, std::min(size, sizeof(machine.inputs)));
    // Sampling needs no texture: the coordinates come back as the colour, so (0.25, 0.5) gives
    // (0.25, 0.5, 0, 1) for any sampler number.
    machine.sample = [](int, float u, float v, float out[4]) {
      out[0] = u, out[1] = v, out[2] = 0, out[3] = 1;
    };
    D3DXShaderInterpreter::Run(program, machine);
    if (D3DXShaderAsm::WriteGlsl(program).empty()) std::abort();
  }
  return 0;
}
