// Writers of a level's light scene: light-map sets (versions 1 to 3 and later), the environment settings
// of each day/night variant, lamp kinds and placed lamps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CFmtLightMapPage {
  uint32_t id = 0;
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
  uint8_t flag = 0;
  std::vector<uint8_t> image;   // a PGF stream
  std::vector<uint8_t> second;  // version 2 only: the image written second
};

struct CFmtLightSettings {
  uint8_t variant = 0;
  std::array<std::array<float, 3>, 7> colors{};
  std::array<std::array<float, 3>, 7> vectors{};
  std::array<std::string, 5> names;
  uint32_t flags = 1;
};

struct CFmtLightParameter {
  uint8_t kind = 0;
  uint8_t spot = 1;
  uint32_t variantMask = 1;
  std::string name;
  // high, base, low: red, green, blue, range scale, cone angle, inner angle, unused
  std::array<std::array<float, 7>, 3> groups{};
  float frequency = 1.0f;
  float amplitude = 1.0f;
};

struct CFmtLightInstance {
  uint16_t parameter = 0;  // position in the parameter list
  uint16_t tag = 0;
  float timeOffset = 0.0f;
  std::string name;
  float translation[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float range = 10.0f;
  float intensity = 1.0f;
};

struct CFmtLightScene {
  std::vector<CFmtLightSettings> variants;
  std::vector<CFmtLightParameter> parameters;
  std::vector<CFmtLightInstance> instances;
  // One light-map set per variant record, in the same order (a missing one is written empty).
  std::vector<std::vector<uint8_t>> lightMaps;
};

namespace CFmtLightSceneWriter {

std::vector<uint8_t> WriteLightMapSet(uint8_t version, const std::vector<CFmtLightMapPage>& pages);
std::vector<uint8_t> WriteLightScene(const CFmtLightScene& scene);
// The defaults a variant takes when the section has no record of it.
CFmtLightSettings DefaultSettings(uint8_t variant);

}  // namespace CFmtLightSceneWriter
