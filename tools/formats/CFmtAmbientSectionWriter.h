// Writer of a level's ambient sound section in either byte order, and its readable description. Lines
// ('#' starts a comment):
//   template NAME RADIUS [ID]          a template; without ID it has none
//   channel FLAGS VOLUME MIN_DISTANCE MAX_DISTANCE MIN_DELAY MAX_DELAY SELECTION SPREAD
//                                      a channel of the last template
//   entry WEIGHT SOUND                 a candidate sound of the last channel
//   instance ID NAME TEMPLATE X Y Z SCALE
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CFmtAmbientEntry {
  float weight = 1.0f;
  std::string sound;
};

struct CFmtAmbientChannel {
  uint32_t flags = 0;
  float volume = 1.0f;
  float minDistance = 1.0f;
  float maxDistance = 10.0f;
  float minDelay = 0.0f;
  float maxDelay = 0.0f;
  uint8_t selection = 0;
  uint8_t spread = 0;
  std::vector<CFmtAmbientEntry> entries;  // at most 255 are written
};

struct CFmtAmbientTemplate {
  std::string name;
  float radius = 1.0f;
  bool hasId = false;
  uint32_t id = 0;
  std::vector<CFmtAmbientChannel> channels;  // at most 255 are written
};

struct CFmtAmbientInstance {
  uint32_t id = 0;
  std::string name;
  std::string templateName;
  float position[3] = {0, 0, 0};
  float scale = 1.0f;
};

struct CFmtAmbientSection {
  std::vector<CFmtAmbientTemplate> templates;
  std::vector<CFmtAmbientInstance> instances;
};

namespace CFmtAmbientSectionWriter {
// swap: big-endian counts, lengths and values.
std::vector<uint8_t> Write(const CFmtAmbientSection& section, bool swap = false);
// False with the error naming the line.
bool Parse(const std::string& text, CFmtAmbientSection& section, std::string& error);
}  // namespace CFmtAmbientSectionWriter
