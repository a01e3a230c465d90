/*
 * Executes a parsed Direct3D 9 shader program one instruction at a time on plain float arrays. Run
 * clears the registers a program writes, then typically fetches an instruction's sources through
 * Read, computes four components, clamps them if asked and stores those the write mask selects.
 * Inputs, constants and the sampler callback must be in the Machine beforehand. FindOutput then
 * locates a result through the program's declarations, so it needs the same program and machine
 * that were run.
 */
#include "platform/d3d9/testing/D3DXShaderInterpreter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace D3DXShaderInterpreter {

using D3DXShaderAsm::File;
using D3DXShaderAsm::Op;
using D3DXShaderAsm::Operand;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float Rcp(float x) { return x == 0.0f ? kInf : 1.0f / x; }
// The absolute value keeps negative input from giving NaN: Rsq(-4) is 0.5, and Log(-8) below is 3.
float Rsq(float x) { return x == 0.0f ? kInf : 1.0f / std::sqrt(std::fabs(x)); }
float Log(float x) { return x == 0.0f ? -kInf : std::log2(std::fabs(x)); }

void Read(const D3DXShaderAsm::Program& program, const Machine& m, const Operand& o, float out[4]) {
  // Stays zero when no register is selected below, so an unhandled file reads as 0.
  float value[4] = {};
  const float* from = nullptr;
  switch (o.file) {
    case File::Temp:
      from = m.temps[o.index];
      break;
    case File::Input:
      from = m.inputs[o.index];
      break;
    case File::TexCoordIn:
      from = m.texCoords[o.index];
      break;
    case File::Const: {
      const int count = program.pixel ? D3DXShaderAsm::kPixelConstants : D3DXShaderAsm::kVertexConstants;
      if (o.relative) {
        const int at = m.address[o.relativeComponent] + o.index;
        // The sum can fall outside the array: an address of -7 with index 5 gives -2, which leaves
        // from null and reads 0.
        if (at >= 0 && at < count) from = m.constants[at];
      } else {
        from = m.constants[o.index];
        // A constant defined in the program text overrides the machine's value; with duplicates
        // the last one wins, as the loop doesn't stop early.
        for (const D3DXShaderAsm::Definition& def : program.definitions)
          if (def.index == o.index) from = def.value;
      }
      break;
    }
    default:
      break;
  }
  if (from) std::memcpy(value, from, sizeof(value));
  for (int i = 0; i < 4; ++i) out[i] = o.negate ? -value[o.swizzle[i]] : value[o.swizzle[i]];
}

}  // namespace

void Run(const D3DXShaderAsm::Program& program, Machine& m) {
  // Only these four are cleared; inputs, constants and the sampler are the caller's and survive
  // from run to run.
  std::memset(m.temps, 0, sizeof(m.temps));
  std::memset(m.outputs, 0, sizeof(m.outputs));
  std::memset(m.colorOut, 0, sizeof(m.colorOut));
  std::memset(m.address, 0, sizeof(m.address));
  for (const D3DXShaderAsm::Instruction& in : program.code) {
    if (in.op == Op::Nop) continue;
    float a[4] = {}, b[4] = {}, c[4] = {}, r[4] = {};
    if (in.srcCount > 0 && in.op != Op::Texld) Read(program, m, in.src[0], a);
    if (in.op == Op::Texld) Read(program, m, in.src[0], a);
    // The second source of texld names a sampler, not a register with a value, so its index is
    // taken directly in the case below.
    if (in.srcCount > 1 && in.op != Op::Texld) Read(program, m, in.src[1], b);
    if (in.srcCount > 2) Read(program, m, in.src[2], c);
    switch (in.op) {
      case Op::Mov:
        for (int i = 0; i < 4; ++i) r[i] = a[i];
        break;
      case Op::Add:
        for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i];
        break;
      case Op::Sub:
        for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i];
        break;
      case Op::Mul:
        for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i];
        break;
      case Op::Mad:
        for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i];
        break;
      case Op::Dp3:
        r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        break;
      case Op::Dp4:
        r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        break;
      case Op::Rcp:
        r[0] = r[1] = r[2] = r[3] = Rcp(a[0]);
        break;
      case Op::Rsq:
        r[0] = r[1] = r[2] = r[3] = Rsq(a[0]);
        break;
      case Op::Min:
        for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? a[i] : b[i];
        break;
      case Op::Max:
        for (int i = 0; i < 4; ++i) r[i] = a[i] > b[i] ? a[i] : b[i];
        break;
      case Op::Slt:
        for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? 1.0f : 0.0f;
        break;
      case Op::Sge:
        for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? 1.0f : 0.0f;
        break;
      case Op::Frc:
        // Floor rounds down, so the result is positive for negative input too: -0.25 gives 0.75.
        for (int i = 0; i < 4; ++i) r[i] = a[i] - std::floor(a[i]);
        break;
      case Op::Abs:
        for (int i = 0; i < 4; ++i) r[i] = std::fabs(a[i]);
        break;
      case Op::Lrp:
        for (int i = 0; i < 4; ++i) r[i] = a[i] * (b[i] - c[i]) + c[i];
        break;
      case Op::Nrm: {
        // The length comes from x, y and z, but w is scaled as well: (3, 0, 4, 10) becomes (0.6,
        // 0, 0.8, 2).
        const float f = Rsq(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int i = 0; i < 4; ++i) r[i] = a[i] * f;
        break;
      }
      case Op::Exp:
        r[0] = r[1] = r[2] = r[3] = std::exp2(a[0]);
        break;
      case Op::Log:
        r[0] = r[1] = r[2] = r[3] = Log(a[0]);
        break;
      case Op::Pow:
        // Going through Log uses the base's absolute value: -2 to the power 3 gives exp2(3 * 1) =
        // 8.
        r[0] = r[1] = r[2] = r[3] = std::exp2(b[0] * Log(a[0]));
        break;
      case Op::Cmp:
        for (int i = 0; i < 4; ++i) r[i] = a[i] >= 0.0f ? b[i] : c[i];
        break;
      case Op::SinCos:
        r[0] = std::cos(a[0]), r[1] = std::sin(a[0]);
        break;
      case Op::Mova: {
        for (int i = 0; i < 4; ++i)
          if (in.dst.mask & (1u << i)) {
            // Rounds to nearest with halves going up: 2.5 gives 3 and -2.5 gives -2.
            const float rounded = std::floor(a[i] + 0.5f);
            // Only NaN differs from itself. Converting it to int would be undefined, so it gets an
            // index beyond the constants.
            if (rounded != rounded) {
              m.address[i] = 1000000;
              continue;
            }
            // Far outside any constant file: any such index reads 0.
            m.address[i] = rounded > 1e6f ? 1000000 : rounded < -1e6f ? -1000000 : int(rounded);
          }
        // The address register is already written, so this moves on to the next instruction, past
        // the clamp and the float store.
        continue;
      }
      case Op::Texld:
        if (m.sample) m.sample(in.src[1].index, a[0], a[1], r);
        break;
      case Op::Nop:
        break;
    }
    if (in.saturate)
      for (float& v : r) v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    float* to = nullptr;
    switch (in.dst.file) {
      case File::Temp:
        to = m.temps[in.dst.index];
        break;
      case File::Output:
        to = m.outputs[in.dst.index];
        break;
      case File::ColorOut:
        to = m.colorOut;
        break;
      default:
        break;
    }
    if (!to) continue;
    // All of r is computed before anything is stored, so an instruction may safely use its
    // destination as a source, even swizzled.
    for (int i = 0; i < 4; ++i)
      if (in.dst.mask & (1u << i)) to[i] = r[i];
  }
}

const float* FindOutput(const D3DXShaderAsm::Program& program, const Machine& machine,
                        D3DXShaderAsm::Usage usage, int usageIndex) {
  // The first match wins. The pointer leads into machine.outputs, so the next Run on that machine
  // overwrites what it shows.
  for (const D3DXShaderAsm::Declaration& dcl : program.declarations)
    if (dcl.file == File::Output && dcl.usage == usage && dcl.usageIndex == usageIndex)
      return machine.outputs[dcl.index];
  return nullptr;
}

}  // namespace D3DXShaderInterpreter
