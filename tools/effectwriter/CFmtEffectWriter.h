// Effect files from their parts: the header of any version, the records framed as that version frames them
// (the old transform, int16 or four-character codes, the extra 20-byte blocks), and the element common
// block. Kind records are handed in as bytes; the kinds' own writers make them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CFmtEffectRecord {
  std::string name;
  float position[3] = {0, 0, 0};
  float angles[3] = {0, 0, 0};
  float startDelay = 0.0f;
  uint8_t repeat = 1;
  // Four characters as they are named ("ptem"); before version 5 "ptem" is written as -255 and any other
  // code as 0, which no reader knows.
  uint32_t code = 0;
  std::string body;         // the kind's record
  int32_t extraBlocks = 0;  // versions 0 and 1: this many 20-byte blocks after the body
};

struct CFmtEffectFile {
  uint8_t version = 8;
  float duration = 10.0f;
  float elementScale = 1.0f;
  uint32_t flags = 0;
  int32_t reserved = 0;
  std::vector<CFmtEffectRecord> records;
};

struct CFmtEffectCommonBlock {
  int32_t version = 2;
  float angles[3] = {0, 0, 0};
  float position[3] = {0, 0, 0};
  uint32_t flags = 0x11;
  float startDelay = 0.0f;
};

class CFmtEffectWriter {
 public:
  static constexpr uint32_t kEmitterCode = 0x7074656D;  // "ptem"

  // "ptem" -> 0x7074656D; 0 unless exactly four characters.
  static uint32_t Code(const std::string& fourCharacters);
  static std::string Write(const CFmtEffectFile& file);
  // Version 1 (or less) is the version alone; from version 2 placement, flags and start delay follow.
  static std::string CommonBlock(const CFmtEffectCommonBlock& block);
  static void Float(std::string& out, float value);

  // The readable form, one keyed line each; what is not said keeps the defaults above:
  //   version v | duration s | scale s | flags u | reserved i
  //   element <name> <code|none>  (starts a record; the lines below belong to the last one)
  //   position x y z | angles x y z | delay s | repeat b | extra m
  //   and the kind's record, its parts in the order of the lines:
  //   kind v (the record's int16 version) | common [version i] [angles x y z] [position x y z] [flags u]
  //   [delay s] | float f ... | a parameter block's line (CFmtEffectBlocks::ParseLine)
  static bool Parse(const std::string& text, CFmtEffectFile& file, std::string& error);
};
