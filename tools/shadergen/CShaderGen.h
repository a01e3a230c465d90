// The shader-table generator: reads one source per generated shader class (a header of "//!" lines,
// then a GLSL body whose feature bits are preprocessor switches), builds every variant the header lists
// as a layer shader container, compresses it with zlib and writes the C++ tables and classes.
//
// Header lines, in any order except that inputs keep their column order:
//   //! class CShdPS_Standard
//   //! kind pixel                         (vertex or pixel)
//   //! mask 0x7F                          (the feature bits the class takes)
//   //! rows 0x300 0|1|3|7|15 0|0x10 ...   (model, then sets of values; one row per sum of one value
//                                           of each set, first set outermost; repeat for more rows)
//   //! input lights c4 needs 0           (column: c = register, s = sampler, slots = light slots,
//                                           - = none; -1 in a variant with none of the needed bits)
//   //! input spot c0 perslot 2 off 0x10   (perslot N: the register grows by N per light slot of the
//                                           variant; off BITS: -1 in a variant with any of the bits)
//   //! roles 1 0 - 3                      (the column each role answers, - for none)
//   //! slots20 6                          (pixel classes whose 0x20 variants hold fewer light slots)
//   //! same 0x20                          (feature bits that leave the program as it is: those variants
//                                           share the code of the variant without them)
// The body may say #include "name.glsl" for a shared part of the same folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ShaderGen {

struct Input {
  std::string name;
  char kind = 'c';  // 'c' register, 's' sampler, 'n' number of light slots
  int value = 0;
  uint32_t needs = 0;
  uint32_t shiftBits = 0;  // in variants with any of these bits the register moves up by shift
  int shift = 0;
  uint32_t offBits = 0;  // -1 in variants with any of these bits
  int perSlot = 0;       // registers added per light slot of the variant
  bool none = false;     // always -1
};

struct RowSpec {
  uint32_t model = 0;
  std::vector<std::vector<uint32_t>> sets;
};

struct Source {
  std::string className;
  bool pixel = false;
  uint32_t mask = 0;
  std::vector<RowSpec> rows;
  std::vector<Input> inputs;
  int roles[4] = {-1, -1, -1, -1};
  int slotsWith20 = 0;    // 0: the light code's count
  uint32_t sameBits = 0;  // bits the program text ignores
  std::string body;       // includes resolved
};

struct Variant {
  uint32_t feature = 0;
  uint32_t model = 0;
  std::vector<int32_t> constants;
  std::vector<uint32_t> tokens;
};

// The largest light count of a pixel feature's light code (bits 0-3); 0 for an unknown code.
int LightSlots(uint32_t feature);

// Parses a source; includes are read from folder. False with a message on a malformed header.
bool ParseSource(const std::string& text, const std::string& folder, Source* out, std::string* error);
// The light slots of a variant of the source: the light code's count, capped for the 0x20 variants
// when the source says so.
int SourceLightSlots(const Source& source, uint32_t feature);
// The feature indexes of the rows in table order, with their models.
std::vector<std::pair<uint32_t, uint32_t>> ExpandRows(const Source& source);
// The program text of one variant (defines for the feature bits and the inputs, then the body).
std::string VariantText(const Source& source, uint32_t feature);
std::vector<Variant> BuildVariants(const Source& source);
// The generated C++ of every class: the header's declarations and the tables' definitions; the tables
// include the header by headerName.
bool WriteOutput(const std::vector<Source>& sources, std::string* header, std::string* tables,
                 std::string* error, const std::string& headerName = "engine/display/CDspShaders.h");

}  // namespace ShaderGen
