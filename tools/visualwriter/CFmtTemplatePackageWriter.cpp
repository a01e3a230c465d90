/*
 * Converts template packages in two directions: Parse builds a CFmtTemplatePackage from the
 * readable list, and Write turns a package into bytes. Write passes each record to WriteRecord
 * with the kind of its group, because the kind alone decides which fields are stored. Parse goes
 * line by line and attaches each command to the latest group and the latest template, so the order
 * of the lines matters. Write shortens lists that are too long for their count fields, while Parse
 * keeps them whole.
 */
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tools/formats/CFmtBytes.h"
#include "tools/formats/CFmtDescriptionLines.h"

namespace {

// Copies the bit pattern through memcpy, so the value is stored exactly and no pointer of the
// wrong type is read.
void Float(CFmtBytes& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  out.U32(bits);
}

void Floats(CFmtBytes& out, const float* v, int n) {
  for (int i = 0; i < n; ++i) Float(out, v[i]);
}

// Low byte first: 0x1234 is written as 0x34, 0x12.
void U16(CFmtBytes& out, uint16_t v) {
  out.U8(uint8_t(v & 0xFF));
  out.U8(uint8_t(v >> 8));
}

// The loops in the writers use this same limit as the stored count, so the two agree: 300 parts
// give a count of 255 and 255 parts. A bare cast would store 44.
template <typename C>
uint8_t Count8(const C& c) {
  return uint8_t(std::min<size_t>(c.size(), 255));
}

// A kind above 4 ends after the id. The others share the flag, name and parts, then differ in
// their tail: kinds 1 and 2 have a single 0 byte, 0 and 4 have transforms, and 3 has shapes.
void WriteRecord(CFmtBytes& out, uint8_t kind, const CFmtTemplateRecord& r) {
  out.U32(r.id);
  if (kind > 4) return;
  out.U8(0);
  out.U8(r.flag);
  out.String(r.name);
  out.U8(Count8(r.parts));
  for (size_t p = 0; p < Count8(r.parts); ++p) {
    const CFmtTemplatePart& part = r.parts[p];
    out.String(part.name);
    out.U8(part.mode);
    out.U8(Count8(part.assets));
    for (size_t a = 0; a < Count8(part.assets); ++a) out.String(part.assets[a]);
  }
  if (kind == 1 || kind == 2) {
    out.U8(0);
  } else if (kind == 0 || kind == 4) {
    out.U8(0);
    out.U8(Count8(r.transforms));
    for (size_t t = 0; t < Count8(r.transforms); ++t) {
      out.String(r.transforms[t].part);
      Floats(out, r.transforms[t].translation.data(), 3);
      Floats(out, r.transforms[t].rotation.data(), 9);
    }
  } else {
    // Only kind 3 gets here. The body type sits between the shape count and the first shape.
    out.U8(0);
    out.U8(Count8(r.shapes));
    out.U8(r.bodyType);
    for (size_t s = 0; s < Count8(r.shapes); ++s) {
      const CFmtTemplateShape& shape = r.shapes[s];
      out.U8(shape.type);
      out.String(shape.material);
      Floats(out, shape.position.data(), 3);
      Floats(out, shape.size.data(), 3);
      Floats(out, shape.angles.data(), 3);
    }
  }
}

// Values read before a failure stay in the array, so callers with optional values read into a
// temporary and copy it only on success.
template <size_t N>
bool ReadFloats(std::istringstream& in, std::array<float, N>& out, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!(in >> out[i])) return false;
  return true;
}

}  // namespace

std::vector<uint8_t> CFmtTemplatePackageWriter::Write(const CFmtTemplatePackage& package) {
  CFmtBytes out;
  out.U8(0);
  out.U8(Count8(package.groups));
  for (size_t g = 0; g < Count8(package.groups); ++g) {
    const CFmtTemplateGroup& group = package.groups[g];
    const size_t count = std::min<size_t>(group.records.size(), 0xFFFF);
    out.U8(group.kind);
    U16(out, uint16_t(count));
    for (size_t i = 0; i < count; ++i) WriteRecord(out, group.kind, group.records[i]);
  }
  const std::string& bytes = out.Bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The output is cleared first and filled as lines are read, so after a failure it still holds what
// came before the bad line.
bool CFmtTemplatePackageWriter::Parse(const std::string& text, CFmtTemplatePackage& out, std::string& error) {
  out = CFmtTemplatePackage();
  CFmtDescriptionLines lines(text, error);
  auto fail = [&](const std::string& what) { return lines.Fail(what); };
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    // Looked up again for every line, since adding a group or a record can move the vector's
    // elements and leave older pointers dangling.
    CFmtTemplateGroup* group = out.groups.empty() ? nullptr : &out.groups.back();
    CFmtTemplateRecord* record = group && !group->records.empty() ? &group->records.back() : nullptr;
    if (word == "group") {
      static const char* const kKinds[] = {"resource", "animation", "effect", "physic", "shadow"};
      std::string kind;
      if (!(in >> kind)) return fail("group needs a kind");
      CFmtTemplateGroup g;
      // The position in the table is the kind number, so "physic" gives 3. Any other word must be
      // a whole decimal number up to 255: "7" is taken, "7x" and "256" are refused.
      const auto* known = std::find(std::begin(kKinds), std::end(kKinds), kind);
      if (known != std::end(kKinds)) {
        g.kind = uint8_t(known - std::begin(kKinds));
      } else {
        char* end = nullptr;
        const unsigned long value = std::strtoul(kind.c_str(), &end, 10);
        if (*end || value > 255) return fail("unknown kind " + kind);
        g.kind = uint8_t(value);
      }
      out.groups.push_back(g);
    } else if (word == "template") {
      if (!group) return fail("template outside a group");
      CFmtTemplateRecord r;
      unsigned flag = 0;
      if (!(in >> r.id)) return fail("template needs an id");
      // A kind above 4 has no name, so the word after the id is tried as the flag straight away. A
      // missing flag leaves 0.
      if (group->kind <= 4 && !(in >> r.name)) return fail("template needs a name");
      if (in >> flag) r.flag = uint8_t(flag);
      group->records.push_back(r);
    } else if (!record || group->kind > 4) {
      // Beyond this check record is not null and the kind is at most 4, which the commands below
      // rely on. An unknown word ahead of any template is reported here too.
      return fail(word + " outside a template");
    } else if (word == "part") {
      CFmtTemplatePart part;
      unsigned mode = 0;
      if (!(in >> part.name >> mode)) return fail("part needs a name and a mode");
      part.mode = uint8_t(mode);
      for (std::string asset; in >> asset;) part.assets.push_back(asset);
      record->parts.push_back(part);
    } else if (word == "transform") {
      CFmtTemplateTransform t;
      if (!(in >> t.part) || !ReadFloats(in, t.translation, 3))
        return fail("transform needs a part and x y z");
      // All nine values are needed to replace the identity rotation; a shorter list is ignored
      // without an error.
      std::array<float, 9> rotation;
      if (ReadFloats(in, rotation, 9)) t.rotation = rotation;
      record->transforms.push_back(t);
    } else if (word == "body") {
      std::string type;
      if (!(in >> type)) return fail("body needs a type");
      if (type == "static")
        record->bodyType = 0;
      else if (type == "dynamic")
        record->bodyType = 1;
      else if (type == "kinematic")
        record->bodyType = 2;
      else
        record->bodyType = uint8_t(std::strtoul(type.c_str(), nullptr, 10));
    } else if (word == "box" || word == "sphere" || word == "capsule" || word == "shape") {
      CFmtTemplateShape s;
      if (word == "shape") {
        unsigned type = 0;
        if (!(in >> type)) return fail("shape needs a type");
        s.type = uint8_t(type);
      } else {
        s.type = word == "box" ? 0 : word == "sphere" ? 1 : 2;
      }
      // Sizes that a shape does not use stay 0: a capsule of radius 0.5 and half height 1 is
      // stored as 0.5, 1, 0.
      const size_t sizes = word == "sphere" ? 1 : word == "capsule" ? 2 : 3;
      if (!(in >> s.material) || !ReadFloats(in, s.position, 3) || !ReadFloats(in, s.size, sizes))
        return fail(word + " needs a material, a position and its sizes");
      std::array<float, 3> angles;
      // A sphere's angles are never read; for the other shapes they stay 0 unless all three are
      // present.
      if (word != "sphere" && ReadFloats(in, angles, 3)) s.angles = angles;
      record->shapes.push_back(s);
    } else {
      return fail("unknown command " + word);
    }
  }
  return true;
}
