/*
 * Builds effect files in memory: Parse fills a CFmtEffectFile from keyed text lines, and Write
 * turns it into bytes laid out as its version requires. The two meet in each record's body, which
 * Parse grows piece by piece through CommonBlock, Float and the parameter blocks, and which Write
 * copies out untouched. The order of the lines in the text is therefore the order of the bytes in
 * the body. The file version shapes the header and the record framing but not the body, whose
 * parts carry versions of their own.
 */
#include "tools/effectwriter/CFmtEffectWriter.h"

#include <cstring>
#include <sstream>

#include "tools/effectwriter/CFmtEffectBlocks.h"
#include "tools/formats/CFmtBytes.h"
#include "tools/formats/CFmtDescriptionLines.h"

namespace {

// False as soon as one number is missing or malformed; the values read before it stay stored.
bool ReadFloats(std::istringstream& rest, float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!(rest >> values[i])) return false;
  return true;
}

}  // namespace

uint32_t CFmtEffectWriter::Code(const std::string& s) {
  if (s.size() != 4) return 0;
  uint32_t code = 0;
  // The first character ends in the highest byte: 0x70, 0x7074, 0x707465, 0x7074656D for "ptem".
  // The uint8_t cast keeps a character from 0x80 up from sign-extending over the bytes already
  // shifted in.
  for (char c : s) code = (code << 8) | uint8_t(c);
  return code;
}

void CFmtEffectWriter::Float(std::string& out, float value) {
  CFmtBytes bytes;
  bytes.F32(value);
  out += bytes.Bytes();
}

std::string CFmtEffectWriter::CommonBlock(const CFmtEffectCommonBlock& block) {
  CFmtBytes out;
  out.U32(uint32_t(block.version));
  // Version 2 takes 36 bytes: the version, six floats, the flags and the delay. Lower versions,
  // negative ones included, stop after the first four.
  if (block.version >= 2) {
    out.F32s(block.angles, 3);
    out.F32s(block.position, 3);
    out.U32(block.flags);
    out.F32(block.startDelay);
  }
  return out.Bytes();
}

std::string CFmtEffectWriter::Write(const CFmtEffectFile& file) {
  CFmtBytes out;
  const uint8_t v = file.version;
  out.U8(v);
  if (v >= 2) {
    out.F32(file.duration);
    out.F32(file.elementScale);
  }
  if (v >= 7) out.U32(file.flags);
  if (v >= 8) out.U32(uint32_t(file.reserved));
  out.U32(uint32_t(file.records.size()));
  for (const CFmtEffectRecord& r : file.records) {
    out.String(r.name);
    if (v <= 1) {
      // The old transform: translation, then three rotation rows (written as identity, read and dropped).
      out.F32s(r.position, 3);
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      out.F32s(identity, 9);
      out.F32s(r.angles, 3);
    } else if (v <= 5) {
      out.F32(r.startDelay);
      out.F32s(r.position, 3);
      out.F32s(r.angles, 3);
    }
    if (v >= 4 && v <= 5) out.U8(r.repeat);
    if (v <= 4) {
      // 0xFF01 is -255 as an int16; it goes out low byte first, as 01 FF.
      const uint16_t legacy = r.code == kEmitterCode ? uint16_t(0xFF01) : uint16_t(0);
      out.U8(uint8_t(legacy & 0xFF));
      out.U8(uint8_t(legacy >> 8));
    } else {
      out.U32(r.code);
    }
    out.Raw(r.body);
    if (v <= 1) {
      out.U32(uint32_t(r.extraBlocks));
      for (int32_t i = 0; i < r.extraBlocks; ++i) out.Raw(std::string(20, '\0'));
    }
  }
  return out.Bytes();
}

// Adds to the file as it was passed in, without clearing it, and on failure leaves what was read
// so far. Header keys are matched first, so they work after an element too; other keys need a
// record to belong to.
bool CFmtEffectWriter::Parse(const std::string& text, CFmtEffectFile& file, std::string& error) {
  CFmtDescriptionLines lines(text, error);
  std::string word;
  std::istringstream rest;
  while (lines.Next(word, rest)) {
    bool ok = true;
    // Looked up again for each line, because adding an element can move the records in memory.
    CFmtEffectRecord* record = file.records.empty() ? nullptr : &file.records.back();
    if (word == "version") {
      // Read as unsigned because >> into a uint8_t would take a single character: "8" would give
      // 56.
      unsigned version = 0;
      ok = bool(rest >> version) && version <= 255;
      file.version = uint8_t(version);
    } else if (word == "duration") {
      ok = bool(rest >> file.duration);
    } else if (word == "scale") {
      ok = bool(rest >> file.elementScale);
    } else if (word == "flags") {
      ok = bool(rest >> file.flags);
    } else if (word == "reserved") {
      ok = bool(rest >> file.reserved);
    } else if (word == "element") {
      CFmtEffectRecord added;
      std::string code;
      ok = bool(rest >> added.name >> code);
      // "none" is itself four characters long and would yield a valid code, so it is tested before
      // Code and leaves the code 0.
      if (ok && code != "none") {
        added.code = Code(code);
        ok = added.code != 0;
      }
      file.records.push_back(added);
    } else if (!record) {
      return lines.Fail("'" + word + "' before any element, or not a key");
    } else if (word == "position") {
      ok = ReadFloats(rest, record->position, 3);
    } else if (word == "angles") {
      ok = ReadFloats(rest, record->angles, 3);
    } else if (word == "delay") {
      ok = bool(rest >> record->startDelay);
    } else if (word == "repeat") {
      unsigned repeat = 0;
      ok = bool(rest >> repeat) && repeat <= 255;
      record->repeat = uint8_t(repeat);
    } else if (word == "extra") {
      // The upper limit keeps the padding Write adds to one record at 4096 * 20 = 81920 bytes.
      ok = bool(rest >> record->extraBlocks) && record->extraBlocks >= 0 && record->extraBlocks <= 4096;
    } else if (word == "kind") {
      int version = 0;
      ok = bool(rest >> version) && version >= -32768 && version <= 32767;
      // Low byte first, in two's complement: 3 becomes 03 00 and -1 becomes FF FF.
      record->body += std::string{char(version & 0xFF), char((version >> 8) & 0xFF)};
    } else if (word == "common") {
      // Starts from the defaults on each line, so keys may come in any order or be left out; a
      // repeated key takes its last value.
      CFmtEffectCommonBlock common;
      std::string key;
      while (ok && rest >> key) {
        if (key == "version")
          ok = bool(rest >> common.version);
        else if (key == "angles")
          ok = ReadFloats(rest, common.angles, 3);
        else if (key == "position")
          ok = ReadFloats(rest, common.position, 3);
        else if (key == "flags")
          ok = bool(rest >> common.flags);
        else if (key == "delay")
          ok = bool(rest >> common.startDelay);
        else
          return lines.Fail("unknown key '" + key + "' of the common block");
      }
      record->body += CommonBlock(common);
    } else if (word == "float") {
      float value = 0.0f;
      while (ok && rest >> value) Float(record->body, value);
      // The loop ends at the first failed read. Only the end of the line is a good reason for
      // that; a word that is no number stops it earlier, with eof unset.
      ok = rest.eof();
    } else if (CFmtEffectBlocks::IsBlockName(word)) {
      std::string blockError;
      if (!CFmtEffectBlocks::ParseLine(word, rest, record->body, blockError)) return lines.Fail(blockError);
    } else {
      return lines.Fail("unknown key '" + word + "'");
    }
    if (!ok) return lines.Fail("bad value for '" + word + "'");
  }
  return true;
}
