// What a material family offers its editors: name, vertex format, the texture, colour, scalar, choice
// and flag entries, a help text, the secondary UV set and the lightmap flag bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CDspMaterialTextureEntry {
  std::string name;
  uint32_t code = 0;
};

struct CDspMaterialColorEntry {
  std::string name;
  uint32_t code = 0;
  float defaultColor[3] = {1.0f, 1.0f, 1.0f};
};

struct CDspMaterialScalarEntry {
  std::string name;
  uint32_t code = 0;
  float minimum = 0.0f;
  float maximum = 0.0f;
  float defaultValue = 0.0f;
};

struct CDspMaterialChoiceOption {
  std::string name;
  uint32_t value = 0;
};

struct CDspMaterialChoiceEntry {
  std::string name;
  uint32_t reserved[3] = {0, 0, 0};
  std::vector<CDspMaterialChoiceOption> options;
};

struct CDspMaterialFlagEntry {
  std::string name;
  uint32_t bit = 0;
  bool defaultValue = false;
};

struct CDspMaterialDescription {
  std::string name;
  uint32_t vertexFormat = 0;
  uint32_t vertexPacking = 0;
  std::vector<CDspMaterialTextureEntry> textures;
  std::vector<CDspMaterialColorEntry> colors;
  std::vector<CDspMaterialScalarEntry> scalars;
  std::vector<CDspMaterialChoiceEntry> choices;
  std::vector<CDspMaterialFlagEntry> flags;
  std::string help;
  uint32_t secondaryUVSet = 0;
  uint32_t lightmapFlagBit = 0;
};

// The builders every family's Describe uses.
void DspAddColorEntry(CDspMaterialDescription& description, const char* name, uint32_t code);
void DspAddColorEntryWithDefault(const float defaultColor[3], CDspMaterialDescription& description,
                                 const char* name, uint32_t code);
void DspAddTextureEntry(std::vector<CDspMaterialTextureEntry>& entries,
                        const CDspMaterialTextureEntry& entry);
void DspAddChoice(CDspMaterialDescription& description, const char* name);
// Appends to the last choice; nothing when there is none.
void DspAddOption(CDspMaterialDescription& description, const char* name, uint32_t value);
void DspAddScalarEntry(CDspMaterialDescription& description, const CDspMaterialScalarEntry& entry);
void DspAddFlagEntry(CDspMaterialDescription& description, const CDspMaterialFlagEntry& entry);
