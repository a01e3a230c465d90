// Shader assembly text into an instruction list, and the list into the GL face's GLSL.
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace D3DXShaderAsm {
namespace {

// Translates shader-model 2 and 3 assembly text into a Program and prints that Program as GLSL.
// Parse runs a Parser line by line; it checks registers, masks and operand counts against the
// version line, and its Finish step adds the declarations that model 2 leaves implied. WriteGlsl
// hands the Program to a Writer, which makes no checks of its own and so depends on a Program that
// Parse accepted. StageName and InputLocation hold the naming and numbering rules that shaders and
// vertex data must agree on.
struct OpInfo {
  const char* name;
  Op op;
  int sources;
};

// The count covers sources only, without the destination. texld counts its sampler as the second
// source, and sincos is raised to three in model 2. Names are lower case because Run lowers the
// text before matching.
const OpInfo kOps[] = {
    {"nop", Op::Nop, 0},    {"mov", Op::Mov, 1}, {"add", Op::Add, 2},       {"sub", Op::Sub, 2},
    {"mul", Op::Mul, 2},    {"mad", Op::Mad, 3}, {"dp3", Op::Dp3, 2},       {"dp4", Op::Dp4, 2},
    {"rcp", Op::Rcp, 1},    {"rsq", Op::Rsq, 1}, {"min", Op::Min, 2},       {"max", Op::Max, 2},
    {"slt", Op::Slt, 2},    {"sge", Op::Sge, 2}, {"frc", Op::Frc, 1},       {"abs", Op::Abs, 1},
    {"lrp", Op::Lrp, 3},    {"nrm", Op::Nrm, 1}, {"exp", Op::Exp, 1},       {"log", Op::Log, 1},
    {"pow", Op::Pow, 2},    {"cmp", Op::Cmp, 3}, {"sincos", Op::SinCos, 1}, {"mova", Op::Mova, 1},
    {"texld", Op::Texld, 2}};

struct UsageName {
  const char* name;
  Usage usage;
};

// Spelled as they follow "dcl_", with the trailing usage number already cut off.
const UsageName kUsages[] = {{"position", Usage::Position},
                             {"blendweight", Usage::BlendWeight},
                             {"blendindices", Usage::BlendIndices},
                             {"normal", Usage::Normal},
                             {"color", Usage::Color},
                             {"tangent", Usage::Tangent},
                             {"binormal", Usage::Binormal},
                             {"texcoord", Usage::TexCoord}};

// These read a single component of each source, so Statement demands that the swizzle repeat one
// component. sincos needs the same but is tested there by name.
bool IsScalarOp(Op op) {
  return op == Op::Rcp || op == Op::Rsq || op == Op::Exp || op == Op::Log || op == Op::Pow;
}

// Both letter sets map to the same numbers and may be mixed. The -1 for other letters also makes
// the rising-order test of write masks reject them.
int ComponentOf(char c) {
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
    case 'w':
    case 'a':
      return 3;
    default:
      return -1;
  }
}

// The casts matter because isspace must not receive a negative char. Text of nothing but spaces
// becomes empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// A register number of at most four digits at s[at]; -1 when there is none.
int ReadNumber(const std::string& s, size_t& at) {
  size_t digits = 0;
  int value = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) {
    // Four digits cap the value at 9999, so it cannot overflow. On a fifth digit the position has
    // already moved, but callers give up on -1.
    if (++digits > 4) return -1;
    value = value * 10 + (s[at] - '0');
    ++at;
  }
  return digits ? value : -1;
}

// Serves for a single Run and fills the caller's program and error through references. While
// reading, it notes which outputs, inputs and samplers are used, so that Finish can compare them
// with the declarations.
class Parser {
 public:
  Parser(Program& program, std::string& error) : m_program(program), m_error(error) {}

  bool Fail(const std::string& why) {
    m_error = "line " + std::to_string(m_line) + ": " + why;
    return false;
  }

  // Cleans each line, takes the first one with content as the version and passes the rest to
  // Statement. The first error ends the run.
  bool Run(const char* text, size_t length) {
    if (!text) return Fail("no text");
    const size_t size = strnlen(text, length);
    if (size > kMaxTextBytes) return Fail("text too long");
    bool versionSeen = false;
    size_t at = 0;
    m_line = 0;
    while (at < size) {
      size_t end = at;
      while (end < size && text[end] != '\n') ++end;
      ++m_line;
      std::string line(text + at, end - at);
      // Steps over the line break. After the last line this may pass size, which ends the loop.
      at = end + 1;
      // Comments are cut before the characters are checked, so they may contain any bytes.
      const size_t slash = line.find("//");
      if (slash != std::string::npos) line.resize(slash);
      const size_t semicolon = line.find(';');
      if (semicolon != std::string::npos) line.resize(semicolon);
      for (char& c : line) {
        // A carriage return is let through for CRLF text; Trim removes it afterwards.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') return Fail("control character");
        if (static_cast<unsigned char>(c) >= 0x80) return Fail("character outside the text's set");
        c = char(std::tolower(static_cast<unsigned char>(c)));
      }
      line = Trim(line);
      if (line.empty()) continue;
      // The version must come first because register limits and allowed instructions depend on it.
      if (!versionSeen) {
        if (!Version(line)) return false;
        versionSeen = true;
        continue;
      }
      if (!Statement(line)) return false;
    }
    if (!versionSeen) return Fail("no version line");
    return Finish();
  }

 private:
  // The whole line must match, so nothing may follow the version except a comment.
  bool Version(const std::string& line) {
    if (line == "vs_2_0")
      m_program.pixel = false, m_program.version = 0x200;
    else if (line == "vs_3_0")
      m_program.pixel = false, m_program.version = 0x300;
    else if (line == "ps_2_0")
      m_program.pixel = true, m_program.version = 0x200;
    else if (line == "ps_3_0")
      m_program.pixel = true, m_program.version = 0x300;
    else
      return Fail("unknown version \"" + line + "\"");
    return true;
  }

  int ConstantCount() const { return m_program.pixel ? kPixelConstants : kVertexConstants; }

  // Splits a line into a name and comma-separated operands, then checks and stores one
  // instruction. def and dcl lines leave early and do not count towards kMaxInstructions.
  bool Statement(const std::string& line) {
    size_t space = 0;
    while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space]))) ++space;
    std::string name = line.substr(0, space);
    const std::string rest = Trim(line.substr(space));
    std::vector<std::string> operands;
    if (!rest.empty()) {
      size_t from = 0;
      for (;;) {
        const size_t comma = rest.find(',', from);
        operands.push_back(
            Trim(rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        // Catches doubled and trailing commas: "add r0, r1," ends in an empty operand.
        if (operands.back().empty()) return Fail("empty operand");
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
    if (name == "def") return Def(operands);
    if (name.rfind("dcl", 0) == 0) return Dcl(name, operands);
    if (m_program.code.size() >= kMaxInstructions) return Fail("too many instructions");
    Instruction in;
    in.line = m_line;
    // Modifiers follow the name.
    for (;;) {
      // Suffixes come off the end one at a time, so _sat and _pp work in either order. _pp is
      // accepted and has no effect on the output.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, "_sat") == 0) {
        in.saturate = true;
        name.resize(name.size() - 4);
      } else if (name.size() > 3 && name.compare(name.size() - 3, 3, "_pp") == 0) {
        name.resize(name.size() - 3);
      } else {
        break;
      }
    }
    const OpInfo* info = nullptr;
    for (const OpInfo& candidate : kOps)
      if (name == candidate.name) info = &candidate;
    if (!info) return Fail("unknown instruction \"" + name + "\"");
    in.op = info->op;
    int sources = info->sources;
    // Model 2 writes sincos with two further source operands. They are parsed and checked, but
    // Writer uses only the first source.
    if (in.op == Op::SinCos && m_program.version == 0x200) sources = 3;
    if (in.op == Op::Nop) {
      if (!operands.empty()) return Fail("nop takes no operands");
      m_program.code.push_back(in);
      return true;
    }
    if (int(operands.size()) != sources + 1)
      return Fail(std::string(info->name) + " takes " + std::to_string(sources + 1) + " operands");
    if (in.op == Op::Mova && m_program.pixel) return Fail("mova in a pixel program");
    if (in.op == Op::Texld && !m_program.pixel) return Fail("texld in a vertex program");
    if (!Destination(operands[0], in.dst, in.op)) return false;
    in.srcCount = sources;
    for (int i = 0; i < sources; ++i) {
      // Only the second source of texld may be a sampler, and there it must be one.
      const bool sampler = in.op == Op::Texld && i == 1;
      if (!Source(operands[size_t(i) + 1], in.src[i], sampler)) return false;
    }
    // A scalar instruction must name one component: ".x" expands to xxxx and passes, ".xy" expands
    // to xyyy and fails. pow has two scalar sources.
    if (IsScalarOp(in.op) || in.op == Op::SinCos) {
      const int count = in.op == Op::Pow ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        const uint8_t* s = in.src[i].swizzle;
        if (s[0] != s[1] || s[0] != s[2] || s[0] != s[3])
          return Fail(std::string(info->name) + " needs a replicate swizzle");
      }
    }
    // Bits 0 and 1 are x and y. A destination without a mask means all four components and is
    // refused too.
    if (in.op == Op::SinCos && (in.dst.mask & ~3u)) return Fail("sincos writes x, y or xy");
    if (in.op == Op::SinCos && in.dst.file != File::Temp) return Fail("sincos writes a temporary");
    if (in.op == Op::Texld && in.dst.file != File::Temp) return Fail("texld writes a temporary");
    m_program.code.push_back(in);
    return true;
  }

  // Register name and number of an operand body ("r3", "c[a0.x + 4]", "opos").
  bool Register(const std::string& text, size_t& at, Operand& out, bool destination) {
    // Compares at the current position, which may equal the text's length; that counts as no
    // match.
    const auto startsWith = [&](const char* prefix) {
      return text.compare(at, std::strlen(prefix), prefix) == 0;
    };
    const bool vs = !m_program.pixel, v3 = m_program.version == 0x300;
    // Tested before the single letters, since the general "o" cases below do not know this name.
    if (destination && startsWith("opos")) {
      if (!vs || v3) return Fail("oPos is a vertex register of model 2");
      at += 4;
      out.file = File::Output;
      out.index = kOpos;
      return true;
    }
    // An empty operand body gives a zero character and ends as an unknown register.
    const char c = at < text.size() ? text[at] : '\0';
    ++at;
    int limit = 0;
    if (c == 'r') {
      out.file = File::Temp, limit = kTemps;
    } else if (c == 'v') {
      // Model 2 pixel programs have just v0 and v1.
      out.file = File::Input, limit = vs ? kVertexInputs : (v3 ? kPixelInputs : 2);
    } else if (c == 'c') {
      out.file = File::Const, limit = ConstantCount();
    } else if (c == 's') {
      out.file = File::Sampler, limit = kSamplers;
    } else if (c == 't' && !vs && !v3) {
      out.file = File::TexCoordIn, limit = kTexCoordInputs;
    } else if (c == 'a' && vs) {
      out.file = File::Address, limit = 1;
    } else if (c == 'o' && at < text.size() && text[at] == 'c' && !vs) {
      ++at;
      // The limit of 1 leaves oC0 as the sole colour output.
      out.file = File::ColorOut, limit = 1;
    } else if (c == 'o' && at < text.size() && (text[at] == 'd' || text[at] == 't') && vs && !v3) {
      const bool colour = text[at] == 'd';
      ++at;
      // These outputs share one number range, so the index is shifted here and the common number
      // check below is skipped. oD1 becomes 33 + 1 = 34 and oT3 becomes 35 + 3 = 38.
      const int n = ReadNumber(text, at);
      if (n < 0 || n >= (colour ? 2 : 8)) return Fail("output register out of range");
      out.file = File::Output;
      out.index = (colour ? kOd : kOt) + n;
      return true;
    } else if (c == 'o' && vs && v3) {
      out.file = File::Output, limit = kOutputs;
    } else {
      return Fail("unknown register in \"" + text + "\"");
    }
    // "c[a0.x + 4]" has no number before the bracket, so its base starts at 0.
    if (out.file == File::Const && at < text.size() && text[at] == '[') {
      out.index = 0;
      return Relative(text, at, out);
    }
    const int n = ReadNumber(text, at);
    if (n < 0) return Fail("register without a number in \"" + text + "\"");
    if (n >= limit) return Fail("register " + std::to_string(n) + " beyond its file in \"" + text + "\"");
    out.index = n;
    // In "c8[a0.x]" the number already read serves as the base.
    if (out.file == File::Const && at < text.size() && text[at] == '[') return Relative(text, at, out);
    return true;
  }

  // "[a0.x + n]", "[n + a0.x]" or "[a0.x]" after a constant (whose number, if any, is the base).
  bool Relative(const std::string& text, size_t& at, Operand& out) {
    // On entry, at stands on the opening bracket; it is left just behind the closing one, where a
    // swizzle may follow.
    const size_t close = text.find(']', at);
    if (close == std::string::npos) return Fail("unclosed index in \"" + text + "\"");
    std::string inside;
    for (size_t i = at + 1; i < close; ++i)
      if (!std::isspace(static_cast<unsigned char>(text[i]))) inside += text[i];
    at = close + 1;
    int base = out.index;
    size_t p = 0;
    bool seenAddress = false, seenNumber = false;
    // Takes the address and the number in either order, each at most once, joined by a plus sign.
    // "c8[a0.x + 4]" gives base 8 + 4 = 12 with component 0.
    while (p < inside.size()) {
      if (inside.compare(p, 3, "a0.") == 0 && p + 3 < inside.size() && !seenAddress) {
        const int component = ComponentOf(inside[p + 3]);
        if (component < 0) return Fail("bad address component");
        out.relativeComponent = uint8_t(component);
        seenAddress = true;
        p += 4;
      } else if (std::isdigit(static_cast<unsigned char>(inside[p])) && !seenNumber) {
        const int n = ReadNumber(inside, p);
        if (n < 0) return Fail("bad index");
        base += n;
        seenNumber = true;
      } else {
        return Fail("bad index in \"" + text + "\"");
      }
      if (p < inside.size()) {
        if (inside[p] != '+') return Fail("bad index in \"" + text + "\"");
        ++p;
        // A plus sign must have something after it.
        if (p == inside.size()) return Fail("bad index in \"" + text + "\"");
      }
    }
    if (!seenAddress) return Fail("index without a0 in \"" + text + "\"");
    // Only the fixed part can be checked here. The sum with a0 is range-checked in the generated
    // GLSL by ef_c.
    if (base >= ConstantCount()) return Fail("relative base beyond the constants");
    out.index = base;
    out.relative = true;
    m_usesRelative = true;
    return true;
  }

  // Parses a register and an optional write mask, which becomes bits 0 to 3 for x to w. Without a
  // mask all four are written.
  bool Destination(const std::string& text, Operand& out, Op op) {
    size_t at = 0;
    if (!Register(text, at, out, true)) return false;
    if (out.relative) return Fail("a destination cannot be indexed");
    const bool writable = out.file == File::Temp || out.file == File::Output || out.file == File::ColorOut ||
                          out.file == File::Address;
    if (!writable) return Fail("register not writable in \"" + text + "\"");
    // Works both ways: mova must write a0, and no other instruction may.
    if ((out.file == File::Address) != (op == Op::Mova)) return Fail("only mova writes a0");
    out.mask = 0xF;
    if (at < text.size()) {
      if (text[at] != '.') return Fail("bad destination \"" + text + "\"");
      ++at;
      uint8_t mask = 0;
      int last = -1;
      for (; at < text.size(); ++at) {
        const int component = ComponentOf(text[at]);
        // Components must rise strictly, so ".xz" passes while ".zx" and ".xx" fail. An unknown
        // letter is -1 and fails even in first place, as last starts at -1.
        if (component <= last) return Fail("bad write mask in \"" + text + "\"");
        mask |= uint8_t(1u << component);
        last = component;
      }
      if (!mask) return Fail("empty write mask");
      out.mask = mask;
    }
    // Kept for Finish, which looks for a matching declaration.
    if (out.file == File::Output) m_outputsWritten.push_back(out.index);
    return true;
  }

  // Parses an optional minus sign, a register and a swizzle of up to four letters in free order.
  bool Source(const std::string& text, Operand& out, bool sampler) {
    size_t at = 0;
    if (!text.empty() && text[0] == '-') {
      out.negate = true;
      ++at;
    }
    if (!Register(text, at, out, false)) return false;
    // Refuses both a sampler used as a value and a value used as a sampler.
    if (sampler != (out.file == File::Sampler))
      return Fail(sampler ? "texld needs a sampler" : "a sampler is no value");
    if (out.file == File::Address) return Fail("a0 is read only as an index");
    if (out.file == File::Output || out.file == File::ColorOut) return Fail("an output is not read");
    if (at < text.size()) {
      if (text[at] != '.') return Fail("bad source \"" + text + "\"");
      ++at;
      int count = 0;
      for (; at < text.size(); ++at) {
        const int component = ComponentOf(text[at]);
        if (component < 0 || count == 4) return Fail("bad swizzle in \"" + text + "\"");
        out.swizzle[count++] = uint8_t(component);
      }
      if (!count) return Fail("empty swizzle");
      // A short swizzle repeats its last letter: ".xy" becomes xyyy and ".w" becomes wwww.
      for (int i = count; i < 4; ++i) out.swizzle[i] = out.swizzle[count - 1];
    }
    // Recorded for each read, so the same register can appear many times; Finish copes with
    // repeats.
    if (out.file == File::Input || out.file == File::TexCoordIn)
      m_inputsRead.push_back({out.file, out.index});
    if (out.file == File::Sampler) m_samplersRead.push_back(out.index);
    return true;
  }

  // Stores a constant with four literal values, which Writer later prints as a GLSL constant in
  // place of the uniform entry.
  bool Def(const std::vector<std::string>& operands) {
    if (operands.size() != 5) return Fail("def takes a constant and four values");
    Operand reg;
    size_t at = 0;
    // Register may already have set a more exact message, which is then kept. A message is added
    // only when the text parsed but names the wrong thing.
    if (!Register(operands[0], at, reg, false) || reg.file != File::Const || reg.relative ||
        at != operands[0].size())
      return m_error.empty() ? Fail("def needs a constant register") : false;
    Definition def;
    def.index = reg.index;
    for (int i = 0; i < 4; ++i) {
      const std::string& value = operands[size_t(i) + 1];
      char* end = nullptr;
      // strtof must use up the whole operand, so "1.0f" is refused. It also takes "inf" and "nan",
      // which is why Float handles values that are not finite.
      def.value[i] = std::strtof(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0') return Fail("bad number \"" + value + "\"");
    }
    for (Definition& existing : m_program.definitions)
      if (existing.index == def.index) return Fail("constant defined twice");
    m_program.definitions.push_back(def);
    return true;
  }

  // Handles "dcl_2d", "dcl" without a usage and "dcl_" followed by a usage and number. It works
  // out file, register, mask and usage, then checks for clashes with earlier declarations.
  bool Dcl(const std::string& name, const std::vector<std::string>& operands) {
    if (operands.size() != 1) return Fail("a declaration takes one register");
    Declaration dcl;
    std::string usage = name.size() > 4 && name[3] == '_' ? name.substr(4) : std::string();
    if (name.size() > 3 && name[3] != '_') return Fail("unknown declaration \"" + name + "\"");
    Operand reg;
    size_t at = 0;
    // Names starting with "o" are parsed as destinations, because Register knows oPos only in that
    // role. The operand is not empty, as Statement has refused empty ones.
    if (!Register(operands[0], at, reg, usage != "2d" && (operands[0][0] == 'o'))) return false;
    if (reg.relative) return Fail("a declaration cannot be indexed");
    if (at < operands[0].size()) {
      if (operands[0][at] != '.') return Fail("bad declaration register");
      uint8_t mask = 0;
      int last = -1;
      for (++at; at < operands[0].size(); ++at) {
        const int component = ComponentOf(operands[0][at]);
        // The same rising-order rule as for write masks in Destination.
        if (component <= last) return Fail("bad declaration mask");
        mask |= uint8_t(1u << component);
        last = component;
      }
      if (!mask) return Fail("empty declaration mask");
      dcl.mask = mask;
    }
    dcl.file = reg.file;
    dcl.index = reg.index;
    if (usage == "2d") {
      if (reg.file != File::Sampler) return Fail("dcl_2d declares a sampler");
      dcl.usage = Usage::None;
    } else if (usage.empty()) {
      // Model 2 pixel inputs: t# texture coordinates, v0 and v1 colours.
      if (!m_program.pixel || m_program.version != 0x200 ||
          (reg.file != File::TexCoordIn && reg.file != File::Input))
        return Fail("dcl without a usage");
      dcl.usage = reg.file == File::TexCoordIn ? Usage::TexCoord : Usage::Color;
      dcl.usageIndex = reg.index;
    } else {
      // In model 2 a usage may be given only for vertex inputs; its outputs get theirs in Finish.
      if (m_program.version != 0x300 && !(reg.file == File::Input && !m_program.pixel))
        return Fail("usage declarations need model 3 or a vertex input");
      if (reg.file != File::Input && reg.file != File::Output)
        return Fail("a usage declares an input or output");
      // Splits the number off the end: "texcoord3" gives "texcoord" and 3, and "normal" gives
      // index 0. More than two digits are refused, so atoi sees small numbers only.
      size_t digits = usage.size();
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(usage[digits - 1]))) --digits;
      if (usage.size() - digits > 2) return Fail("usage index too large");
      dcl.usageIndex = digits < usage.size() ? std::atoi(usage.c_str() + digits) : 0;
      usage.resize(digits);
      for (const UsageName& u : kUsages)
        if (usage == u.name) dcl.usage = u.usage;
      if (dcl.usage == Usage::None) return Fail("unknown usage \"" + usage + "\"");
      // A vertex input needs a fixed attribute slot, and a negative result means that there is
      // none for this usage and index.
      if (reg.file == File::Input && !m_program.pixel && InputLocation(dcl.usage, dcl.usageIndex) < 0)
        return Fail("no input location for \"" + name + "\"");
      if (m_program.pixel && dcl.usage != Usage::Color && dcl.usage != Usage::TexCoord)
        return Fail("a pixel input is a colour or texture coordinate");
      if (reg.file == File::Output && dcl.usage != Usage::Position && dcl.usage != Usage::Color &&
          dcl.usage != Usage::TexCoord)
        return Fail("an output is a position, colour or texture coordinate");
      if (dcl.usageIndex > 9) return Fail("usage index too large");
    }
    // Neither a register nor a usage with its index may appear twice within one register file.
    // Samplers carry no usage, so only their register is compared.
    for (const Declaration& other : m_program.declarations) {
      if (other.file == dcl.file && other.index == dcl.index) return Fail("register declared twice");
      if (dcl.usage != Usage::None && other.file == dcl.file && other.usage == dcl.usage &&
          other.usageIndex == dcl.usageIndex)
        return Fail("usage declared twice");
    }
    // Declarations must precede the first instruction. A def line adds no instruction and may come
    // before them.
    if (!m_program.code.empty()) return Fail("declaration after an instruction");
    m_program.declarations.push_back(dcl);
    return true;
  }

  // Runs after the last line, when all register uses are known. It completes model 2 declarations,
  // insists on them in model 3 and then checks rules that span the whole program.
  bool Finish() {
    // Model 2's implied outputs become declarations; model 3's must be declared.
    for (int index : m_outputsWritten) {
      // This also skips repeats, since the first use of a register adds the declaration that later
      // ones find.
      if (m_program.FindDeclaration(File::Output, index)) continue;
      if (m_program.version == 0x300) {
        m_line = 0;
        return Fail("output o" + std::to_string(index) + " written but not declared");
      }
      Declaration dcl;
      dcl.file = File::Output;
      dcl.index = index;
      // Reverses the numbering from Register: 38 is at or above kOt and becomes texture coordinate
      // 38 - 35 = 3.
      if (index == kOpos)
        dcl.usage = Usage::Position;
      else if (index >= kOt)
        dcl.usage = Usage::TexCoord, dcl.usageIndex = index - kOt;
      else
        dcl.usage = Usage::Color, dcl.usageIndex = index - kOd;
      m_program.declarations.push_back(dcl);
    }
    for (const auto& input : m_inputsRead) {
      if (m_program.FindDeclaration(input.first, input.second)) continue;
      if (m_program.version == 0x300) {
        m_line = 0;
        return Fail("input v" + std::to_string(input.second) + " read but not declared");
      }
      Declaration dcl;
      dcl.file = input.first;
      dcl.index = input.second;
      // A vertex input gets no usage here, so its register number will serve as its location.
      if (m_program.pixel) {
        dcl.usage = input.first == File::TexCoordIn ? Usage::TexCoord : Usage::Color;
        dcl.usageIndex = input.second;
      }
      m_program.declarations.push_back(dcl);
    }
    for (int sampler : m_samplersRead) {
      if (m_program.FindDeclaration(File::Sampler, sampler)) continue;
      if (m_program.version == 0x300) {
        m_line = 0;
        return Fail("sampler s" + std::to_string(sampler) + " read but not declared");
      }
      Declaration dcl;
      dcl.file = File::Sampler;
      dcl.index = sampler;
      m_program.declarations.push_back(dcl);
    }
    // Vertex inputs must land on distinct locations.
    bool location[kVertexInputs] = {};
    for (const Declaration& dcl : m_program.declarations) {
      if (m_program.pixel || dcl.file != File::Input) continue;
      // Slots by usage and by register number can collide: a declared normal takes location 3, and
      // so does an undeclared v3.
      const int at = dcl.usage == Usage::None ? dcl.index : InputLocation(dcl.usage, dcl.usageIndex);
      if (at < 0 || at >= kVertexInputs || location[at]) {
        m_line = 0;
        return Fail("two vertex inputs share a location");
      }
      location[at] = true;
    }
    // Without mova, a0 would keep its starting zero, so an indexed read could reach only its base.
    if (m_usesRelative) {
      bool mova = false;
      for (const Instruction& in : m_program.code) mova |= in.op == Op::Mova;
      if (!mova) {
        m_line = 0;
        return Fail("relative addressing without mova");
      }
    }
    return true;
  }

 public:
  // Model 2 vertex outputs, numbered past model 3's.
  static constexpr int kOpos = 32;
  // Two colours occupy 33 and 34, so the eight texture coordinates start at 35.
  static constexpr int kOd = 33;
  static constexpr int kOt = 35;

 private:
  // References to the caller's objects, which must outlive the parser.
  Program& m_program;
  std::string& m_error;
  int m_line = 0;
  bool m_usesRelative = false;
  std::vector<int> m_outputsWritten;
  std::vector<std::pair<File, int>> m_inputsRead;
  std::vector<int> m_samplersRead;
};

const char kComponents[] = "xyzw";

// Prints a GLSL float literal. Nine significant digits bring back the same float. Whole numbers
// get ".0" because "1" would be an integer in GLSL.
std::string Float(float value) {
  if (!std::isfinite(value)) {
    // GLSL has no literal for infinity or NaN, so the exact bit pattern is printed instead.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    char text[48];
    std::snprintf(text, sizeof(text), "uintBitsToFloat(0x%08Xu)", bits);
    return text;
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", double(value));
  std::string out = text;
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// Turns mask bits into letters in xyzw order: 5, bits 0 and 2, gives "xz".
std::string Mask(uint8_t mask) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) out += kComponents[i];
  return out;
}

// Holds only a reference to the Program and builds the text in one pass, without changing it.
class Writer {
 public:
  explicit Writer(const Program& program) : m_program(program) {}

  // Emits interface variables, constants and helper functions first, then main. In main, registers
  // are local variables; inputs are copied in at the start and outputs copied out at the end.
  std::string Run() {
    const Program& p = m_program;
    std::string out;
    if (!p.pixel) {
      for (const Declaration& dcl : p.declarations) {
        if (dcl.file == File::Input) {
          // An input without a usage is placed by its register number, the same rule that Finish
          // used for its collision check.
          const int location =
              dcl.usage == Usage::None ? dcl.index : InputLocation(dcl.usage, dcl.usageIndex);
          out += "layout(location = " + std::to_string(location) + ") in vec4 v" + std::to_string(dcl.index) +
                 ";\n";
        } else if (dcl.file == File::Output && dcl.usage != Usage::Position) {
          // The position is left out because it goes to gl_Position.
          out += "out vec4 " + StageName(dcl.usage, dcl.usageIndex) + ";\n";
        }
      }
    } else {
      // Pixel inputs are named by usage, not by register, so that they link to the vertex outputs
      // of the same name.
      for (const Declaration& dcl : p.declarations) {
        if (dcl.file == File::Input || dcl.file == File::TexCoordIn)
          out += "in vec4 " + StageName(dcl.usage, dcl.usageIndex) + ";\n";
        else if (dcl.file == File::Sampler)
          out += "uniform sampler2D s" + std::to_string(dcl.index) + ";\n";
      }
    }
    for (const Definition& def : p.definitions)
      out += "const vec4 ef_d" + std::to_string(def.index) + " = vec4(" + Float(def.value[0]) + ", " +
             Float(def.value[1]) + ", " + Float(def.value[2]) + ", " + Float(def.value[3]) + ");\n";
    // The text uses the arrays pc or vc and, in pixel programs, oC0 without declaring them; they
    // have to be in place before this text is compiled.
    const char* file = p.pixel ? "pc" : "vc";
    const int count = p.pixel ? kPixelConstants : kVertexConstants;
    out += "const float ef_inf = uintBitsToFloat(0x7F800000u);\n";
    // An indexed read outside the constants gives zeros instead of undefined data.
    out += "vec4 ef_c(int i) { return i >= 0 && i < " + std::to_string(count) + " ? " + file +
           "[i] : vec4(0.0); }\n";
    // GLSL leaves division by zero and the logarithm of zero undefined, so the helpers spell out
    // infinity for those inputs. The square root and logarithm take the absolute value first.
    out += "float ef_rcp(float x) { return x == 0.0 ? ef_inf : 1.0 / x; }\n";
    out += "float ef_rsq(float x) { return x == 0.0 ? ef_inf : inversesqrt(abs(x)); }\n";
    out += "float ef_log(float x) { return x == 0.0 ? -ef_inf : log2(abs(x)); }\n";
    out +=
        "vec4 ef_cmp(vec4 a, vec4 b, vec4 c) {\n  return vec4(a.x >= 0.0 ? b.x : c.x, a.y >= 0.0 ? b.y : "
        "c.y, "
        "a.z >= 0.0 ? b.z : c.z, a.w >= 0.0 ? b.w : c.w);\n}\n";
    out += "void main() {\n";
    // Only temporaries that an instruction mentions are declared. They start at zero, so one read
    // before it is written has a defined value.
    for (int i = 0; i < kTemps; ++i)
      if (Uses(File::Temp, i)) out += "  vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
    if (!p.pixel) {
      out += "  ivec4 a0 = ivec4(0);\n";
      for (const Declaration& dcl : p.declarations)
        if (dcl.file == File::Output) out += "  vec4 o" + std::to_string(dcl.index) + " = vec4(0.0);\n";
    } else {
      out += "  oC0 = vec4(0.0);\n";
      // The locals carry register names, so that Name can print an operand without looking up its
      // usage.
      for (const Declaration& dcl : p.declarations)
        if (dcl.file == File::Input || dcl.file == File::TexCoordIn)
          out += std::string("  vec4 ") + (dcl.file == File::Input ? "v" : "t") + std::to_string(dcl.index) +
                 " = " + StageName(dcl.usage, dcl.usageIndex) + ";\n";
    }
    for (const Instruction& in : p.code) out += Statement(in);
    if (!p.pixel) {
      // Outputs are copied only here because instructions may write them piece by piece;
      // components never written stay zero.
      for (const Declaration& dcl : p.declarations) {
        if (dcl.file != File::Output) continue;
        const std::string reg = "o" + std::to_string(dcl.index);
        if (dcl.usage == Usage::Position)
          out += "  gl_Position = " + reg + ";\n";
        else
          out += "  " + StageName(dcl.usage, dcl.usageIndex) + " = " + reg + ";\n";
      }
    }
    out += "}\n";
    return out;
  }

 private:
  // Looks at destinations and at the sources in use, so a temporary that is only read is declared
  // as well.
  bool Uses(File file, int index) const {
    for (const Instruction& in : m_program.code) {
      if (in.dst.file == file && in.dst.index == index) return true;
      for (int i = 0; i < in.srcCount; ++i)
        if (in.src[i].file == file && in.src[i].index == index) return true;
    }
    return false;
  }

  // Gives the GLSL name of a register. For constants the order of tests counts: indexed reads
  // first, then values set by def, then the uniform array.
  std::string Name(const Operand& o) const {
    const std::string n = std::to_string(o.index);
    switch (o.file) {
      case File::Temp:
        return "r" + n;
      case File::Input:
        return "v" + n;
      case File::TexCoordIn:
        return "t" + n;
      case File::Output:
        return "o" + n;
      case File::ColorOut:
        return "oC0";
      case File::Address:
        return "a0";
      case File::Sampler:
        return "s" + n;
      case File::Const:
        // The index already includes the fixed part: "c8[a0.x + 4]" prints as ef_c(a0.x + 12).
        if (o.relative) return std::string("ef_c(a0.") + kComponents[o.relativeComponent] + " + " + n + ")";
        for (const Definition& def : m_program.definitions)
          if (def.index == o.index) return "ef_d" + n;
        return std::string(m_program.pixel ? "pc[" : "vc[") + n + "]";
    }
    return "";
  }

  // The swizzle is printed in full, so each value operand is a vec4. Parentheses around a negated
  // operand let callers append ".xyz" or put an operator before it.
  std::string Source(const Operand& o) const {
    std::string s = Name(o) + ".";
    for (int i = 0; i < 4; ++i) s += kComponents[o.swizzle[i]];
    return o.negate ? "(-" + s + ")" : s;
  }

  // Builds a vec4 expression for the instruction and then applies the write mask to both sides, so
  // the component counts match: a mask of xz gives "r0.xz = (...).xz".
  std::string Statement(const Instruction& in) const {
    if (in.op == Op::Nop) return "";
    std::string a = in.srcCount > 0 ? Source(in.src[0]) : "", b = in.srcCount > 1 ? Source(in.src[1]) : "",
                c = in.srcCount > 2 ? Source(in.src[2]) : "";
    std::string value;
    switch (in.op) {
      case Op::Mov:
        value = a;
        break;
      case Op::Add:
        value = a + " + " + b;
        break;
      case Op::Sub:
        value = a + " - " + b;
        break;
      case Op::Mul:
        value = a + " * " + b;
        break;
      case Op::Mad:
        value = a + " * " + b + " + " + c;
        break;
      case Op::Dp3:
        // The scalar result is spread to four components, so that whichever ones the mask picks
        // receive it.
        value = "vec4(dot(" + a + ".xyz, " + b + ".xyz))";
        break;
      case Op::Dp4:
        value = "vec4(dot(" + a + ", " + b + "))";
        break;
      case Op::Rcp:
        value = "vec4(ef_rcp(" + a + ".x))";
        break;
      case Op::Rsq:
        value = "vec4(ef_rsq(" + a + ".x))";
        break;
      case Op::Min:
        value = "min(" + a + ", " + b + ")";
        break;
      case Op::Max:
        value = "max(" + a + ", " + b + ")";
        break;
      case Op::Slt:
        value = "vec4(lessThan(" + a + ", " + b + "))";
        break;
      case Op::Sge:
        value = "vec4(greaterThanEqual(" + a + ", " + b + "))";
        break;
      case Op::Frc:
        value = "fract(" + a + ")";
        break;
      case Op::Abs:
        value = "abs(" + a + ")";
        break;
      case Op::Lrp:
        // The first source is the weight of the second: weight 0.25 between 8 and 4 gives 0.25 *
        // (8 - 4) + 4 = 5.
        value = a + " * (" + b + " - " + c + ") + " + c;
        break;
      case Op::Nrm:
        // The length comes from xyz alone, but all four components are scaled by it.
        value = a + " * ef_rsq(dot(" + a + ".xyz, " + a + ".xyz))";
        break;
      case Op::Exp:
        value = "vec4(exp2(" + a + ".x))";
        break;
      case Op::Log:
        value = "vec4(ef_log(" + a + ".x))";
        break;
      case Op::Pow:
        // Raises the absolute value of the base, because ef_log drops the sign. A zero base gives
        // minus infinity there, which exp2 turns into 0 for positive exponents.
        value = "vec4(exp2(" + b + ".x * ef_log(" + a + ".x)))";
        break;
      case Op::Cmp:
        value = "ef_cmp(" + a + ", " + b + ", " + c + ")";
        break;
      case Op::SinCos:
        // Cosine goes to x and sine to y; the parser has already limited the mask to these two.
        value = "vec4(cos(" + a + ".x), sin(" + a + ".x), 0.0, 0.0)";
        break;
      case Op::Mova:
        // Rounds to the nearest integer, halves upwards: 2.5 gives 3 and -2.5 gives -2.
        value = "floor(" + a + " + 0.5)";
        break;
      case Op::Texld:
        // The sampler is named by its number alone, as a swizzle on it would not be GLSL. Two
        // coordinates are used, to match sampler2D.
        value = "texture(s" + std::to_string(in.src[1].index) + ", " + a + ".xy)";
        break;
      case Op::Nop:
        break;
    }
    // The wrapping matters as the mask is appended next: without it, "a + b.x" would apply the
    // mask to b only.
    if (in.saturate)
      value = "clamp(" + value + ", 0.0, 1.0)";
    else
      value = "(" + value + ")";
    const std::string mask = Mask(in.dst.mask);
    if (in.op == Op::Mova) return "  a0." + mask + " = ivec4" + value + "." + mask + ";\n";
    return "  " + Name(in.dst) + "." + mask + " = " + value + "." + mask + ";\n";
  }

  const Program& m_program;
};

}  // namespace

// The pointer goes into the declarations vector, so it holds only until a declaration is added.
const Declaration* Program::FindDeclaration(File file, int index) const {
  for (const Declaration& dcl : declarations)
    if (dcl.file == file && dcl.index == index) return &dcl;
  return nullptr;
}

// Clears both outputs first. After a failure the program is emptied again, so a caller never sees
// a half-filled one, and error holds the message.
bool Parse(const char* text, size_t length, Program& out, std::string& error) {
  out = Program();
  error.clear();
  Parser parser(out, error);
  if (parser.Run(text, length)) return true;
  out = Program();
  return false;
}

std::string WriteGlsl(const Program& program) { return Writer(program).Run(); }

// A vertex output and a pixel input with the same usage and index get the same name, such as
// ef_texcoord3, and that is how GLSL links the two stages.
std::string StageName(Usage usage, int usageIndex) {
  const char* name = usage == Usage::Color ? "color" : usage == Usage::TexCoord ? "texcoord" : "stage";
  return std::string("ef_") + name + std::to_string(usageIndex);
}

// Fixed attribute slots from 0 to 15, with -1 for pairs that have none. No two pairs share a slot,
// so code that binds vertex data must follow this same table.
int InputLocation(Usage usage, int usageIndex) {
  switch (usage) {
    case Usage::Position:
      return usageIndex == 0 ? 0 : usageIndex == 1 ? 15 : -1;
    case Usage::BlendWeight:
      return usageIndex == 0 ? 1 : usageIndex == 1 ? 14 : -1;
    case Usage::BlendIndices:
      return usageIndex == 0 ? 2 : -1;
    case Usage::Normal:
      return usageIndex == 0 ? 3 : -1;
    case Usage::Color:
      return usageIndex == 0 ? 4 : usageIndex == 1 ? 5 : -1;
    case Usage::Tangent:
      return usageIndex == 0 ? 6 : -1;
    case Usage::Binormal:
      return usageIndex == 0 ? 7 : -1;
    case Usage::TexCoord:
      // Texture coordinates 0 to 5 take slots 8 to 13; 14 and 15 belong to the second blend weight
      // and the second position.
      return usageIndex <= 5 ? 8 + usageIndex : -1;
    case Usage::None:
      return -1;
  }
  return -1;
}

}  // namespace D3DXShaderAsm
