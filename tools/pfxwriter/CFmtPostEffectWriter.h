// Writer of post-effect sequences (".pfx"): the framing, every kind's block in its newest or an older
// block version, and the keys. Files are little-endian.
//
// Text form, one record a line ('#' starts a comment):
//   sequence <version> [duration]            duration is written from version 2 on
//   element <kind> [version V]               kind: ovly glow blur comx gara slsh evnt, or a code 0xNNNNNNNN
//                                            of no kind (written with no block)
//     <field> <value>...                     a field of the element, or of its last record
//     slide | event | texture                starts a record (slide show, events, colour-matrix textures)
//     key <start> <length> [in <type> <parameter> <duration>] [out <type> <parameter> <duration>]
// Fields left out take the kinds' defaults. Field names per kind:
//   ovly: distortion refraction grid colour normal generator position jitter count extra life lifejitter
//         fade fadejitter size sizejitter rotation rotationjitter growth growthjitter slideperiod slidejitter
//         direction directionjitter
//   glow: passes blend tint width height flag threshold
//   blur: passes scale width height mask maskname offset directional angle
//   comx: desaturation contrast offset textures; texture records: name wrap transform
//   gara: blend ramp
//   slsh: count (stored count, default the records'); slide records: name blend start duration
//         from (angle x y scale r g b a fade) to (the same)
//   evnt: count; event records: time kind values (4) more (2) strings (2, "-" for empty)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CFmtPfxRecord {
  std::map<std::string, std::vector<std::string>> fields;
};

struct CFmtPfxFade {
  int32_t type = 0;
  float parameter = 1.0f;
  float duration = 0.0f;
};

struct CFmtPfxKey {
  float start = 0.0f;
  float length = 0.0f;
  CFmtPfxFade fadeIn;
  CFmtPfxFade fadeOut;
};

struct CFmtPfxElement {
  uint32_t code = 0;
  uint32_t version = 0;  // 0: the kind's newest
  CFmtPfxRecord fields;
  std::vector<CFmtPfxRecord> records;
  std::vector<CFmtPfxKey> keys;
};

struct CFmtPfxSequence {
  uint32_t version = 2;
  float duration = 100.0f;
  std::vector<CFmtPfxElement> elements;
};

class CFmtPostEffectWriter {
 public:
  static uint32_t CodeOfKind(const std::string& kind);  // 0 for a name of no kind
  static uint32_t NewestVersion(uint32_t code);         // 0 for a code of no kind
  static std::vector<uint8_t> Write(const CFmtPfxSequence& sequence);
  // The element's kind block alone (nothing for a code of no kind).
  static std::vector<uint8_t> WriteBlock(const CFmtPfxElement& element);
  // False with a message naming the line when the text cannot be read.
  static bool Parse(const std::string& text, CFmtPfxSequence& out, std::string& error);
};
