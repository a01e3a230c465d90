// Writers of the patch terrain's formats: a configuration's ground materials (".deg") and a level's
// terrain section with each of its parts, in every version the readers take. A count left at -1 is the
// list's size; any other value is written instead (for fixtures that lie about their counts).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CFmtGroundMaterial {
  uint32_t kind = 0;
  std::string name, colourTexture, normalTexture;
  int32_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
  float width = 1, length = 1;
  uint8_t useNormal = 0;
};

struct CFmtTerrainPattern {
  int16_t colour = -1, normal = -1, mask = -1;
  float angle = 0, scaleU = 1, scaleV = 1;
  std::string physicsMaterial;
  float offsetU = 0, offsetV = 0;
};
struct CFmtTerrainPatterns {
  bool escape = true;   // the 0xFFFF marker with a version; without it the version is 2
  uint8_t version = 3;  // 1 to 3
  std::vector<CFmtTerrainPattern> patterns;
  int64_t count = -1;
};

struct CFmtTerrainTextures {
  std::vector<std::string> names;  // an empty name is an absent entry
  int64_t count = -1;
};

struct CFmtTerrainLayerMasks {
  struct Record {
    int16_t textureIndex = 0;
    float rect[4] = {1, 1, 0, 0};
    uint16_t reserved1 = 0, reserved2 = 0;
  };
  std::vector<std::vector<uint8_t>> images;  // image files
  std::vector<Record> records;
  int64_t imageCount = -1, recordCount = -1;
};

struct CFmtTerrainLightMaps {
  struct Record {
    bool present = false;
    int32_t imageA = -1, imageB = -1;
    float rectA[4] = {1, 1, 0, 0}, rectB[4] = {1, 1, 0, 0};
  };
  uint8_t version = 4;  // 1 to 4; below 4 only the first set is written
  std::vector<std::vector<Record>> sets{{}};
  int64_t count = -1;  // of the first set
};

struct CFmtTerrainPatch {
  bool versionByte = true;  // flag bit 5; without it the record is version 8
  uint8_t flags = 0x04;     // shown; bit 5 follows versionByte
  uint8_t version = 9;      // 2 to 9
  uint8_t columns = 1, rows = 1;
  float origin[3] = {0, 0, 0};
  uint32_t layerMaskIndex = 0;
  std::vector<int32_t> lightMaps{-1};  // one is written below version 8
  uint16_t baseHeight = 0, reserved1 = 0, reserved2 = 0;
  float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
  uint8_t textureDetail = 3;
  uint32_t id = 0;
  std::vector<uint32_t> neighbours;
  std::vector<std::array<uint8_t, 4>> links;  // x slot, row, z slot, column
  std::vector<uint8_t> cellLayers;
  float layerOffsets[8] = {};
  uint16_t patterns[4] = {0, 0, 0, 0};
  std::vector<int16_t> heights;  // (columns + 1) x (rows + 1), row 0 first; missing ones are 0
  int64_t lightMapCount = -1, neighbourCount = -1, linkCount = -1, cellLayerCount = -1;
  // The box from the origin, the size and the heights (with the base height) at 0.025 per step.
  void FitBox(float spacing = 5.0f, float step = 819.175f / 32767.0f);
};

struct CFmtTerrainDecals {
  struct Material {
    uint32_t id = 0;
    std::string colour, normal;
  };
  struct Template {
    uint16_t id = 0;
    bool kind = false;
    uint32_t material = 0;
    float width = 1, depth = 1;
    float uStart = 0, vStart = 0, uEnd = 1, vEnd = 1;
    bool normalMap = false;
  };
  struct Decal {
    uint16_t templateId = 0;
    uint32_t variantMask = 1;
    uint32_t id = 0;
    float angle = 0, scaleX = 1, scaleZ = 1, x = 0, z = 0, opacity = 1;
    float heightMin = -1000000.0f, heightMax = 1000000.0f, threshold = 0, thresholdWidth = 0;
    int32_t order = 0;
  };
  uint32_t keptA = 0;
  uint16_t keptB = 0;
  std::vector<Material> materials;
  std::vector<Template> templates;
  std::vector<Decal> decals;
  int64_t decalCount = -1;
};

struct CFmtTerrainWorld {
  CFmtTerrainPatterns patterns;
  CFmtTerrainTextures textures;
  CFmtTerrainLayerMasks masks;
  CFmtTerrainLightMaps lightMaps;
  std::vector<CFmtTerrainPatch> patches;
  int64_t patchCount = -1;
  CFmtTerrainDecals decals;
};

namespace CFmtTerrainWriter {
std::vector<uint8_t> WriteGroundMaterials(const std::vector<CFmtGroundMaterial>& records, int64_t count = -1);
std::vector<uint8_t> WritePatterns(const CFmtTerrainPatterns& patterns);
std::vector<uint8_t> WriteTextures(const CFmtTerrainTextures& textures);
std::vector<uint8_t> WriteLayerMasks(const CFmtTerrainLayerMasks& masks);
std::vector<uint8_t> WriteLightMaps(const CFmtTerrainLightMaps& lightMaps);
std::vector<uint8_t> WritePatch(const CFmtTerrainPatch& patch);
std::vector<uint8_t> WriteDecals(const CFmtTerrainDecals& decals);
std::vector<uint8_t> WriteWorld(const CFmtTerrainWorld& world);
}  // namespace CFmtTerrainWriter
