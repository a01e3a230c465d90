// The stand-in's shader assembler: shader-model 2 and 3 assembly text parsed into an instruction list and
// written as GLSL in the GL face's form, so that programs written as assembly draw like the game's own.
//
// Taken: the version lines vs_2_0, vs_3_0, ps_2_0, ps_3_0; comments after "//" or ";"; declarations
// dcl_position, dcl_normal, dcl_color, dcl_texcoord, dcl_blendweight, dcl_blendindices, dcl_tangent,
// dcl_binormal (with an index, and a write mask), dcl (ps_2_0 inputs), dcl_2d; def; the instructions mov,
// add, sub, mul, mad, dp3, dp4, rcp, rsq, min, max, slt, sge, frc, abs, lrp, nrm, exp, log, pow, cmp,
// sincos (two operands, or four in model 2), mova, texld and nop, each with _sat and _pp. Operands take a
// leading '-', a write mask on the destination and a swizzle on a source; a constant may be read as
// c[a0.x + n] or c[a0.x] after mova. Any other text is refused with its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace D3DXShaderAsm {

// Register files as the text names them. Vertex outputs of model 2 (oPos, oD#, oT#) are read as outputs
// with an implied usage.
enum class File : uint8_t { Temp, Input, Const, Sampler, Output, Address, TexCoordIn, ColorOut };

enum class Usage : uint8_t {
  None,
  Position,
  BlendWeight,
  BlendIndices,
  Normal,
  Color,
  Tangent,
  Binormal,
  TexCoord
};

enum class Op : uint8_t {
  Nop,
  Mov,
  Add,
  Sub,
  Mul,
  Mad,
  Dp3,
  Dp4,
  Rcp,
  Rsq,
  Min,
  Max,
  Slt,
  Sge,
  Frc,
  Abs,
  Lrp,
  Nrm,
  Exp,
  Log,
  Pow,
  Cmp,
  SinCos,
  Mova,
  Texld
};

// Register file sizes the assembler holds the text to.
constexpr int kVertexConstants = 256;
constexpr int kPixelConstants = 224;
constexpr int kSamplers = 16;
constexpr int kTemps = 32;
constexpr int kOutputs = 12;
constexpr int kVertexInputs = 16;
constexpr int kPixelInputs = 10;
constexpr int kTexCoordInputs = 8;
constexpr size_t kMaxTextBytes = 256 * 1024;
constexpr size_t kMaxInstructions = 4096;

struct Operand {
  File file = File::Temp;
  int index = 0;
  bool relative = false;  // c[a0.<relativeComponent> + index]
  uint8_t relativeComponent = 0;
  uint8_t swizzle[4] = {0, 1, 2, 3};
  uint8_t mask = 0xF;  // destination write mask, bit i = component i
  bool negate = false;
};

struct Instruction {
  Op op = Op::Nop;
  bool saturate = false;
  Operand dst;
  Operand src[3];
  int srcCount = 0;
  int line = 0;
};

struct Declaration {
  File file = File::Input;
  int index = 0;
  Usage usage = Usage::None;
  int usageIndex = 0;
  uint8_t mask = 0xF;
};

struct Definition {
  int index = 0;
  float value[4] = {};
};

struct Program {
  bool pixel = false;
  uint16_t version = 0;  // 0x200 or 0x300
  std::vector<Declaration> declarations;
  std::vector<Definition> definitions;
  std::vector<Instruction> code;
  // Usage of each output register (vertex) and of each input register (pixel), after the declarations.
  const Declaration* FindDeclaration(File file, int index) const;
};

// Parses at most length bytes of text (it may end earlier at a zero byte). False with "line N: why" in
// error when the text is not a program the assembler takes.
bool Parse(const char* text, size_t length, Program& out, std::string& error);

// The program as GLSL for the GL face: constants from vc[]/pc[], samplers as sN, vertex inputs at the face's
// locations by usage, stage values named by usage and index so that the two programs link, oC0 written.
std::string WriteGlsl(const Program& program);

// The name a stage value of usage and index has in both programs' GLSL.
std::string StageName(Usage usage, int usageIndex);

// The GL face's attribute location of a vertex input usage, or -1 for none.
int InputLocation(Usage usage, int usageIndex);

}  // namespace D3DXShaderAsm
