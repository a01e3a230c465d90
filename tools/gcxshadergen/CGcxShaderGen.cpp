/*
 * Turns a shader source into C++ tables that hold one compressed shader text per supported feature
 * mask. ParseSource fills a ClassSource with inputs, literals and shader lines, each carrying a
 * Condition; Generate tests these against each mask, numbers the registers and fills in the
 * placeholders. WriteMapsHeader, WriteHeader and WriteTables print the C++, and List a summary.
 * They expect a source that ParseSource accepted and the variants in Generate's order, since rows
 * are matched by index.
 */
#include "tools/gcxshadergen/CGcxShaderGen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"

namespace GcxShaderGen {
namespace {

// A feature is present when the mask, cut down to bits, equals value. This lets several names
// share one field: mask 0x18 under bits 0x78 is "splint" (0x18) and not "billboard" (0x08),
// although bit 0x08 is set.
struct FeatureName {
  const char* name;
  uint32_t bits;
  uint32_t value;
};

const FeatureName kVertexNames[] = {{"lighting", 0x01, 0x01},
                                    {"normal_mapping", 0x02, 0x02},
                                    {"animated", 0x04, 0x04},
                                    {"optimized_vertex", 0x80, 0x80},
                                    {"wrap_phase_variance", 0x100, 0x100},
                                    {"world_coordinates", 0x200, 0x200},
                                    {"fog", 0x400, 0x400},
                                    {"billboard", 0x78, 0x08},
                                    {"splint", 0x78, 0x18},
                                    {"spark", 0x78, 0x38},
                                    {"plate", 0x78, 0x78}};

// "animated" is 0x01 here but 0x04 among the vertex names, so the kind must be known before a
// condition is parsed.
const FeatureName kPixelNames[] = {{"animated", 0x01, 0x01},     {"normal_mapping", 0x02, 0x02},
                                   {"extended_fog", 0x04, 0x04}, {"pointx1", 0x08, 0x08},
                                   {"pointx2", 0x10, 0x10},      {"pointx3", 0x20, 0x20}};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// A comma joins terms that must all hold, '|' separates alternatives within a term and a leading
// '!' negates one name. "lighting,!fog|animated" gives two terms, the second with two
// alternatives. Empty text gives no terms, a condition that always holds, while an empty term
// between commas is an error.
bool ParseCondition(const std::string& text, bool pixel, Condition& out, std::string& error) {
  out.terms.clear();
  std::string term;
  std::istringstream terms(text);
  while (std::getline(terms, term, ',')) {
    std::vector<Condition::Name> alternatives;
    std::string name;
    std::istringstream names(term);
    while (std::getline(names, name, '|')) {
      name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }),
                 name.end());
      Condition::Name n;
      if (!name.empty() && name[0] == '!') {
        n.negate = true;
        name.erase(0, 1);
      }
      bool found = false;
      // The tables differ in length, so copying them into vectors gives both branches one type;
      // bits and value are copied out before the vector goes.
      for (const FeatureName& f :
           pixel ? std::vector<FeatureName>(std::begin(kPixelNames), std::end(kPixelNames))
                 : std::vector<FeatureName>(std::begin(kVertexNames), std::end(kVertexNames)))
        if (name == f.name) {
          n.bits = f.bits;
          n.value = f.value;
          found = true;
        }
      if (!found) {
        error = "unknown feature \"" + name + "\"";
        return false;
      }
      alternatives.push_back(n);
    }
    if (alternatives.empty()) {
      error = "empty condition";
      return false;
    }
    out.terms.push_back(alternatives);
  }
  return true;
}

// Splits "... when COND" off a declaration's words.
bool TakeWhen(std::vector<std::string>& words, bool pixel, Condition& when, std::string& error) {
  const auto it = std::find(words.begin(), words.end(), "when");
  // Without "when" the condition keeps no terms and so holds for every mask.
  if (it == words.end()) return true;
  std::string text;
  // Joining without spaces loses nothing, since ParseCondition strips them from names anyway.
  for (auto w = it + 1; w != words.end(); ++w) text += *w;
  // The caller checks its word count after this, so the count never includes the condition.
  words.erase(it, words.end());
  return ParseCondition(text, pixel, when, error);
}

// Reads one text into out and calls itself for includes, which add to the same class as if their
// lines stood in place. fileName and the line number go into errors.
bool ParseLines(const std::string& text, const std::string& folder, const std::string& fileName,
                ClassSource& out, std::string& error, int depth) {
  // The source itself is depth 0, so includes may nest four deep. The limit also ends a file that
  // includes itself.
  if (depth > 4) {
    error = "includes nested too deeply";
    return false;
  }
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto fail = [&](const std::string& why) {
      // why may refer to error itself; the whole message is built before it is assigned, so
      // wrapping an inner error this way works.
      error = fileName + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) return fail("unclosed condition");
      Line l;
      if (!ParseCondition(line.substr(1, close - 1), out.pixel, l.when, error)) return fail(error);
      l.text = line.substr(close + 1);
      // With nothing but blanks after the bracket the search gives npos, and the erase then
      // empties the text; the line is kept as an empty one.
      l.text.erase(0, l.text.find_first_not_of(" \t"));
      l.sourceLine = number;
      out.lines.push_back(l);
      continue;
    }
    // The line has a non-blank character here, so there is at least one word. A "class", "kind",
    // "map" or "include" with an unfitting word count falls through to the last branch and becomes
    // shader text.
    std::vector<std::string> words = Words(line);
    // This reference survives TakeWhen, which erases only words further back.
    const std::string& key = words[0];
    if (key == "class" && words.size() == 2) {
      out.name = words[1];
    } else if (key == "kind" && words.size() == 2 && (words[1] == "vertex" || words[1] == "pixel")) {
      out.pixel = words[1] == "pixel";
    } else if (key == "map" && words.size() >= 3) {
      // The first word names the register map struct and the others are its slots, in order. A
      // later map line replaces an earlier one.
      out.map.assign(words.begin() + 1, words.end());
    } else if (key == "input" || key == "sampler") {
      Input input;
      input.sampler = key == "sampler";
      if (!TakeWhen(words, out.pixel, input.when, error)) return fail(error);
      if (words.size() != (input.sampler ? 2u : 3u)) return fail("bad " + key);
      input.name = words[1];
      // atoi gives 0 for a word that is no number, which the range check below turns into an
      // error.
      input.count = input.sampler ? 1 : std::atoi(words[2].c_str());
      if (input.count <= 0 || input.count > 256) return fail("bad register count");
      out.inputs.push_back(input);
    } else if (key == "literal") {
      Literal literal;
      if (!TakeWhen(words, out.pixel, literal.when, error)) return fail(error);
      // The eleven words are the keyword, the name, four component names, "=" and four values,
      // hence the offsets 2 and 7 in the loop.
      if (words.size() != 11 || words[6] != "=") return fail("bad literal");
      literal.name = words[1];
      for (int i = 0; i < 4; ++i) {
        literal.components[i] = words[size_t(2 + i)];
        char* end = nullptr;
        literal.value[i] = std::strtof(words[size_t(7 + i)].c_str(), &end);
        // Anything left after the number, such as the f of "1.0f", rejects the literal.
        if (*end) return fail("bad literal value");
      }
      out.literals.push_back(literal);
    } else if (key == "include" && words.size() == 2) {
      // Nested includes are also looked up in the folder of the source.
      std::ifstream file(folder + "/" + words[1], std::ios::binary);
      if (!file) return fail("cannot read " + words[1]);
      std::ostringstream included;
      included << file.rdbuf();
      // The error already names the included file and its line, so it is passed up without fail.
      if (!ParseLines(included.str(), folder, words[1], out, error, depth + 1)) return false;
    } else {
      // All other lines are shader text without a condition; their placeholders stay as they are
      // until Generate.
      Line l;
      l.text = line;
      l.sourceLine = number;
      out.lines.push_back(l);
    }
  }
  return true;
}

// Nine significant digits are enough to read back the same float.
std::string DefText(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", double(value));
  return text;
}

std::string FloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", double(value));
  std::string out = text;
  // The f suffix needs a point or an exponent before it: 1 prints as "1" and becomes "1.0f", while
  // "0.5" and "1e+10" only get the suffix.
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out + "f";
}

}  // namespace

// Every term needs one alternative that matches, or fails to match when negated. Under mask 0x401,
// "lighting,!fog" fails: the first term holds, but the fog bit 0x400 is set.
bool Condition::Holds(uint32_t mask) const {
  for (const std::vector<Name>& term : terms) {
    bool any = false;
    for (const Name& n : term) any |= ((mask & n.bits) == n.value) != n.negate;
    if (!any) return false;
  }
  return true;
}

bool ParseSource(const std::string& text, const std::string& folder, ClassSource& out, std::string& error) {
  // Starts from an empty class, so nothing carries over from an earlier parse; after a failure out
  // may be partly filled.
  out = ClassSource();
  // The kind comes first, so that conditions know their feature names.
  if (text.find("kind pixel") != std::string::npos) out.pixel = true;
  if (!ParseLines(text, folder, "source", out, error, 0)) return false;
  // map holds the struct name and then the slots, so two elements mean at least one slot. The
  // writers read map[0] without checking.
  if (out.name.empty() || out.map.size() < 2) {
    error = "a source needs a class and a map";
    return false;
  }
  return true;
}

// The kind's table is indexed by mask, and -1 marks a mask without a shader. Masks come out
// ascending, which fixes the order of the variants and of every generated table.
std::vector<uint32_t> SupportedMasks(bool pixel) {
  std::vector<uint32_t> masks;
  if (pixel) {
    std::vector<int32_t> table(glowcraft::GcxPixelShaderKind::kMaskCount);
    glowcraft::GcxPixelShaderKind::Build(table.data());
    for (uint32_t m = 0; m < table.size(); ++m)
      if (table[m] != -1) masks.push_back(m);
  } else {
    std::vector<int32_t> table(glowcraft::GcxVertexShaderKind::kMaskCount);
    glowcraft::GcxVertexShaderKind::Build(table.data());
    for (uint32_t m = 0; m < table.size(); ++m)
      if (table[m] != -1) masks.push_back(m);
  }
  return masks;
}

// For each mask it places the inputs, then the literals after them, then fills the map and expands
// the text. Registers are packed per variant: inputs of 4 and 1 registers take c0 to c3 and c4,
// and literals start at c5. Without the first input the same literals start at c1. On failure out
// keeps the variants finished before.
bool Generate(const ClassSource& source, std::vector<Variant>& out, std::string& error) {
  out.clear();
  // The float constant registers of ps_3_0 and vs_3_0, shared here by inputs and literals.
  const int fileSize = source.pixel ? 224 : 256;
  for (uint32_t mask : SupportedMasks(source.pixel)) {
    Variant v;
    v.mask = mask;
    struct Placed {
      int first;
      int count;
    };
    std::vector<std::pair<std::string, Placed>> placed;
    int nextRegister = 0, nextSampler = 0;
    for (const Input& input : source.inputs) {
      if (!input.when.Holds(mask)) continue;
      // Only inputs present in this variant are compared, so a name may be declared twice under
      // conditions that exclude each other.
      for (const auto& p : placed)
        if (p.first == input.name) {
          error = source.name + ": input " + input.name + " laid out twice";
          return false;
        }
      if (input.sampler) {
        // Samplers are numbered on their own and use up no constant register.
        placed.push_back({input.name, {nextSampler++, 1}});
      } else {
        placed.push_back({input.name, {nextRegister, input.count}});
        nextRegister += input.count;
      }
    }
    struct PlacedLiteral {
      const Literal* literal;
      int reg;
    };
    std::vector<PlacedLiteral> literals;
    std::string defines;
    for (const Literal& literal : source.literals) {
      if (!literal.when.Holds(mask)) continue;
      // Records the register before either branch below advances the counter.
      literals.push_back({&literal, nextRegister});
      // A pixel text defines its literals itself.
      if (source.pixel) {
        defines += "def c" + std::to_string(nextRegister++);
        for (float value : literal.value) defines += ", " + DefText(value);
        defines += "\n";
        continue;
      }
      // A vertex text carries no definitions; its literals go into the table that WriteTables
      // prints beside the shader.
      LiteralConstant constant;
      constant.registerIndex = nextRegister++;
      std::memcpy(constant.value, literal.value, sizeof(constant.value));
      v.constants.push_back(constant);
    }
    // Both counters stand one past the last register used, so being equal to the limit still fits.
    if (nextRegister > fileSize || nextSampler > 16) {
      error = source.name + ": variant runs past the register file";
      return false;
    }
    // Slot 0 of map is the struct name, so v.map ends up one element shorter than source.map.
    for (size_t s = 1; s < source.map.size(); ++s) {
      const std::string& slot = source.map[s];
      int32_t value = 0;
      if (slot != "reserved") {
        value = 255;
        bool known = false;
        // Searches all inputs, also those absent from this variant: an absent one keeps 255, while
        // a name declared nowhere is an error.
        for (const Input& input : source.inputs) known |= input.name == slot;
        if (!known) {
          error = source.name + ": map slot " + slot + " is no input";
          return false;
        }
        for (const auto& p : placed)
          if (p.first == slot) value = p.second.first;
      }
      v.map.push_back(value);
    }
    // The version must open the text, and the pixel definitions come before the instructions.
    v.text = source.pixel ? "ps_3_0\n" + defines : "vs_3_0\n";
    for (const Line& line : source.lines) {
      if (!line.when.Holds(mask)) continue;
      std::string text;
      for (size_t i = 0; i < line.text.size(); ++i) {
        if (line.text[i] != '{') {
          text += line.text[i];
          continue;
        }
        const size_t close = line.text.find('}', i);
        const auto fail = [&](const std::string& why) {
          error = source.name + " line " + std::to_string(line.sourceLine) + " mask " + std::to_string(mask) +
                  ": " + why;
          return false;
        };
        if (close == std::string::npos) return fail("unclosed placeholder");
        std::string name = line.text.substr(i + 1, close - i - 1);
        // Puts the index on the closing brace, and the loop's increment then steps past it.
        i = close;
        if (name.empty()) return fail("empty placeholder");
        if (name[0] == '@' || name[0] == '#') {
          // {@VEC} is a vector's register, {#A} or {#A,B,...} the named components of one vector.
          std::vector<std::string> wanted;
          std::istringstream names(name.substr(1));
          for (std::string part; std::getline(names, part, ',');) wanted.push_back(part);
          bool found = false;
          for (const PlacedLiteral& p : literals) {
            if (name[0] == '@') {
              found = p.literal->name == name.substr(1);
              if (found) text += "c" + std::to_string(p.reg);
            } else {
              // Letters follow the order asked for, not that of the vector: if c5 holds components
              // A, B, C, D, then {#C,B} becomes "c5.zy".
              std::string swizzle;
              for (const std::string& w : wanted)
                for (int c = 0; c < 4; ++c)
                  if (p.literal->components[c] == w) {
                    swizzle += "xyzw"[c];
                    break;
                  }
              // All names must come from this one vector; if one is missing, the next literal is
              // tried.
              found = swizzle.size() == wanted.size();
              if (found) text += "c" + std::to_string(p.reg) + "." + swizzle;
            }
            if (found) break;
          }
          if (!found) return fail("no literal " + name);
          continue;
        }
        bool bare = false;
        int offset = 0;
        // The '#' must come last, as it is taken off before the offset is read. For an input of 3
        // registers at c4, {NAME+2} gives "c6", {NAME+2#} gives "6" and {NAME+3} is an error.
        if (name.back() == '#') {
          bare = true;
          name.pop_back();
        }
        const size_t plus = name.find('+');
        if (plus != std::string::npos) {
          offset = std::atoi(name.c_str() + plus + 1);
          name.resize(plus);
        }
        const Placed* at = nullptr;
        bool sampler = false;
        for (const auto& p : placed)
          if (p.first == name) at = &p.second;
        for (const Input& input : source.inputs)
          if (input.name == name) sampler = input.sampler;
        if (!at) return fail("input " + name + " not laid out in this variant");
        if (offset < 0 || offset >= at->count) return fail("register past input " + name);
        const int reg = at->first + offset;
        text += bare ? std::to_string(reg) : (sampler ? "s" : "c") + std::to_string(reg);
      }
      v.text += text + "\n";
    }
    out.push_back(std::move(v));
  }
  return true;
}

// The terminating zero is packed too, so the unpacked text is a C string. Gives an empty vector
// when compression fails.
std::vector<unsigned char> PackBlock(const std::string& text) {
  glowcraft::CBaseMemoryStreamOut plain(0);
  plain.Write(text.c_str(), static_cast<int>(text.size() + 1));
  glowcraft::CBaseMemoryStreamOut block(0);
  if (!plain.WriteCompressed(block, true, 9)) return {};
  return std::vector<unsigned char>(block.GetData(), block.GetData() + block.GetSize());
}

std::string MapStructName(const ClassSource& source) { return source.map[0]; }

// Sources naming the same struct share one definition, taken from the first of them, so their map
// lines have to list the same slots.
std::string WriteMapsHeader(const std::vector<ClassSource>& sources) {
  std::string out =
      "// Generated by gcxshadergen: the register maps of the generated shader classes, one int32 slot per\n"
      "// named input (its first register or sampler, 255 when the variant does not read it, 0 when "
      "reserved).\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace glowcraft {\n";
  std::vector<std::string> written;
  for (const ClassSource& source : sources) {
    const std::string name = MapStructName(source);
    if (std::find(written.begin(), written.end(), name) != written.end()) continue;
    written.push_back(name);
    out += "\nstruct " + name + " {\n";
    for (size_t i = 1; i < source.map.size(); ++i) {
      const std::string& slot = source.map[i];
      out += "  int32_t " + (slot == "reserved" ? "reserved" : slot) + ";\n";
    }
    // Each slot is an int32_t, so five slots must give 20 bytes; the assertion keeps padding out,
    // as the struct is read as a plain int32_t array.
    out +=
        "};\nstatic_assert(sizeof(" + name + ") == " + std::to_string((source.map.size() - 1) * 4) + ");\n";
  }
  out += "\n}  // namespace glowcraft\n";
  return out;
}

std::string WriteHeader(const ClassSource& source, const std::vector<Variant>& variants) {
  const std::string base = source.pixel ? "CGcxGeneratedPixelShader" : "CGcxGeneratedVertexShader";
  const std::string map = MapStructName(source);
  std::string out =
      "// Generated by gcxshadergen from " + source.name + ".txt: the class's variant tables.\n";
  out +=
      "#pragma once\n\n#include \"glowcraft/shaders/CGcxGeneratedShader.h\"\n"
      "#include \"glowcraft/shaders/GcxShaderRegisterMaps.h\"\n\nnamespace glowcraft {\n\n";
  out += "class " + source.name + " : public " + base + " {\n public:\n";
  out += "  static constexpr uint32_t kDescriptorCount = " + std::to_string(variants.size()) + ";\n";
  // All bits of the feature names together: 0x01 to 0x20 make 63 for pixel, 0x001 to 0x400 make
  // 2047 for vertex.
  out += "  static constexpr uint32_t kAllFeatures = " + std::string(source.pixel ? "63" : "2047") + ";\n";
  out += "  explicit " + source.name + "(CGcxManager& manager);\n";
  out += "  void GetVariantDescriptor(int32_t index, GcxShaderVariant& out) override;\n";
  out += "  const int32_t* GetConstants(int32_t index) override;\n";
  out += "  // The tables, in descriptor order.\n";
  out += "  static const GcxShaderVariant kVariants[kDescriptorCount];\n";
  out += "  static const " + map + " kRegisterMaps[kDescriptorCount];\n";
  out += "};\n\n}  // namespace glowcraft\n";
  return out;
}

// Prints the blocks and literal tables first, because the kVariants rows refer to them by name.
// Row i of kVariants and of kRegisterMaps describes the same variant; the array sizes come from
// WriteHeader, so both need the same variants.
std::string WriteTables(const ClassSource& source, const std::vector<Variant>& variants) {
  const std::string base = source.pixel ? "CGcxGeneratedPixelShader" : "CGcxGeneratedVertexShader";
  const std::string map = MapStructName(source);
  std::string out = "// Generated by gcxshadergen from " + source.name +
                    ".txt.\n#include \"glowcraft/shaders/" + source.name +
                    ".h\"\n\nnamespace glowcraft {\nnamespace {\n\n";
  // Kept until the rows are printed, which need each block's packed size.
  std::vector<std::vector<unsigned char>> blocks;
  for (size_t i = 0; i < variants.size(); ++i) {
    blocks.push_back(PackBlock(variants[i].text));
    out += "const unsigned char kBlock" + std::to_string(i) + "[] = {";
    const std::vector<unsigned char>& b = blocks.back();
    for (size_t j = 0; j < b.size(); ++j) {
      if (j % 24 == 0) out += "\n   ";
      out += " " + std::to_string(b[j]) + ",";
    }
    out += "};\n";
  }
  // Literal tables: variants with the same constants share one.
  std::vector<std::vector<LiteralConstant>> tables;
  // -1 means no literals and prints as "nullptr, 0".
  std::vector<int> tableOf(variants.size(), -1);
  const auto same = [](const std::vector<LiteralConstant>& a, const std::vector<LiteralConstant>& b) {
    if (a.size() != b.size()) return false;
    // Values are compared bit by bit, so 0 and -0 do not share a table.
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].registerIndex != b[i].registerIndex || std::memcmp(a[i].value, b[i].value, sizeof(a[i].value)))
        return false;
    return true;
  };
  for (size_t i = 0; i < variants.size(); ++i) {
    if (variants[i].constants.empty()) continue;
    // Stops at the first equal table; if none is found, the set becomes a new table whose number
    // is the old table count.
    for (size_t t = 0; t < tables.size() && tableOf[i] < 0; ++t)
      if (same(tables[t], variants[i].constants)) tableOf[i] = int(t);
    if (tableOf[i] < 0) {
      tableOf[i] = int(tables.size());
      tables.push_back(variants[i].constants);
    }
  }
  for (size_t t = 0; t < tables.size(); ++t) {
    out += "const GcxShaderConstant kLiterals" + std::to_string(t) + "[] = {";
    for (const LiteralConstant& c : tables[t])
      out += "{" + std::to_string(c.registerIndex) + ", " + FloatText(c.value[0]) + ", " +
             FloatText(c.value[1]) + ", " + FloatText(c.value[2]) + ", " + FloatText(c.value[3]) + "}, ";
    out += "};\n";
  }
  out += "\n}  // namespace\n\n";
  out += "const GcxShaderVariant " + source.name + "::kVariants[kDescriptorCount] = {\n";
  for (size_t i = 0; i < variants.size(); ++i) {
    const std::string literals = tableOf[i] < 0 ? "nullptr, 0"
                                                : "kLiterals" + std::to_string(tableOf[i]) + ", " +
                                                      std::to_string(variants[i].constants.size());
    out += "    {" + std::to_string(variants[i].mask) + "u, 0x300u, kBlock" + std::to_string(i) + ", " +
           std::to_string(blocks[i].size()) + ", " + literals + "},\n";
  }
  out += "};\n\n";
  out += "const " + map + " " + source.name + "::kRegisterMaps[kDescriptorCount] = {\n";
  for (const Variant& v : variants) {
    out += "    {";
    // Values are in the order of the struct's members, since both follow the slots of source.map.
    for (size_t s = 0; s < v.map.size(); ++s) out += (s ? ", " : "") + std::to_string(v.map[s]);
    out += "},\n";
  }
  out += "};\n\n";
  out += source.name + "::" + source.name + "(CGcxManager& manager)\n    : " + base +
         "(kDescriptorCount, kAllFeatures, manager) {}\n\n";
  out += "void " + source.name +
         "::GetVariantDescriptor(int32_t index, GcxShaderVariant& out) {\n"
         "  if (index < 0 || uint32_t(index) >= kDescriptorCount) {\n    out = GcxShaderVariant{};\n    "
         "return;\n  }\n"
         "  out = kVariants[index];\n}\n\n";
  // The generated function hands out a struct row as an int32_t pointer, which relies on the
  // struct holding nothing but int32_t slots.
  out +=
      "const int32_t* " + source.name +
      "::GetConstants(int32_t index) {\n"
      "  if (index < 0 || uint32_t(index) >= kDescriptorCount) return UnusedRegisterMap();\n"
      "  return reinterpret_cast<const int32_t*>(&kRegisterMaps[index]);\n}\n\n}  // namespace glowcraft\n";
  return out;
}

// The fixed buffer cuts off an overlong first line, while the slots are appended to the string and
// have no such limit.
std::string List(const ClassSource& source, const std::vector<Variant>& variants) {
  char line[128];
  std::snprintf(line, sizeof(line), "%s: %zu variants, all features %u, model 0x300\n", source.name.c_str(),
                variants.size(), source.pixel ? 63u : 2047u);
  std::string out = line;
  for (const Variant& v : variants) {
    std::snprintf(line, sizeof(line), "  mask 0x%03X literals %zu map", v.mask, v.constants.size());
    out += line;
    for (size_t s = 1; s < source.map.size(); ++s)
      out += " " + source.map[s] + "=" + std::to_string(v.map[s - 1]);
    out += "\n";
  }
  return out;
}

}  // namespace GcxShaderGen
