// Reading shader sources, building their variants and writing the generated tables.
#include "tools/shadergen/CShaderGen.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/d3d9/D3D9ShaderContainer.h"

namespace ShaderGen {

namespace {

bool ShaderGenNumber(const std::string& text, uint32_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end != 0 || value > 0xFFFFFFFFul) return false;
  *out = uint32_t(value);
  return true;
}

std::vector<std::string> ShaderGenSplit(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

bool ShaderGenReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

// Replaces each #include "name" line by the named file of the folder, once per file.
bool ShaderGenResolveIncludes(const std::string& text, const std::string& folder, std::string* out,
                              std::vector<std::string>* seen, std::string* error, int depth) {
  if (depth > 8) {
    *error = "includes nested too deep";
    return false;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#include \"", 0) == 0) {
      const size_t close = line.find('"', 10);
      if (close == std::string::npos) {
        *error = "bad include: " + line;
        return false;
      }
      const std::string name = line.substr(10, close - 10);
      bool already = false;
      for (const std::string& s : *seen) already = already || s == name;
      if (already) continue;
      seen->push_back(name);
      std::string included;
      if (!ShaderGenReadFile(folder + "/" + name, &included)) {
        *error = "cannot read include " + name;
        return false;
      }
      if (!ShaderGenResolveIncludes(included, folder, out, seen, error, depth + 1)) return false;
      continue;
    }
    *out += line;
    *out += '\n';
  }
  return true;
}

std::string ShaderGenHex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

}  // namespace

int LightSlots(uint32_t feature) {
  switch (feature & 0xF) {
    case 0:
      return 2;
    case 1:
      return 3;
    case 3:
      return 4;
    case 7:
      return 6;
    case 15:
      return 8;
    default:
      return 0;
  }
}

bool ParseSource(const std::string& text, const std::string& folder, Source* out, std::string* error) {
  Source source;
  std::string body;
  std::istringstream in(text);
  std::string line;
  bool haveKind = false;
  uint32_t slots = 0;
  while (std::getline(in, line)) {
    if (line.rfind("//!", 0) != 0) {
      body += line;
      body += '\n';
      continue;
    }
    const std::vector<std::string> words = ShaderGenSplit(line.substr(3), ' ');
    if (words.empty()) continue;
    const std::string& key = words[0];
    if (key == "class" && words.size() == 2) {
      source.className = words[1];
    } else if (key == "kind" && words.size() == 2 && (words[1] == "vertex" || words[1] == "pixel")) {
      source.pixel = words[1] == "pixel";
      haveKind = true;
    } else if (key == "mask" && words.size() == 2 && ShaderGenNumber(words[1], &source.mask)) {
    } else if (key == "rows" && words.size() >= 2) {
      RowSpec spec;
      if (!ShaderGenNumber(words[1], &spec.model) || (spec.model != 0x200 && spec.model != 0x300)) {
        *error = "bad model: " + line;
        return false;
      }
      for (size_t i = 2; i < words.size(); ++i) {
        std::vector<uint32_t> set;
        for (const std::string& v : ShaderGenSplit(words[i], '|')) {
          uint32_t value = 0;
          if (!ShaderGenNumber(v, &value)) {
            *error = "bad row value: " + line;
            return false;
          }
          set.push_back(value);
        }
        if (set.empty()) {
          *error = "empty row set: " + line;
          return false;
        }
        spec.sets.push_back(set);
      }
      source.rows.push_back(spec);
    } else if (key == "input" && words.size() >= 3) {
      Input input;
      input.name = words[1];
      uint32_t value = 0;
      if (words[2] == "slots") {
        input.kind = 'n';
      } else if (words[2] == "-") {
        input.none = true;
      } else if ((words[2][0] == 'c' || words[2][0] == 's') && ShaderGenNumber(words[2].substr(1), &value)) {
        input.kind = words[2][0];
        input.value = int(value);
      } else {
        *error = "bad input: " + line;
        return false;
      }
      // Options after the register: "needs BITS", "shift BITS COUNT", "off BITS" and "perslot COUNT",
      // each at most once.
      size_t at = 3;
      bool needs = false, shifted = false, off = false, perSlot = false;
      while (at < words.size()) {
        uint32_t count = 0;
        if (words[at] == "off" && !off && at + 1 < words.size() &&
            ShaderGenNumber(words[at + 1], &input.offBits) && input.offBits != 0) {
          off = true;
          at += 2;
        } else if (words[at] == "perslot" && !perSlot && input.kind == 'c' && !input.none &&
                   at + 1 < words.size() && ShaderGenNumber(words[at + 1], &count) && count > 0 &&
                   count < 32) {
          input.perSlot = int(count);
          perSlot = true;
          at += 2;
        } else if (words[at] == "needs" && !needs && at + 1 < words.size() &&
                   ShaderGenNumber(words[at + 1], &input.needs)) {
          needs = true;
          at += 2;
        } else if (words[at] == "shift" && !shifted && input.kind == 'c' && at + 2 < words.size() &&
                   ShaderGenNumber(words[at + 1], &input.shiftBits) &&
                   ShaderGenNumber(words[at + 2], &count) && input.shiftBits != 0 && count < 256) {
          input.shift = int(count);
          shifted = true;
          at += 3;
        } else {
          *error = "bad input bits: " + line;
          return false;
        }
      }
      source.inputs.push_back(input);
    } else if (key == "slots20" && words.size() == 2 && ShaderGenNumber(words[1], &slots) && slots > 0 &&
               slots <= 8) {
      source.slotsWith20 = int(slots);
    } else if (key == "same" && words.size() == 2 && ShaderGenNumber(words[1], &source.sameBits) &&
               source.sameBits != 0) {
    } else if (key == "roles" && words.size() == 5) {
      for (int i = 0; i < 4; ++i) {
        uint32_t column = 0;
        if (words[1 + i] == "-") continue;
        if (!ShaderGenNumber(words[1 + i], &column) || column >= source.inputs.size() + 16) {
          *error = "bad role: " + line;
          return false;
        }
        source.roles[i] = int(column);
      }
    } else {
      *error = "bad header line: " + line;
      return false;
    }
  }
  if (source.className.empty() || !haveKind || source.rows.empty()) {
    *error = "a source needs class, kind and rows";
    return false;
  }
  for (int role : source.roles)
    if (role >= int(source.inputs.size())) {
      *error = source.className + ": a role names a missing column";
      return false;
    }
  std::vector<std::string> seen;
  if (!ShaderGenResolveIncludes(body, folder, &source.body, &seen, error, 0)) return false;
  *out = std::move(source);
  return true;
}

std::vector<std::pair<uint32_t, uint32_t>> ExpandRows(const Source& source) {
  std::vector<std::pair<uint32_t, uint32_t>> rows;
  for (const RowSpec& spec : source.rows) {
    std::vector<uint32_t> sums = {0};
    for (const std::vector<uint32_t>& set : spec.sets) {
      std::vector<uint32_t> next;
      for (uint32_t sum : sums)
        for (uint32_t value : set) next.push_back(sum | value);
      sums = std::move(next);
    }
    for (uint32_t sum : sums) rows.emplace_back(sum, spec.model);
  }
  return rows;
}

int SourceLightSlots(const Source& source, uint32_t feature) {
  const int slots = LightSlots(feature);
  return (feature & 0x20) && source.slotsWith20 > 0 && slots > source.slotsWith20 ? source.slotsWith20
                                                                                  : slots;
}

static int32_t ShaderGenColumn(const Source& source, const Input& input, uint32_t feature) {
  if (input.none || (input.needs && !(feature & input.needs)) || (feature & input.offBits)) return -1;
  if (input.kind == 'n') return source.pixel ? SourceLightSlots(source, feature) : 0;
  const int slots = input.perSlot && source.pixel ? SourceLightSlots(source, feature) : 0;
  return input.value + ((feature & input.shiftBits) ? input.shift : 0) + input.perSlot * slots;
}

std::string VariantText(const Source& source, uint32_t feature) {
  std::string text = "#version 330 core\n";
  text += "#define FEATURES " + ShaderGenHex(feature) + "\n";
  if (source.pixel) {
    text += "#define LIGHT_SLOTS " + std::to_string(SourceLightSlots(source, feature)) + "\n";
    text += "#define NO_SPOT " + std::to_string((feature >> 4) & 1) + "\n";
    text += "#define FEATURE_20 " + std::to_string((feature >> 5) & 1) + "\n";
    text += "#define FEATURE_40 " + std::to_string((feature >> 6) & 1) + "\n";
  } else {
    text += "#define SKINNING " + std::to_string(feature & 3) + "\n";
    text += "#define SHADOWMAP " + std::to_string((feature >> 2) & 1) + "\n";
    text += "#define VOLUMEFOG " + std::to_string((feature >> 3) & 1) + "\n";
    text += "#define CUSTOM " + std::to_string((feature >> 4) & 1) + "\n";
    text += "#define CLIPPLANES " + std::to_string((feature >> 5) & 1) + "\n";
  }
  for (const Input& input : source.inputs)
    text += "#define IN_" + input.name + " " + std::to_string(ShaderGenColumn(source, input, feature)) + "\n";
  // The shared parts read these inputs; a class without one reads -1.
  for (const char* shared : {"palette", "fogvolume", "projector", "lights", "spots", "colors"}) {
    bool has = false;
    for (const Input& input : source.inputs) has = has || input.name == shared;
    if (!has) text += std::string("#define IN_") + shared + " -1\n";
  }
  text += source.body;
  return text;
}

std::vector<Variant> BuildVariants(const Source& source) {
  std::vector<Variant> variants;
  for (const auto& [feature, model] : ExpandRows(source)) {
    Variant variant;
    variant.feature = feature;
    variant.model = model;
    for (const Input& input : source.inputs)
      variant.constants.push_back(ShaderGenColumn(source, input, feature));
    variant.tokens =
        D3D9Shader::Build(source.pixel, uint16_t(model), VariantText(source, feature & ~source.sameBits));
    variants.push_back(std::move(variant));
  }
  return variants;
}

static const char* const kShaderGenRoleNames[2][4] = {
    {"GetPaletteRegister", "GetProjectorRegister", "GetFogVolumeRegister", "GetSpareRegister"},
    {"GetColorsRegister", "GetLightsRegister", "GetSpotLightsRegister", "GetLightSlotCount"}};

bool WriteOutput(const std::vector<Source>& sources, std::string* header, std::string* tables,
                 std::string* error, const std::string& headerName) {
  std::ostringstream h, c;
  h << "// Generated by tools/shadergen; do not edit.\n#pragma once\n\n"
    << "#include \"engine/display/CDspGeneratedShader.h\"\n\n";
  c << "// Generated by tools/shadergen; do not edit.\n"
    << "#include \"" << headerName << "\"\n\nnamespace {\n\n";
  // Identical variants share one compressed array, across classes too.
  std::map<std::vector<uint32_t>, std::pair<std::string, std::pair<uint32_t, uint32_t>>> blobs;
  std::ostringstream defs;
  for (const Source& source : sources) {
    const std::vector<Variant> variants = BuildVariants(source);
    const std::string base = source.pixel ? "CDspGeneratedPixelShader" : "CDspGeneratedVertexShader";
    h << "class " << source.className << " : public " << base << " {\n public:\n  " << source.className
      << "();\n  void GetDescriptor(int index, CDspShaderDescriptor* out) const override;\n"
      << "  const int32_t* GetConstantRow(int index) const override;\n";
    for (int i = 0; i < 4; ++i)
      if (source.roles[i] >= 0)
        h << "  int " << kShaderGenRoleNames[source.pixel][i] << "() const override;\n";
    h << "};\n\n";

    std::vector<std::string> dataNames;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const Variant& variant : variants) {
      auto it = blobs.find(variant.tokens);
      if (it == blobs.end()) {
        const uLong unpacked = uLong(variant.tokens.size() * 4);
        std::vector<Bytef> packed(compressBound(unpacked));
        uLongf packedSize = uLongf(packed.size());
        if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(variant.tokens.data()),
                      unpacked, 9) != Z_OK) {
          *error = "compression failed";
          return false;
        }
        const std::string name = "kShdData" + std::to_string(blobs.size());
        c << "const unsigned char " << name << "[] = {";
        for (uLongf i = 0; i < packedSize; ++i)
          c << (i % 24 == 0 ? "\n    " : "") << unsigned(packed[i]) << ",";
        c << "\n};\n";
        it = blobs
                 .emplace(variant.tokens,
                          std::make_pair(name, std::make_pair(uint32_t(packedSize), uint32_t(unpacked))))
                 .first;
      }
      dataNames.push_back(it->second.first);
      sizes.push_back(it->second.second);
    }
    const std::string rowsName = "kRows_" + source.className;
    c << "const CDspShaderDescriptor " << rowsName << "[] = {\n";
    for (size_t i = 0; i < variants.size(); ++i)
      c << "    {" << ShaderGenHex(variants[i].feature) << ", " << ShaderGenHex(variants[i].model) << ", "
        << sizes[i].first << ", " << sizes[i].second << ", " << dataNames[i] << "},\n";
    c << "};\n";
    const size_t width = source.inputs.size();
    if (width) {
      c << "const int32_t kConstants_" << source.className << "[][" << width << "] = {\n";
      for (const Variant& variant : variants) {
        c << "    {";
        for (size_t i = 0; i < width; ++i) c << (i ? ", " : "") << variant.constants[i];
        c << "},\n";
      }
      c << "};\n";
    }
    c << "\n";

    const std::string name = source.className;
    defs << name << "::" << name << "() : " << base << "(" << variants.size() << ", "
         << ShaderGenHex(source.mask) << ") {}\n";
    defs << "void " << name << "::GetDescriptor(int index, CDspShaderDescriptor* out) const {\n"
         << "  if (index >= 0 && index < " << variants.size() << ") *out = " << rowsName << "[index];\n}\n";
    defs << "const int32_t* " << name << "::GetConstantRow(int index) const {\n";
    if (width)
      defs << "  return index >= 0 && index < " << variants.size() << " ? kConstants_" << name
           << "[index] : nullptr;\n}\n";
    else
      defs << "  (void)index;\n  return nullptr;\n}\n";
    for (int i = 0; i < 4; ++i)
      if (source.roles[i] >= 0)
        defs << "int " << name << "::" << kShaderGenRoleNames[source.pixel][i] << "() const { return Column("
             << source.roles[i] << "); }\n";
    defs << "\n";
  }
  c << "}  // namespace\n\n" << defs.str();
  *header = h.str();
  *tables = c.str();
  return true;
}

}  // namespace ShaderGen
