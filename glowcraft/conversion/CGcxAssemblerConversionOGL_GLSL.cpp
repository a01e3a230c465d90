/*
 * Writes GLSL for each assembly statement, normally one assignment. The constructor loads the
 * register replacements and starts the conversion; the statements then arrive one at a time, and
 * what they declare (inputs, samplers, literal constants) is remembered for the statements that
 * follow. A def or dcl must therefore precede its first use. Assignments go to output while global
 * declarations gather in a second text, and the footer joins the two. A statement that cannot be
 * expressed goes on the untranslated list.
 */
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"

#include <cmath>
#include <cstdlib>

namespace glowcraft {

namespace {

// Kinds of the instruction table.
constexpr int32_t kOperator = 0, kFunction = 1, kGlobal = 2;

// Both letter sets share the indices, so 'g' and 'y' are 1. The default stands for 'w' and 'a';
// suffixes must have been checked before they get here.
int ComponentIndex(char c) {
  switch (c) {
    case 'x':
    case 'r':
      return 0;
    case 'y':
    case 'g':
      return 1;
    case 'z':
    case 'b':
      return 2;
    default:
      return 3;
  }
}

// A suffix's letters widened to four by repeating its last one; "xyzw" without a suffix.
std::string Widen(const std::string& suffix) {
  // The suffix includes its dot, so fewer than two characters means no letters.
  if (suffix.size() < 2) return "xyzw";
  // For example '.xy' becomes 'xyyy' and '.w' becomes 'wwww'. The fourth letter is thus the one a
  // scalar instruction reads.
  std::string letters = suffix.substr(1);
  while (letters.size() < 4) letters += letters.back();
  return letters;
}

// A write mask has distinct components in order, as an assignment's left side needs.
bool IsWriteMask(const std::string& mask) {
  // Starting at -1 lets x pass as the first letter. An empty mask passes as well and means the
  // whole register.
  int last = -1;
  for (size_t i = 1; i < mask.size(); ++i) {
    const int at = ComponentIndex(mask[i]);
    // Equality refuses a repeated component and less-than a reversed one: '.yx' gives 1, then 0,
    // and fails.
    if (at <= last) return false;
    last = at;
  }
  return true;
}

}  // namespace

// A row makes an id known to ConvertInstruction, and kGlobal sends it to the declaration code. The
// row's text reaches the output for abs, frc, min, max and the samplers; the switch spells the
// other calls and operators itself, so a new row also needs a case there.
const GcxConversionEntry CGcxAssemblerConversionOGL_GLSL::kInstructions[] = {
    {kMov, "=", kOperator, 1},
    {kMova, "int", kFunction, 0},
    {kMul, "*", kOperator, 1},
    {kAdd, "+", kOperator, 1},
    {kMad, "*", kOperator, 1},
    {kAbs, "abs", kFunction, 1},
    {kDef, "const vec4", kGlobal, 0},
    {kExp, "exp2", kFunction, 0},
    {kLog, "log2", kFunction, 0},
    {kRsq, "inversesqrt", kFunction, 0},
    {kRcp, "1.0/", kFunction, 0},
    {kSlt, "<", kOperator, 1},
    {kSge, ">=", kOperator, 1},
    {kFrc, "fract", kFunction, 1},
    {kMin, "min", kFunction, 1},
    {kMax, "max", kFunction, 1},
    {kDp3, "dot", kFunction, 2},
    {kDp4, "dot", kFunction, 0},
    {kDst, "vec4", kFunction, 0},
    {kSinCos, "sin", kFunction, 0},
    {kNrm, "normalize", kFunction, 1},
    {kLrp, "mix", kFunction, 1},
    {kVersion, "", kFunction, 0},
    {kDcl2D, "uniform sampler2D", kGlobal, 0},
    {kDcl3D, "uniform sampler3D", kGlobal, 0},
    {kDclCube, "uniform samplerCube", kGlobal, 0},
    {kTexLd, "texture2D", kFunction, 0},
    {-1, nullptr, 0, 0}};

// The key is the declaration id, not the register number, which comes from the statement. An id
// without a row, such as 2 or 14, puts the declaration on the untranslated list.
const GcxConversionEntry CGcxAssemblerConversionOGL_GLSL::kDeclarations[] = {{0, "gl_Vertex", 0, 0},
                                                                             {1, "gl_Normal", 0, 0},
                                                                             {4, "gl_Color", 0, 0},
                                                                             {5, "gl_SecondaryColor", 0, 0},
                                                                             {6, "gl_MultiTexCoord0", 0, 0},
                                                                             {7, "gl_MultiTexCoord1", 0, 0},
                                                                             {8, "gl_MultiTexCoord2", 0, 0},
                                                                             {9, "gl_MultiTexCoord3", 0, 0},
                                                                             {10, "gl_MultiTexCoord4", 0, 0},
                                                                             {11, "gl_MultiTexCoord5", 0, 0},
                                                                             {12, "gl_MultiTexCoord6", 0, 0},
                                                                             {13, "gl_MultiTexCoord7", 0, 0},
                                                                             {-1, nullptr, 0, 0}};

const GcxConversionEntry CGcxAssemblerConversionOGL_GLSL::kOutputs[] = {
    {0, "gl_Position", 0, 0},    {1, "gl_FrontColor", 0, 0},   {2, "gl_FrontSecondaryColor", 0, 0},
    {3, "gl_TexCoord[0]", 0, 0}, {4, "gl_TexCoord[1]", 0, 0},  {5, "gl_TexCoord[2]", 0, 0},
    {6, "gl_TexCoord[3]", 0, 0}, {7, "gl_TexCoord[4]", 0, 0},  {8, "gl_TexCoord[5]", 0, 0},
    {9, "gl_TexCoord[6]", 0, 0}, {10, "gl_TexCoord[7]", 0, 0}, {11, "gl_FogFragCoord", 0, 0},
    {12, "gl_FragColor", 0, 0},  {-1, nullptr, 0, 0}};

// These are compared with the program's constants and never written out, because GLSL has sin and
// cos of its own.
const float CGcxAssemblerConversionOGL_GLSL::kSinCosVectors[2][4] = {
    {-1.5500992e-6f, -2.1701389e-5f, 0.0026041667f, 0.00026041668f}, {-0.020833334f, -0.125f, 1.0f, 0.5f}};

CGcxAssemblerConversionOGL_GLSL::CGcxAssemblerConversionOGL_GLSL(const std::string& text, bool vertex,
                                                                 const GcxShaderConstant* records,
                                                                 uint32_t recordCount)
    : CGcxAssemblerConversion(text, records, recordCount), vertexStage(vertex) {
  // Both stages get every output name; ReadSource later refuses those of the other stage.
  AddOutputRegisters(kOutputs, replacements);
  if (!vertexStage) {
    // The pixel stage's colour inputs are paired here because its dcl statements are skipped and
    // ConvertDeclaration accepts vertex inputs alone.
    replacements.Add("v0", "gl_Color");
    replacements.Add("v1", "gl_SecondaryColor");
  }
  // This has to come last: it calls the overrides of this class, which read vertexStage and the
  // replacements.
  Convert();
}

void CGcxAssemblerConversionOGL_GLSL::WriteHeader() {
  // The declared sizes are the limits ReadSource checks: R0 to R8 for vertices, R0 to R5 for
  // pixels, A0 to A2, and arrays of 256 and 224 constants. Change both places together.
  if (vertexStage)
    output +=
        "uniform vec4 globalConstTable[256];\nvoid main(void){\nvec4 R0,R1,R2,R3,R4,R5,R6,R7,R8;\nivec4 "
        "A0,A1,A2;\n";
  else
    output +=
        "uniform vec4 pixelConstTable[224];\nvoid main(void){\nvec4 R0,R1,R2,R3,R4,R5;\nivec4 A0,A1,A2;\n";
}

// The declarations are complete only after the last statement, yet GLSL needs them before main
// uses them, so they are put in front here. The brace closes main.
void CGcxAssemblerConversionOGL_GLSL::WriteFooter() { output = declarations + output + "}\n"; }

void CGcxAssemblerConversionOGL_GLSL::ConvertDeclaration(int32_t id, const std::string& registerName) {
  const GcxConversionEntry* entry = FindConversionEntry(kDeclarations, id);
  size_t end = 0;
  // The register must be 'v' followed by digits up to its end; 'v10' passes because the number
  // ends at position 3, the length of the name.
  if (!entry || !vertexStage || registerName.size() < 2 || registerName[0] != 'v' ||
      ReadNumber(registerName, 1, end) < 0 || end != registerName.size()) {
    MarkUntranslated(std::vector<std::string>{registerName});
    return;
  }
  replacements.Add(registerName, entry->text);
}

// Fills text even when it returns false for an unknown register. The texld case relies on this: a
// sampler such as 's0' is not covered, but its name still arrives in text.
bool CGcxAssemblerConversionOGL_GLSL::ReadSource(const std::string& operand, Source& out) const {
  // This scratch object is overwritten by each call, so a caller that needs the parts afterwards
  // must keep its own, as ConvertInstruction does with target.
  GcxOperandParts& parts = m_parts;
  out.texture = false;
  out.text.clear();
  if (!TakeOperandApart(operand, parts)) return false;
  out.swizzle = Widen(parts.suffix);
  const std::string& name = parts.name;
  std::string text;
  bool covered = false;
  if (name[0] == 'a') {
    text = "A" + name.substr(1);
    covered = parts.plain && parts.number <= 2;
  } else if (name[0] == 'c') {
    bool literal = false;
    // Just a plain register can name a def constant. A relative read such as 'c5[a0.x]' goes to
    // the uniform array even if c5 was defined.
    if (parts.plain)
      for (const Literal& l : m_literals) literal |= l.registerIndex == parts.number;
    if (literal) {
      text = name;
    } else {
      // In the vertex stage 'c12' becomes 'globalConstTable[12]' and 'c5[a0.x]' becomes
      // 'globalConstTable[A0.x+5]'.
      text = vertexStage ? kVertexConstants : kPixelConstants;
      text += '[';
      text += MakeIndexExpression(name);
      text += ']';
      const int32_t count = vertexStage ? kVertexConstantCount : kPixelConstantCount;
      // In a relative name the fourth character from the end is the address register's digit: in
      // 'c5[a0.x]' it is '0'. Above '2' there is no declared register.
      covered = (parts.plain && parts.number < count) || (parts.relative && name[name.size() - 4] <= '2');
    }
    covered |= literal;
  } else if (name[0] == 'r') {
    text = "R" + name.substr(1);
    covered = parts.plain && parts.number < (vertexStage ? 9 : 6);
  } else if (name[0] == 't') {
    // Texture coordinates of the pixel stage: 't' and one digit, never more.
    covered = !vertexStage && name.size() == 2 && name[1] >= '0' && name[1] <= '7';
    text = covered ? "gl_TexCoord[" + name.substr(1) + "]" : name;
    out.texture = true;
  } else if (const std::string* replacement = replacements.Find(name)) {
    // In the pixel stage 'oC0' is covered and 'oPos' is not; in the vertex stage it is the other
    // way round. Replaced inputs are covered wherever they were added.
    text = *replacement;
    // Outputs are the stage's own: the colour of a pixel, the rest of a vertex.
    covered = name[0] != 'o' || (name == "oC0") != vertexStage;
  } else {
    text = name;
  }
  // The sign goes in front of the name, which lets the mad case test the first character for '-'.
  out.text = parts.negation;
  out.text += text;
  return covered;
}

bool CGcxAssemblerConversionOGL_GLSL::ConvertSampler(int32_t id, const GcxConversionEntry& row,
                                                     const std::vector<std::string>& operands) {
  GcxOperandParts parts;
  if (!TakeOperandApart(operands[0], parts) || parts.name[0] != 's' || !parts.plain ||
      !parts.suffix.empty() || !parts.negation.empty())
    return false;
  // A second declaration of one sampler is refused, since GLSL does not allow the uniform to be
  // declared twice in one scope.
  for (const auto& sampler : m_samplers)
    if (sampler.first == parts.name) return false;
  // The declaration id is kept because it later selects the texture function and the number of
  // coordinates.
  m_samplers.emplace_back(parts.name, id);
  declarations += std::string(row.text) + " " + parts.name + ";\n";
  return true;
}

// 'def cN, x, y, z, w' becomes a constant of the program named cN, its values as written.
bool CGcxAssemblerConversionOGL_GLSL::ConvertLiteral(const std::vector<std::string>& operands) {
  GcxOperandParts parts;
  if (!TakeOperandApart(operands[0], parts) || parts.name[0] != 'c' || !parts.plain ||
      !parts.suffix.empty() || !parts.negation.empty())
    return false;
  // The numbers are kept for the sincos comparison, while the GLSL constant receives the operand
  // texts unchanged.
  Literal literal{parts.number, {}};
  for (const Literal& l : m_literals)
    if (l.registerIndex == parts.number) return false;
  for (int i = 0; i < 4; ++i) {
    // The text is copied into the program, so it must be a number. Returning here leaves neither a
    // literal nor a declaration behind.
    if (!IsDecimalLiteral(operands[size_t(i) + 1])) return false;
    literal.values[i] = std::strtof(operands[size_t(i) + 1].c_str(), nullptr);
  }
  m_literals.push_back(literal);
  declarations += "const vec4 " + parts.name + " = vec4(" + operands[1] + ", " + operands[2] + ", " +
                  operands[3] + ", " + operands[4] + ");\n";
  return true;
}

bool CGcxAssemblerConversionOGL_GLSL::IsSinCosConstant(const std::string& operand) const {
  GcxOperandParts parts;
  // The limit of 255 protects the 8-bit comparison below: 256 would be cut to 0 and match the
  // record of c0.
  if (!TakeOperandApart(operand, parts) || parts.name[0] != 'c' || !parts.plain || parts.number > 255)
    return false;
  const float* values = nullptr;
  // A def in the text takes precedence over a record, and within each list the first match counts.
  for (const Literal& l : m_literals)
    if (!values && l.registerIndex == parts.number) values = l.values;
  // With a count of zero the records are not touched, so the pointer may be null. The four values
  // are read onward from x, so the record must keep its components adjacent and in order.
  for (uint32_t i = 0; !values && i < constantCount; ++i)
    if (constants[i].registerIndex == static_cast<uint8_t>(parts.number)) values = &constants[i].x;
  if (!values) return false;
  // Either vector is accepted, whichever operand is being tested. The differences of all four
  // components are added up, so the tolerance applies to their sum, not to each one.
  for (const auto& vector : kSinCosVectors) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) sum += std::fabs(values[i] - vector[i]);
    if (sum < kSinCosTolerance) return true;
  }
  return false;
}

// 'sincos d.xy, s, cA, cB' with the two constant vectors in cA and cB: the cosine into the first component,
// the sine into the second; a mask of one of them writes that line alone.
bool CGcxAssemblerConversionOGL_GLSL::ConvertSinCos(const std::string& destination, const std::string& mask,
                                                    const std::vector<std::string>& operands) {
  Source source;
  const bool covered = ReadSource(operands[1], source);
  // The mask has to be spelled '.x', '.y' or '.xy'; a missing mask or colour letters end in a
  // refusal.
  const bool cosine = mask == ".x" || mask == ".xy";
  const bool sine = mask == ".y" || mask == ".xy";
  if (!covered || (!cosine && !sine)) return false;
  // The angle is a single component: 'r0.x' widens to 'xxxx' and gives 'R0.x', while a bare 'r0'
  // gives 'R0.w'.
  const std::string argument = source.text + "." + source.swizzle[3];
  if (cosine) {
    if (!IsSinCosConstant(operands[2])) return false;
    output += destination + ".x = cos(" + argument + ");\n";
  }
  if (sine) {
    if (!IsSinCosConstant(operands[3])) return false;
    output += destination + ".y = sin(" + argument + ");\n";
  }
  return true;
}

// Checks the destination first, then reads the sources, then builds the right side in m_value.
// Problems clear complete, and the finished line is appended at the very end, so a refused
// assignment adds nothing; sincos writes its own lines. Operands are read by position, so the
// caller must pass as many as the instruction takes.
void CGcxAssemblerConversionOGL_GLSL::ConvertInstruction(int32_t id,
                                                         const std::vector<std::string>& operands) {
  if (id == kDcl) return;  // inputs of the pixel stage need no declaration here
  // A0 to A2 are integer vectors, so a mov into one needs the conversion of mova: 'mov a0.x, r1.x'
  // gives 'A0.x = int(floor(R1.x + 0.5));'.
  if (id == kMov && !operands.empty() && !operands[0].empty() && operands[0][0] == 'a') id = kMova;
  const GcxConversionEntry* row = FindConversionEntry(kInstructions, id);
  if (!row) return MarkUntranslated(operands);
  if (id == kVersion) {
    output += "\n";
    return;
  }
  if (row->kind == kGlobal) {
    const bool done = id == kDef ? ConvertLiteral(operands) : ConvertSampler(id, *row, operands);
    if (!done) MarkUntranslated(operands);
    return;
  }

  // The destination: a temporary, an output of the stage or, for mova, an address register.
  GcxOperandParts target;
  bool complete =
      TakeOperandApart(operands[0], target) && target.negation.empty() && IsWriteMask(target.suffix);
  std::string destination;
  if (complete) {
    Source written;
    // ReadSource supplies the GLSL name of the destination as well. Address registers and mova
    // must come together, and constants, texture coordinates, inputs and samplers cannot be
    // written.
    complete = ReadSource(target.name, written) && (id == kMova) == (target.name[0] == 'a') &&
               target.name[0] != 'c' && target.name[0] != 't' && target.name[0] != 'v' &&
               target.name[0] != 's';
    destination = written.text;
  }
  std::string mask = complete ? target.suffix : std::string();
  // Fog is one value.
  const bool fog = target.name == "oFog";
  // The GLSL fog output is a float, so one component is selected although none was named: 'mov
  // oFog, r0' gives 'gl_FogFragCoord = R0.x;'.
  const std::string selectMask = fog && mask.empty() ? ".x" : mask;
  const size_t count = selectMask.empty() ? 4 : selectMask.size() - 1;
  const std::string vector = count == 1 ? "float" : "vec" + std::to_string(count);
  if (!complete) return MarkUntranslated(operands);
  if (id == kSinCos) {
    if (!ConvertSinCos(destination, mask, operands)) MarkUntranslated(operands);
    return;
  }

  std::vector<Source>& sources = m_sources;
  sources.resize(operands.size() - 1);
  // texld's sampler is no value: its declaration stands behind it below.
  for (size_t i = 1; i < operands.size(); ++i)
    complete &= ReadSource(operands[i], sources[i - 1]) || (id == kTexLd && i == 2);
  // The components of a source a component-wise instruction reads: those the mask selects.
  // The value is appended piece by piece to one text kept for its room.
  std::string& v = m_value;
  v.clear();
  // The components of a source a component-wise instruction reads: those the mask selects.
  auto select = [&](const Source& s) {
    char letters[4];
    bool identity = selectMask.empty();
    for (size_t i = 0; i < count; ++i) {
      // The mask picks positions in the widened swizzle. With mask '.xz', 'r1.yzw' widens to
      // 'yzww' and positions 0 and 2 give 'R1.yw', which has the size of the left side.
      letters[i] = s.swizzle[size_t(selectMask.empty() ? int(i) : ComponentIndex(selectMask[i + 1]))];
      identity &= letters[i] == "xyzw"[i];
    }
    v += s.text;
    if (identity) return;
    v += '.';
    v.append(letters, count);
  };
  // Dot products and lengths read the leading components whatever the mask is, so this does not
  // consult it.
  auto first = [&](const Source& s, size_t n) {
    v += s.text;
    if (n == 4 && s.swizzle == "xyzw") return;
    v += '.';
    v.append(s.swizzle, 0, n);
  };
  auto scalar = [&](const Source& s) {
    v += s.text;
    v += '.';
    v += s.swizzle[3];
  };
  // A one-value result fills every component of the mask.
  auto widenOpen = [&] {
    // GLSL does not assign a float to a vector, so the constructor spreads it: 'dp3 r0, r1, r2'
    // gives 'R0 = vec4(dot(R1.xyz, R2.xyz));'.
    if (count > 1) v += vector + "(";
  };
  auto widenClose = [&] {
    if (count > 1) v += ')';
  };
  auto resultComponents = [&] {
    // The calls this follows return four components, so the mask is repeated on the right to match
    // the left side.
    if (!selectMask.empty()) v.append(selectMask);
  };

  switch (id) {
    case kMov:
      select(sources[0]);
      break;
    case kMul:
    case kAdd:
      select(sources[0]);
      v += id == kMul ? " * " : " + ";
      select(sources[1]);
      break;
    case kMad:
      select(sources[0]);
      v += " * ";
      select(sources[1]);
      // A negated third source brings its own minus sign, which then serves as the operator.
      if (sources[2].text[0] != '-') v += '+';
      select(sources[2]);
      break;
    case kSlt:
    case kSge:
      // The GLSL functions lessThan and greaterThanEqual take vectors only, so a single component
      // needs the conditional form. For vectors the constructor turns true and false into 1.0 and
      // 0.0.
      if (count == 1) {
        v += '(';
        select(sources[0]);
        v += id == kSlt ? " < " : " >= ";
        select(sources[1]);
        v += ") ? 1.0 : 0.0";
      } else {
        v += vector;
        v += id == kSlt ? "(lessThan(" : "(greaterThanEqual(";
        select(sources[0]);
        v += ", ";
        select(sources[1]);
        v += "))";
      }
      break;
    case kAbs:
    case kFrc:
    case kMin:
    case kMax:
      v += row->text;
      v += '(';
      select(sources[0]);
      if (id == kMin || id == kMax) {
        v += ", ";
        select(sources[1]);
      }
      v += ')';
      break;
    case kLrp:
      // The operands are reversed because lrp has its weight first and the value for weight 1
      // second, while mix(x, y, a) returns y when a is 1.
      v += "mix(";
      select(sources[2]);
      v += ", ";
      select(sources[1]);
      v += ", ";
      select(sources[0]);
      v += ')';
      break;
    case kDp3:
    case kDp4:
      widenOpen();
      v += "dot(";
      first(sources[0], id == kDp3 ? 3 : 4);
      v += ", ";
      first(sources[1], id == kDp3 ? 3 : 4);
      v += ')';
      widenClose();
      break;
    case kRcp:
    case kRsq:
    case kExp:
    case kLog:
      widenOpen();
      // The log instruction works on the magnitude, hence abs; its extra parenthesis is closed
      // after the argument.
      v += id == kRcp ? "1.0/(" : id == kRsq ? "inversesqrt(" : id == kExp ? "exp2(" : "log2(abs(";
      scalar(sources[0]);
      v += id == kLog ? "))" : ")";
      widenClose();
      break;
    case kMova:
      v += count == 1 ? std::string("int") : "ivec" + std::to_string(count);
      // Adding 0.5 before floor rounds to the nearest integer: 1.7 gives 2 and -1.7 gives -2,
      // where int alone would cut toward zero.
      v += "(floor(";
      select(sources[0]);
      v += " + 0.5))";
      break;
    case kNrm:
      // The length covers x, y and z while w is divided too if the mask selects it; normalize on
      // four components would include w in the length.
      select(sources[0]);
      v += " / length(";
      first(sources[0], 3);
      v += ')';
      break;
    case kDst: {
      const Source& a = sources[0];
      const Source& b = sources[1];
      v += "vec4(1.0, " + a.text + "." + a.swizzle[1] + " * " + b.text + "." + b.swizzle[1] + ", " + a.text +
           "." + a.swizzle[2] + ", " + b.text + "." + b.swizzle[3] + ")";
      resultComponents();
      break;
    }
    case kTexLd: {
      // The sampler's own kind gives the call and the coordinate's size.
      int32_t kind = -1;
      for (const auto& sampler : m_samplers)
        if (sources[1].text == sampler.first) kind = sampler.second;
      // The sampler must have been declared earlier and be written without a suffix. A negated one
      // fails the search because its text starts with '-'.
      complete &= kind != -1 && operands[2].find('.') == std::string::npos;
      const size_t n = kind == kDcl2D ? 2 : 3;
      const Source& c = sources[0];
      // A texture register without a swizzle gets the coordinate letters s, t, p: 'texld r0, t0,
      // s0' with a 2D sampler gives 'R0 = texture2D(s0, gl_TexCoord[0].st);'.
      const bool bare = c.texture && c.swizzle == "xyzw";
      v += kind == kDcl3D ? "texture3D(" : kind == kDclCube ? "textureCube(" : "texture2D(";
      v += sources[1].text;
      v += ", ";
      v += c.text;
      v += '.';
      v.append(bare ? std::string("stp") : c.swizzle, 0, n);
      v += ')';
      resultComponents();
      break;
    }
    default:
      complete = false;
      break;
  }
  if (!complete) return MarkUntranslated(operands);
  output += destination;
  if (!fog) output += mask;
  output += " = ";
  output += v;
  output += ";\n";
}

}  // namespace glowcraft
