/*
 * Builds a level's visual section from a text description, as seven parts in a fixed order: height
 * field, light scene, water, ambient, terrain, volume effects and groups. BuildVisualLevel parses
 * the whole text into structs, then serialises the first three parts and hands back the groups and
 * the names of side files. BuildVisualSection calls it, reads those files from the given folder
 * and appends the other four parts. A part the text does not mention is written from a default
 * struct, so the sequence stays the same.
 */
#include "tools/visualwriter/CVisualLevelBuild.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/visual/CPgfCodec.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/formats/CFmtDescriptionLines.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/visualwriter/CFmtHeightfieldWriter.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"
#include "tools/visualwriter/CFmtWaterSectionWriter.h"
#include "tools/visualwriter/CTerrainBuild.h"

namespace {

// One "lightmaps" block with its pages. Blocks are kept apart from the scene until the text ends,
// so they may come before the variant they belong to.
struct VisualLevelLightMaps {
  uint8_t variant = 0;
  uint8_t version = 3;
  std::vector<CFmtLightMapPage> pages;
};

// The picture as 4-byte pixels in memory order blue, green, red, alpha, encoded as PGF.
bool VisualLevelEncodePage(const std::string& picture, uint32_t quality, std::vector<uint8_t>& out,
                           std::string& error) {
  ImageBuild::Image image;
  if (!ImageBuild::Parse(picture, &image, &error)) return false;
  std::vector<uint8_t> pixels(image.rgba.size());
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // Red and blue trade places: a pixel 10 20 30 255 becomes 30 20 10 255.
    pixels[i] = image.rgba[i + 2];
    pixels[i + 1] = image.rgba[i + 1];
    pixels[i + 2] = image.rgba[i];
    pixels[i + 3] = image.rgba[i + 3];
  }
  CPgfCodec codec(false);
  if (!codec.Encode(pixels.data(), uint32_t(pixels.size()), uint32_t(image.width), uint32_t(image.height), 4,
                    quality, true)) {
    error = "the page does not encode";
    return false;
  }
  out.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  return true;
}

}  // namespace

// Drops the groups and side-file names, so the caller gets the first three parts and no sign that
// the text asked for more.
bool BuildVisualLevel(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
  CVisualSectionSources sources;
  return BuildVisualLevel(text, out, sources, error);
}

// On failure out is untouched, because it is assigned after the last line has parsed; sources is
// reset at the start and may be partly filled.
bool BuildVisualLevel(const std::string& text, std::vector<uint8_t>& out, CVisualSectionSources& sources,
                      std::string& error) {
  sources = CVisualSectionSources();
  CFmtHeightfield field;
  float base = 0.0f;
  CFmtLightScene scene;
  std::vector<VisualLevelLightMaps> sets;
  CFmtWaterSection water;
  CFmtDescriptionLines lines(text, error);
  auto fail = [&](const std::string& what) { return lines.Fail(what); };
  std::string key;
  std::istringstream words;
  while (lines.Next(key, words)) {
    if (key == "heightfield") {
      if (!(words >> field.columns >> field.rows >> field.origin[0] >> field.origin[1] >> field.extent[0] >>
            field.extent[1] >> base) ||
          field.columns == 0 || field.rows == 0 || field.columns > 4096 || field.rows > 4096)
        return fail("heightfield COLUMNS ROWS ORIGIN_X ORIGIN_Z EXTENT_X EXTENT_Z BASE");
      // A further "heightfield" line starts over and discards earlier raises. Filling the list
      // here is also what lets "raise" detect that a field was declared.
      field.heights.assign(size_t(field.columns) * field.rows, base);
    } else if (key == "raise") {
      float x0, z0, x1, z1, h;
      if (!(words >> x0 >> z0 >> x1 >> z1 >> h) || field.heights.empty())
        return fail("raise X0 Z0 X1 Z1 HEIGHT");
      for (uint32_t z = 0; z < field.rows; ++z)
        for (uint32_t x = 0; x < field.columns; ++x) {
          // Samples lie at the near edge of their cell: four columns over 100 units from 0 stand
          // at 0, 25, 50 and 75. The bounds are inclusive, so a range of 25 to 50 takes two of
          // them. The height is set, not added, and a later overlapping line wins.
          const float wx = field.origin[0] + field.extent[0] * float(x) / float(field.columns);
          const float wz = field.origin[1] + field.extent[1] * float(z) / float(field.rows);
          if (wx >= x0 && wx <= x1 && wz >= z0 && wz <= z1) field.heights[x + size_t(field.columns) * z] = h;
        }
    } else if (key == "variant") {
      int index = 0;
      uint32_t flags = 0;
      std::array<float, 3> sun{};
      if (!(words >> index >> flags >> sun[0] >> sun[1] >> sun[2]) || index < 0 || index > 7)
        return fail("variant INDEX FLAGS SUN_X SUN_Y SUN_Z");
      CFmtLightSettings settings = CFmtLightSceneWriter::DefaultSettings(uint8_t(index));
      settings.flags = flags;
      // The sun shares its slot with "vector 0", so such a line after the variant replaces it.
      settings.vectors[0] = sun;
      scene.variants.push_back(settings);
    } else if (key == "color" || key == "vector") {
      int n = 0;
      std::array<float, 3> v{};
      // Applies to the variant added last, which must exist. The limit on n keeps the index inside
      // both lists, as either may be chosen below.
      if (scene.variants.empty() || !(words >> n >> v[0] >> v[1] >> v[2]) || n < 0 || n > 6)
        return fail(key + " N X Y Z after a variant");
      (key == "color" ? scene.variants.back().colors : scene.variants.back().vectors)[size_t(n)] = v;
    } else if (key == "name") {
      int n = 0;
      std::string value;
      if (scene.variants.empty() || !(words >> n >> value) || n < 0 || n > 4)
        return fail("name N TEXT after a variant");
      scene.variants.back().names[size_t(n)] = value;
    } else if (key == "lampkind") {
      CFmtLightParameter p;
      int kind = 0, spot = 0;
      if (!(words >> p.name >> kind >> spot >> p.variantMask >> p.frequency >> p.amplitude))
        return fail("lampkind NAME KIND SPOT MASK FREQUENCY AMPLITUDE ...");
      p.kind = uint8_t(kind);
      p.spot = uint8_t(spot != 0);
      // The line gives six values per group, and the seventh is set to zero here.
      for (auto& group : p.groups) {
        for (int i = 0; i < 6; ++i)
          if (!(words >> group[size_t(i)])) return fail("lampkind: 18 group values");
        group[6] = 0.0f;
      }
      scene.parameters.push_back(p);
    } else if (key == "lamp") {
      CFmtLightInstance l;
      std::string kind;
      if (!(words >> l.name >> kind >> l.tag >> l.timeOffset >> l.translation[0] >> l.translation[1] >>
            l.translation[2] >> l.range >> l.intensity))
        return fail("lamp NAME KIND_NAME TAG TIME_OFFSET X Y Z RANGE INTENSITY");
      // A lamp stores its kind as an index, so the kind must be declared on an earlier line. If
      // two kinds share a name, the first is used. Later kinds go to the end of the list and leave
      // stored indices valid.
      size_t position = 0;
      while (position < scene.parameters.size() && scene.parameters[position].name != kind) ++position;
      if (position == scene.parameters.size()) return fail("no lamp kind " + kind);
      l.parameter = uint16_t(position);
      scene.instances.push_back(l);
    } else if (key == "lightmaps") {
      int variant = 0, version = 0;
      if (!(words >> variant >> version) || variant < 0 || variant > 7 || version < 1 || version > 255)
        return fail("lightmaps VARIANT VERSION");
      sets.push_back({uint8_t(variant), uint8_t(version), {}});
    } else if (key == "page") {
      CFmtLightMapPage page;
      int flag = 0;
      uint32_t quality = 0;
      if (sets.empty() || !(words >> page.id >> page.min[0] >> page.min[1] >> page.min[2] >> page.max[0] >>
                            page.max[1] >> page.max[2] >> flag >> quality))
        return fail("page ID MIN MAX FLAG QUALITY after lightmaps");
      page.flag = uint8_t(flag);
      std::string picture, word;
      // A second stream and word serve the nested lines, while the loop draws on the same reader;
      // the outer loop therefore resumes after "endpage".
      std::istringstream rest;
      bool ended = false;
      while (lines.Next(word, rest)) {
        if (word == "endpage") {
          ended = true;
          break;
        }
        // Next has already split off the first word, so the picture's text is taken from the
        // reader's current line.
        picture += lines.Line() + "\n";
      }
      // Tells a closed block from text that ran out, which ends the inner loop too.
      if (!ended) return fail("page without endpage");
      std::string pictureError;
      if (!VisualLevelEncodePage(picture, quality, page.image, pictureError)) return fail(pictureError);
      sets.back().pages.push_back(std::move(page));
    } else if (key == "water") {
      int version = 0;
      if (!(words >> version) || version < 1 || version > 255) return fail("water VERSION");
      // There is one water section, and instances go into it with or without this line; without it
      // the struct's default version stands.
      water.version = uint8_t(version);
    } else if (key == "instance") {
      CFmtWaterInstance w;
      int columns = 0, rows = 0, kind = 0, templateId = 0;
      // Columns and rows are checked as ints, so their casts to bytes below lose nothing.
      if (!(words >> w.id >> templateId >> columns >> rows >> w.cellSize >> kind >> w.translation[0] >>
            w.translation[1] >> w.translation[2]) ||
          columns < 1 || columns > 255 || rows < 1 || rows > 255)
        return fail("instance ID TEMPLATE COLUMNS ROWS CELL KIND X Y Z");
      w.templateId = uint16_t(templateId);
      w.columns = uint8_t(columns);
      w.rows = uint8_t(rows);
      w.kind = uint8_t(kind);
      water.instances.push_back(w);
    } else if (key == "ambient" || key == "terrain" || key == "volumefx") {
      std::string name;
      if (!(words >> name)) return fail(key + " FILE");
      (key == "ambient" ? sources.ambient : key == "terrain" ? sources.terrain : sources.volumefx) = name;
    } else if (key == "groups") {
      if (!(words >> sources.groups.version) || sources.groups.version < 1) return fail("groups VERSION");
    } else if (key == "group") {
      CFmtGroup g;
      if (!(words >> g.name >> g.value)) return fail("group NAME VALUE");
      sources.groups.groups.push_back(std::move(g));
    } else if (key == "entities" || key == "patches") {
      // Ids go to the group added last, and further lines for the same group add to its lists.
      if (sources.groups.groups.empty()) return fail(key + " ID... after a group");
      std::vector<uint32_t>& ids =
          key == "entities" ? sources.groups.groups.back().entityIds : sources.groups.groups.back().patchIds;
      uint32_t id = 0;
      while (words >> id) ids.push_back(id);
      // The loop stops at the end of the line or at a word that is no number; "1 2 3" reaches eof,
      // "1 2 lamp" does not and is refused.
      if (!words.eof()) return fail(key + " ID...");
    } else {
      return fail("unknown keyword " + key);
    }
  }
  // One light-map blob per variant record, in record order.
  for (const CFmtLightSettings& s : scene.variants) {
    // A variant without a block gets an empty version 3 set. If several blocks name the same
    // variant the last one wins, and a block whose variant was not declared is left out.
    std::vector<uint8_t> blob = CFmtLightSceneWriter::WriteLightMapSet(3, {});
    for (const VisualLevelLightMaps& set : sets)
      if (set.variant == s.variant) blob = CFmtLightSceneWriter::WriteLightMapSet(set.version, set.pages);
    scene.lightMaps.push_back(std::move(blob));
  }
  // Replaces what out held before; the lights and the water are then appended to it.
  out = CFmtHeightfieldWriter::Write(field);
  const std::vector<uint8_t> lights = CFmtLightSceneWriter::WriteLightScene(scene);
  const std::vector<uint8_t> waterBytes = CFmtWaterSectionWriter::Write(water);
  out.insert(out.end(), lights.begin(), lights.end());
  out.insert(out.end(), waterBytes.begin(), waterBytes.end());
  return true;
}

namespace {

// A source named by the description, beside it.
bool ReadVisualSource(const std::string& folder, const std::string& name, std::string& text,
                      std::string& error) {
  // An empty folder must not add the slash, or the name would be looked up from the file system's
  // root.
  const std::string path = folder.empty() ? name : folder + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Once BuildVisualLevel has succeeded, a later failure leaves the first three parts in out, and
// images may hold pictures already parsed. The result is complete just when this returns true.
bool BuildVisualSection(const std::string& text, const std::string& folder, std::vector<uint8_t>& out,
                        std::vector<CTerrainBuildImage>& images, std::string& error) {
  CVisualSectionSources sources;
  if (!BuildVisualLevel(text, out, sources, error)) return false;
  std::string source;
  CFmtAmbientSection ambient;
  // The tests run from left to right: a file that was not named is skipped, and one that was is
  // parsed after it has been read. The two blocks below work the same way and reuse source, which
  // reading overwrites.
  if (!sources.ambient.empty() && (!ReadVisualSource(folder, sources.ambient, source, error) ||
                                   !CFmtAmbientSectionWriter::Parse(source, ambient, error)))
    return false;
  CFmtTerrainWorld terrain;
  if (!sources.terrain.empty() && (!ReadVisualSource(folder, sources.terrain, source, error) ||
                                   !TerrainBuild::ParseTerrain(source, terrain, images, error)))
    return false;
  CFmtVolumeFXSection volumes;
  if (!sources.volumefx.empty() && (!ReadVisualSource(folder, sources.volumefx, source, error) ||
                                    !CFmtVolumeFXWriter::Build(source, volumes, error)))
    return false;
  // The order of this list is the order of the parts in the section.
  for (const std::vector<uint8_t>& part :
       {CFmtAmbientSectionWriter::Write(ambient), CFmtTerrainWriter::WriteWorld(terrain),
        CFmtVolumeFXWriter::Write(volumes), CFmtGroupsWriter::Write(sources.groups)})
    out.insert(out.end(), part.begin(), part.end());
  return true;
}
