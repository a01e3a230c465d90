/*
 * Turns the text form of a post-effect sequence into bytes in two steps. Parse builds a
 * CFmtPfxSequence in which the fields of elements and records stay plain words, and Write frames
 * each element and has WriteBlock pick the function for its code. Those functions look fields up
 * by name, convert them and fill in defaults, so the order of fields in the text does not matter,
 * while the order of the calls is the file layout. A new kind needs a row in kPfxKinds and a case
 * in WriteBlock, since both hold the codes.
 */
#include "tools/pfxwriter/CFmtPostEffectWriter.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Growing output buffer. Numbers wider than a byte all go through U32, lowest byte first, so the
// result does not depend on the host's byte order: 0x6F766C79 becomes 79 6C 76 6F.
class PfxBytes {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F32(float f) {
    uint32_t v;
    // Copies the bit pattern instead of converting the value: 1.0f is stored as 0x3F800000, not as
    // 1.
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Byte(uint8_t v) { bytes.push_back(v); }
  // Newer blocks store a flag as a byte, older ones as a u32.
  void Flag(bool v, bool asByte) {
    if (asByte) {
      Byte(v ? 1 : 0);
    } else {
      U32(v ? 1 : 0);
    }
  }
  void String(const std::string& s) {
    // The length in bytes goes first and no terminating zero follows, so an empty string takes
    // four zero bytes.
    U32(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> bytes;
};

// Null covers both a field that is absent and one with too few words, so a short list is completed
// from the defaults: "grid 2" is written as 2 and 1. The pointer refers into the record and lasts
// only as long as it.
const std::string* PfxField(const CFmtPfxRecord& r, const char* name, size_t i) {
  auto it = r.fields.find(name);
  if (it == r.fields.end() || i >= it->second.size()) return nullptr;
  return &it->second[i];
}
float PfxF(const CFmtPfxRecord& r, const char* name, size_t i, float def) {
  const std::string* v = PfxField(r, name, i);
  return v ? std::strtof(v->c_str(), nullptr) : def;
}
uint32_t PfxU(const CFmtPfxRecord& r, const char* name, size_t i, uint32_t def) {
  const std::string* v = PfxField(r, name, i);
  if (!v) return def;
  // Negative words are read as signed and wrapped, so "-1" gives 0xFFFFFFFF. Base 0 accepts 0x for
  // hexadecimal and takes a leading zero as octal, so "010" is 8.
  if (!v->empty() && (*v)[0] == '-') return uint32_t(std::strtoll(v->c_str(), nullptr, 0));
  return uint32_t(std::strtoull(v->c_str(), nullptr, 0));
}
std::string PfxS(const CFmtPfxRecord& r, const char* name, size_t i, const std::string& def) {
  const std::string* v = PfxField(r, name, i);
  if (!v) return def;
  // The text is split at white space and cannot hold an empty word, so "-" stands for the empty
  // string. That differs from leaving the field out, which gives def.
  return *v == "-" ? std::string() : *v;
}
// The number of defaults fixes the number of floats written; further words in the field are
// ignored, so the block keeps its size.
void PfxFloats(PfxBytes& b, const CFmtPfxRecord& r, const char* name, std::initializer_list<float> defs) {
  size_t i = 0;
  for (float d : defs) b.F32(PfxF(r, name, i++, d));
}

void PfxOverlay(PfxBytes& b, const CFmtPfxRecord& r, uint32_t v) {
  b.U32(v);
  b.F32(PfxF(r, "distortion", 0, 0));
  // This flag takes four bytes in version 1 and one from version 2 on, which moves everything
  // after it by three bytes.
  b.Flag(PfxU(r, "refraction", 0, 0) != 0, v >= 2);
  PfxFloats(b, r, "grid", {1, 1});
  b.String(PfxS(r, "colour", 0, ""));
  b.String(PfxS(r, "normal", 0, ""));
  b.U32(PfxU(r, "generator", 0, 1));
  PfxFloats(b, r, "position", {0.5f, 0.5f});
  b.F32(PfxF(r, "jitter", 0, 0.5f));
  b.U32(PfxU(r, "count", 0, 100));
  b.U32(PfxU(r, "extra", 0, 0));
  b.F32(PfxF(r, "life", 0, 10));
  b.F32(PfxF(r, "lifejitter", 0, 10));
  b.F32(PfxF(r, "fade", 0, 5));
  b.F32(PfxF(r, "fadejitter", 0, 5));
  PfxFloats(b, r, "size", {0.05f, 0.05f});
  b.F32(PfxF(r, "sizejitter", 0, 2));
  b.F32(PfxF(r, "rotation", 0, 0));
  b.F32(PfxF(r, "rotationjitter", 0, 0));
  PfxFloats(b, r, "growth", {0, 0});
  PfxFloats(b, r, "growthjitter", {0, 0});
  b.F32(PfxF(r, "slideperiod", 0, 0));
  b.F32(PfxF(r, "slidejitter", 0, 0));
  b.F32(PfxF(r, "direction", 0, 3.1415927f));
  b.F32(PfxF(r, "directionjitter", 0, 0));
}

void PfxGlow(PfxBytes& b, const CFmtPfxRecord& r, uint32_t v) {
  b.U32(v);
  b.U32(PfxU(r, "passes", 0, 0));
  b.U32(PfxU(r, "blend", 0, 1));
  PfxFloats(b, r, "tint", {1, 1, 1, 1});
  b.U32(PfxU(r, "width", 0, 128));
  b.U32(PfxU(r, "height", 0, 128));
  b.Flag(PfxU(r, "flag", 0, 0) != 0, v >= 3);
  // The two version steps are independent: version 2 already has the threshold but still stores
  // the flag above as a u32.
  if (v >= 2) PfxFloats(b, r, "threshold", {0, 0, 0});
}

void PfxBlur(PfxBytes& b, const CFmtPfxRecord& r, uint32_t v) {
  b.U32(v);
  b.U32(PfxU(r, "passes", 0, 0));
  PfxFloats(b, r, "scale", {1, 1});
  b.U32(PfxU(r, "width", 0, 128));
  b.U32(PfxU(r, "height", 0, 128));
  const bool mask = PfxU(r, "mask", 0, 0) != 0;
  b.Flag(mask, v >= 4);
  // The name is present only when the mask flag is set, so a reader has to test the flag before it
  // knows where the next value starts.
  if (mask) b.String(PfxS(r, "maskname", 0, ""));
  if (v >= 2) PfxFloats(b, r, "offset", {0, 0});
  if (v >= 3) {
    b.Byte(uint8_t(PfxU(r, "directional", 0, 0)));
    b.F32(PfxF(r, "angle", 0, 0));
  }
}

void PfxColorMatrix(PfxBytes& b, const CFmtPfxElement& e, uint32_t v) {
  const CFmtPfxRecord& r = e.fields;
  b.U32(v);
  PfxFloats(b, r, "desaturation", {0, 0, 0, 0});
  PfxFloats(b, r, "contrast", {0, 0, 0, 0});
  PfxFloats(b, r, "offset", {0, 0, 0, 0});
  // Without a "textures" field the records decide. An explicit 0 drops the records given, and a
  // nonzero value with no records writes three default textures.
  const bool on = PfxU(r, "textures", 0, e.records.empty() ? 0 : 1) != 0;
  b.Flag(on, v >= 2);
  if (!on) return;
  // Exactly three textures are written. With one record the second and third come from the empty
  // kNone, whose lookups all fall back to the defaults; records after the third are left out.
  for (size_t i = 0; i < 3; ++i) {
    static const CFmtPfxRecord kNone;
    const CFmtPfxRecord& t = i < e.records.size() ? e.records[i] : kNone;
    b.String(PfxS(t, "name", 0, "black.dds"));
    b.Flag(PfxU(t, "wrap", 0, 1) != 0, v >= 2);
    PfxFloats(b, t, "transform", {4, 4, 1, 0});
  }
}

void PfxGammaRamp(PfxBytes& b, const CFmtPfxRecord& r, uint32_t v) {
  b.U32(v);
  PfxFloats(b, r, "blend", {1, 1, 1, 0.75f});
  b.String(PfxS(r, "ramp", 0, "gamma_gradient.dds"));
}

void PfxPose(PfxBytes& b, const CFmtPfxRecord& r, const char* name) {
  PfxFloats(b, r, name, {0, 0, 0, 1, 1, 1, 1, 1, 0});
}

void PfxSlideShow(PfxBytes& b, const CFmtPfxElement& e, uint32_t v) {
  b.U32(v);
  // A given count replaces only the stored number. With "count 5" and two slides the block says 5
  // and two slides follow.
  b.U32(PfxU(e.fields, "count", 0, uint32_t(e.records.size())));
  for (const CFmtPfxRecord& s : e.records) {
    b.String(PfxS(s, "name", 0, ""));
    b.U32(PfxU(s, "blend", 0, 5));
    b.F32(PfxF(s, "start", 0, 0));
    b.F32(PfxF(s, "duration", 0, 1));
    PfxPose(b, s, "from");
    PfxPose(b, s, "to");
  }
}

void PfxEvents(PfxBytes& b, const CFmtPfxElement& e, uint32_t v) {
  b.U32(v);
  b.U32(PfxU(e.fields, "count", 0, uint32_t(e.records.size())));
  for (const CFmtPfxRecord& ev : e.records) {
    b.F32(PfxF(ev, "time", 0, 0));
    b.U32(PfxU(ev, "kind", 0, 0));
    // An event is eight 4-byte words (time, kind, four values, two more) and two strings, so at
    // least 40 bytes.
    for (size_t i = 0; i < 4; ++i) b.U32(PfxU(ev, "values", i, 0));
    for (size_t i = 0; i < 2; ++i) b.U32(PfxU(ev, "more", i, 0));
    for (size_t i = 0; i < 2; ++i) b.String(PfxS(ev, "strings", i, ""));
  }
}

// A code is the kind's four letters with the first in the highest byte: 'o' 6F, 'v' 76, 'l' 6C,
// 'y' 79. Written low byte first, they appear reversed in the file.
struct PfxKindRow {
  const char* name;
  uint32_t code;
  uint32_t newest;
};
const PfxKindRow kPfxKinds[] = {{"ovly", 0x6F766C79, 2}, {"glow", 0x676C6F77, 3}, {"blur", 0x626C7572, 4},
                                {"comx", 0x636F6D78, 2}, {"gara", 0x67617261, 1}, {"slsh", 0x736C7368, 1},
                                {"evnt", 0x65766E74, 1}};

}  // namespace

uint32_t CFmtPostEffectWriter::CodeOfKind(const std::string& kind) {
  for (const PfxKindRow& row : kPfxKinds)
    if (kind == row.name) return row.code;
  return 0;
}

uint32_t CFmtPostEffectWriter::NewestVersion(uint32_t code) {
  for (const PfxKindRow& row : kPfxKinds)
    if (code == row.code) return row.newest;
  return 0;
}

std::vector<uint8_t> CFmtPostEffectWriter::WriteBlock(const CFmtPfxElement& e) {
  PfxBytes b;
  // A version given in the element is used as it is, with no upper bound: glow with version 7
  // stores 7 and takes the version 3 layout.
  const uint32_t v = e.version ? e.version : NewestVersion(e.code);
  switch (e.code) {
    case 0x6F766C79:
      PfxOverlay(b, e.fields, v);
      break;
    case 0x676C6F77:
      PfxGlow(b, e.fields, v);
      break;
    case 0x626C7572:
      PfxBlur(b, e.fields, v);
      break;
    case 0x636F6D78:
      PfxColorMatrix(b, e, v);
      break;
    case 0x67617261:
      PfxGammaRamp(b, e.fields, v);
      break;
    case 0x736C7368:
      PfxSlideShow(b, e, v);
      break;
    case 0x65766E74:
      PfxEvents(b, e, v);
      break;
    default:
      break;
  }
  return b.bytes;
}

std::vector<uint8_t> CFmtPostEffectWriter::Write(const CFmtPfxSequence& s) {
  PfxBytes b;
  b.U32(s.version);
  if (s.version >= 2) b.F32(s.duration);
  b.U32(uint32_t(s.elements.size()));
  for (const CFmtPfxElement& e : s.elements) {
    b.U32(e.code);
    // No block length is stored, so a reader can find the keys only by knowing the layout of the
    // kind and version.
    const std::vector<uint8_t> block = WriteBlock(e);
    b.bytes.insert(b.bytes.end(), block.begin(), block.end());
    b.U32(uint32_t(e.keys.size()));
    for (const CFmtPfxKey& k : e.keys) {
      b.F32(k.start);
      b.F32(k.length);
      // Both fades are written even when the text gave none, so a key always takes 32 bytes: 8 for
      // its times and 12 for each fade.
      for (const CFmtPfxFade* f : {&k.fadeIn, &k.fadeOut}) {
        b.I32(f->type);
        b.F32(f->parameter);
        b.F32(f->duration);
      }
    }
  }
  return b.bytes;
}

bool CFmtPostEffectWriter::Parse(const std::string& text, CFmtPfxSequence& out, std::string& error) {
  out = CFmtPfxSequence();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool sawSequence = false;
  // Captures the line counter by reference, so a message names the line being read at the time of
  // the call. After the loop that is the last line, or 0 for empty text.
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "sequence") {
      if (w.size() < 2) return fail("sequence needs a version");
      out.version = uint32_t(std::strtoul(w[1].c_str(), nullptr, 0));
      if (w.size() > 2) out.duration = std::strtof(w[2].c_str(), nullptr);
      sawSequence = true;
      continue;
    }
    if (!sawSequence) return fail("the file starts with 'sequence'");
    if (w[0] == "element") {
      if (w.size() < 2) return fail("element needs a kind");
      CFmtPfxElement e;
      e.code =
          w[1].rfind("0x", 0) == 0 ? uint32_t(std::strtoul(w[1].c_str(), nullptr, 16)) : CodeOfKind(w[1]);
      // Zero is CodeOfKind's answer for an unknown name, so it cannot serve as a code and "0x0" is
      // refused as well.
      if (e.code == 0) return fail("unknown kind '" + w[1] + "'");
      if (w.size() >= 4 && w[2] == "version") e.version = uint32_t(std::strtoul(w[3].c_str(), nullptr, 0));
      out.elements.push_back(std::move(e));
      continue;
    }
    if (out.elements.empty()) return fail("'" + w[0] + "' outside an element");
    // Refers into the vector and would dangle after another element is added, so it is fetched
    // anew for each line.
    CFmtPfxElement& e = out.elements.back();
    if (w[0] == "key") {
      if (w.size() < 3) return fail("key needs a start and a length");
      CFmtPfxKey k;
      k.start = std::strtof(w[1].c_str(), nullptr);
      k.length = std::strtof(w[2].c_str(), nullptr);
      for (size_t i = 3; i < w.size(); i += 4) {
        // Fades come in groups of four words. "key 0 5 in 1 1 0.5" has seven words, so i = 3 and i
        // + 3 = 6 just fits; one word fewer is an error.
        if (i + 3 >= w.size() || (w[i] != "in" && w[i] != "out"))
          return fail("a fade is 'in|out type parameter duration'");
        CFmtPfxFade& f = w[i] == "in" ? k.fadeIn : k.fadeOut;
        f.type = int32_t(std::strtol(w[i + 1].c_str(), nullptr, 0));
        f.parameter = std::strtof(w[i + 2].c_str(), nullptr);
        f.duration = std::strtof(w[i + 3].c_str(), nullptr);
      }
      e.keys.push_back(k);
      continue;
    }
    if (w[0] == "slide" || w[0] == "event" || w[0] == "texture") {
      e.records.emplace_back();
      continue;
    }
    // Once a record has started, fields no longer reach the element, so the element's own fields,
    // such as count, have to come before its first record. A repeated field replaces the earlier
    // one.
    CFmtPfxRecord& target = e.records.empty() ? e.fields : e.records.back();
    target.fields[w[0]] = std::vector<std::string>(w.begin() + 1, w.end());
  }
  if (!sawSequence) return fail("no 'sequence' line");
  return true;
}
