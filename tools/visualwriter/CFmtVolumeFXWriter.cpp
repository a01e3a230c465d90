/*
 * Parses a text description of volume effects into a section struct and serialises such a struct
 * to bytes. Build adds templates and instances in text order, and a parameter line changes the
 * template added last. Write puts both list counts first, then the templates with their
 * parameters, then the instances. The two functions share nothing but the struct, which a caller
 * can also fill by hand; Build leaves the count overrides at -1, so its sections state their real
 * sizes.
 */
#include "tools/visualwriter/CFmtVolumeFXWriter.h"

#include <cmath>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseStream.h"
#include "tools/formats/CFmtDescriptionLines.h"

namespace CFmtVolumeFXWriter {

namespace {
// A negative override selects the real size. Zero is a real override: with three entries in the
// list, the file then says 0.
uint32_t VolumeFXCount(int64_t fake, size_t real) { return fake >= 0 ? uint32_t(fake) : uint32_t(real); }
}  // namespace

std::vector<uint8_t> Write(const CFmtVolumeFXSection& section) {
  CBaseMemoryStreamOut out;
  out << VolumeFXCount(section.templateCount, section.templates.size())
      << VolumeFXCount(section.instanceCount, section.instances.size());
  for (const CFmtVolumeFXTemplate& t : section.templates) {
    out << t.name << t.typeCode << t.kind << t.slices << t.variantMask;
    // The loops below run over the real lists, so an override changes the stated number but not
    // the data after it.
    out << VolumeFXCount(t.vectorCount, t.vectors.size()) << VolumeFXCount(t.scalarCount, t.scalars.size())
        << VolumeFXCount(t.integerCount, t.integers.size())
        << VolumeFXCount(t.textureCount, t.textures.size());
    for (const auto& v : t.vectors) out << v[0] << v[1] << v[2];
    for (float s : t.scalars) out << s;
    for (int32_t i : t.integers) out << i;
    for (const std::string& name : t.textures) out << name;
  }
  for (const CFmtVolumeFXInstance& i : section.instances) {
    out << i.templateName << i.id << i.name;
    for (float f : i.translation) out << f;
    for (float f : i.rotation) out << f;
    for (float f : i.size) out << f;
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

bool Build(const std::string& text, CFmtVolumeFXSection& out, std::string& error) {
  out = CFmtVolumeFXSection();
  CFmtDescriptionLines lines(text, error);
  std::string key;
  std::istringstream words;
  while (lines.Next(key, words)) {
    if (key == "template") {
      CFmtVolumeFXTemplate t;
      std::string kind;
      // Read as unsigned because >> into a uint8_t would take one character, turning "5" into 53.
      // The range checks come before the narrowing casts.
      unsigned cut = 0, slices = 0, mask = 0;
      if (!(words >> t.name >> kind >> cut >> slices >> mask) || cut > 255 || slices > 65535)
        return lines.Fail("template NAME fog|color|texture KIND SLICES MASK");
      if (kind == "fog")
        t.typeCode = 0x5646;
      else if (kind == "color")
        t.typeCode = 0x434D;
      else if (kind == "texture")
        t.typeCode = 0x5432;
      else
        return lines.Fail("unknown material kind " + kind);
      t.kind = uint8_t(cut);
      t.slices = uint16_t(slices);
      t.variantMask = mask;
      out.templates.push_back(t);
    } else if (key == "vector" || key == "scalar" || key == "texture") {
      if (out.templates.empty()) return lines.Fail(key + " before any template");
      CFmtVolumeFXTemplate& t = out.templates.back();
      unsigned index = 0;
      // The limit of 31 also bounds how far one line can grow a list.
      if (!(words >> index) || index > 31) return lines.Fail(key + " INDEX ...");
      if (key == "vector") {
        std::array<float, 3> v{};
        if (!(words >> v[0] >> v[1] >> v[2])) return lines.Fail("vector INDEX X Y Z");
        // Indices may come in any order: "vector 2" on an empty list makes three entries, the
        // first two zero, and a repeated index overwrites.
        if (t.vectors.size() <= index) t.vectors.resize(index + 1, {0, 0, 0});
        t.vectors[index] = v;
      } else if (key == "scalar") {
        float s = 0;
        if (!(words >> s)) return lines.Fail("scalar INDEX VALUE");
        if (t.scalars.size() <= index) t.scalars.resize(index + 1, 0.0f);
        t.scalars[index] = s;
      } else {
        std::string file;
        if (!(words >> file)) return lines.Fail("texture INDEX FILE");
        if (t.textures.size() <= index) t.textures.resize(index + 1);
        t.textures[index] = file;
      }
    } else if (key == "instance") {
      CFmtVolumeFXInstance i;
      float yaw = 0;
      if (!(words >> i.templateName >> i.id >> i.name >> i.translation[0] >> i.translation[1] >>
            i.translation[2] >> yaw >> i.size[0] >> i.size[1] >> i.size[2]))
        return lines.Fail("instance TEMPLATE ID NAME X Y Z YAW SIZE_X SIZE_Y SIZE_Z");
      // A yaw of 90 gives c = 0 and s = 1, so the rows become (0, 0, 1), (0, 1, 0) and (-1, 0, 0).
      const float a = yaw * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
      const float rotation[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
      for (int k = 0; k < 9; ++k) i.rotation[k] = rotation[k];
      out.instances.push_back(i);
    } else {
      return lines.Fail("unknown line " + key);
    }
  }
  return true;
}

}  // namespace CFmtVolumeFXWriter
