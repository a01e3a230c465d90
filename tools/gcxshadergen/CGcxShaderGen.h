// The effects library's shader generator: one readable source per class (assembly lines with feature
// conditions, the register layout and the literal vectors) becomes, for every mask the class's family
// supports, a shader-model-3 text, its register map and its literal constants, and then the generated C++
// class with its compressed tables.
//
// Source lines (a '#' starts a comment line):
//   class NAME               the generated class
//   kind vertex|pixel        the family it derives from
//   map STRUCT SLOT...       the register map's structure and its slots in order; "reserved" holds 0
//   input NAME COUNT [when C]    the next constant registers for NAME while C holds (layout order)
//   sampler NAME [when C]        the next sampler for NAME while C holds
//   literal VEC A B C D = x y z w [when C]   a literal vector placed above the inputs, its components named
//   include FILE             the lines of FILE from the source folder
//   [C] TEXT                 an assembly line written while C holds; without [C] always
// C is a comma-separated list of terms that must all hold; a term is one or more names joined by '|'
// (any of them holds), each a feature or shape name, optionally preceded by '!'. In assembly lines
// {NAME} is the input's first register ("c12" or "s1"), {NAME+K} a later one, {NAME#} the bare number,
// {@VEC} a literal vector's register and {#A} a named literal component ("c106.z").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GcxShaderGen {

struct Condition {
  // All terms hold; a term holds when any of its alternatives does.
  struct Name {
    uint32_t bits = 0;
    uint32_t value = 0;  // the mask's bits under "bits" must equal this
    bool negate = false;
  };
  std::vector<std::vector<Name>> terms;
  bool Holds(uint32_t mask) const;
};

struct Input {
  std::string name;
  int count = 0;
  bool sampler = false;
  Condition when;
};

struct Literal {
  std::string name;
  std::string components[4];
  float value[4] = {};
  Condition when;
};

struct Line {
  Condition when;
  std::string text;
  int sourceLine = 0;
};

struct ClassSource {
  std::string name;
  bool pixel = false;
  std::vector<std::string> map;  // the structure's name, then the slots
  std::vector<Input> inputs;
  std::vector<Literal> literals;
  std::vector<Line> lines;
};

struct LiteralConstant {
  int registerIndex = 0;
  float value[4] = {};
};

struct Variant {
  uint32_t mask = 0;
  std::string text;  // the assembly, without the final zero byte
  std::vector<int32_t> map;
  std::vector<LiteralConstant> constants;
};

// Reads a class source; folder holds the included files. False with a reason in error.
bool ParseSource(const std::string& text, const std::string& folder, ClassSource& out, std::string& error);

// The masks the class's family supports, ascending.
std::vector<uint32_t> SupportedMasks(bool pixel);

// Every variant of the class in mask order. False with a reason when a line names an input the variant
// does not lay out, or registers run past the constant file.
bool Generate(const ClassSource& source, std::vector<Variant>& out, std::string& error);

// The variant's text packed as a library block (unpacked size with its one zero byte, packed size, zlib).
std::vector<unsigned char> PackBlock(const std::string& text);

// The class header and its tables' source.
std::string WriteHeader(const ClassSource& source, const std::vector<Variant>& variants);
std::string WriteTables(const ClassSource& source, const std::vector<Variant>& variants);

// The register-map structures of all classes, one per map (classes with the same map share one).
std::string WriteMapsHeader(const std::vector<ClassSource>& sources);

// The "--list" report of a class: count, all-features mask, model, then per mask its literal count and map.
std::string List(const ClassSource& source, const std::vector<Variant>& variants);

// The struct name of a class's register map.
std::string MapStructName(const ClassSource& source);

}  // namespace GcxShaderGen
