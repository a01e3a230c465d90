/*
 * Parses ground-material and terrain descriptions into structs, and turns the pictures they
 * describe into TGA bytes. Both parsers branch on a line's first word and append to the caller's
 * lists without clearing them. Layer masks are stored inside the terrain, while named images
 * gather in a separate list that WriteImages later puts on disk. Neighbour links and light-map
 * references are handled after the last line, because a line may depend on patches or records that
 * come later in the text.
 */
#include "tools/visualwriter/CTerrainBuild.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/formats/CFmtDescriptionLines.h"
#include "tools/imagebuild/CImageBuild.h"

namespace {

// The greatest storable height over the greatest sample value: one step is 0.025 world units, as
// 32767 x 0.025 = 819.175.
constexpr float kHeightStep = 819.175f / 32767.0f;

// "W H R G B A [X0 Y0 X1 Y1 R G B A]..." as an image description.
bool ParseImage(std::istringstream& rest, std::vector<uint8_t>& tga, std::string& error) {
  int w = 0, h = 0, r = 0, g = 0, b = 0, a = 0;
  if (!(rest >> w >> h >> r >> g >> b >> a)) {
    error = "an image needs W H R G B A";
    return false;
  }
  // The one-line form is rewritten into the image builder's several-line form, so drawing and its
  // checks stay in ImageBuild. "4 4 255 0 0 255 0 0 2 2 0 0 0 255" becomes "size 4 4", "fill 255 0
  // 0 255" and "rect 0 0 2 2 0 0 0 255".
  std::string description = "size " + std::to_string(w) + " " + std::to_string(h) + "\nfill " +
                            std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
                            std::to_string(a) + "\n";
  int v[8];
  // The first number decides whether another rectangle follows; once it is read, the other seven
  // are required.
  while (rest >> v[0]) {
    for (int i = 1; i < 8; ++i)
      if (!(rest >> v[i])) {
        error = "a rectangle needs X0 Y0 X1 Y1 R G B A";
        return false;
      }
    description += "rect";
    for (int x : v) description += " " + std::to_string(x);
    description += "\n";
  }
  ImageBuild::Image image;
  if (!ImageBuild::Parse(description, &image, &error)) return false;
  tga = ImageBuild::WriteTga(image);
  return true;
}

// Takes the name off the stream and leaves the rest to ParseImage. The image joins the list once
// it is complete, so a failure leaves the list as it was.
bool ParseNamedImage(std::istringstream& rest, std::vector<CTerrainBuildImage>& images, std::string& error) {
  CTerrainBuildImage image;
  if (!(rest >> image.name)) {
    error = "an image needs a name";
    return false;
  }
  if (!ParseImage(rest, image.tga, error)) return false;
  images.push_back(std::move(image));
  return true;
}

// "PAGE_A SU SV OU OV [PAGE_B SU SV OU OV]": a record with light maps, appended to the first set; without
// the second half image B is image A at the same place.
bool ParseLightMap(std::istringstream& rest, CFmtTerrainLightMaps& lightMaps, std::string& error) {
  CFmtTerrainLightMaps::Record r;
  // Sets this record apart from the ones a "lightmaps" line creates, which stay
  // default-constructed.
  r.present = true;
  const auto place = [&](float rect[4]) {
    for (int i = 0; i < 4; ++i)
      if (!(rest >> rect[i]) || !std::isfinite(rect[i])) return false;
    return true;
  };
  if (!(rest >> r.imageA) || r.imageA < 0 || !place(r.rectA)) {
    error = "lightmap needs PAGE SU SV OU OV: a page id of 0 or more and finite numbers";
    return false;
  }
  std::string more;
  // A failed read here means one of two things, told apart by eof: "0 1 1 0 0" has run out, so B
  // copies A, while "0 1 1 0 0 page" has text left over and is an error.
  if (rest >> r.imageB) {
    if (r.imageB < 0 || !place(r.rectB) || (rest >> more)) {
      error = "the second light map needs PAGE SU SV OU OV, nothing after it";
      return false;
    }
  } else if (!rest.eof()) {
    error = "the second light map needs PAGE SU SV OU OV, nothing after it";
    return false;
  } else {
    // Assigned explicitly because the failed read above leaves no usable page id in imageB.
    r.imageB = r.imageA;
    std::copy(r.rectA, r.rectA + 4, r.rectB);
  }
  if (lightMaps.sets.empty()) lightMaps.sets.emplace_back();
  // The same limit as COUNT has in a "lightmaps" line; records made there count towards it.
  if (lightMaps.sets[0].size() >= 65536) {
    error = "at most 65536 light-map records";
    return false;
  }
  lightMaps.sets[0].push_back(r);
  return true;
}

// Converts a world height to the nearest stored step: 10 gives 400, and 1000 would give 40000 but
// is held at 32767. Clamping comes before rounding so that the cast to 16 bits cannot overflow. A
// NaN ends up as 32767, because fmin returns its other argument.
int16_t Sample(float height) {
  return int16_t(std::lround(std::fmax(-32767.0f, std::fmin(32767.0f, height / kHeightStep))));
}

}  // namespace

namespace TerrainBuild {

bool ParseGroundMaterials(const std::string& text, std::vector<CFmtGroundMaterial>& out,
                          std::vector<CTerrainBuildImage>& images, std::string& error) {
  CFmtDescriptionLines lines(text, error);
  std::string word;
  std::istringstream rest;
  while (lines.Next(word, rest)) {
    if (word == "material") {
      CFmtGroundMaterial m;
      // Read as an int, since >> into a uint8_t would store the character code of the digit.
      int useNormal = 0;
      if (!(rest >> m.kind >> m.name >> m.colourTexture >> m.normalTexture >> m.sourceX >> m.sourceY >>
            m.sourceWidth >> m.sourceHeight >> m.width >> m.length >> useNormal))
        return lines.Fail("material needs KIND NAME COLOUR NORMAL X Y W H WIDTH LENGTH USENORMAL");
      m.useNormal = uint8_t(useNormal);
      out.push_back(m);
    } else if (word == "image") {
      // The helper's message goes into a local string and then through Fail, the same way as the
      // other errors of this loop.
      std::string e;
      if (!ParseNamedImage(rest, images, e)) return lines.Fail(e);
    } else {
      return lines.Fail("unknown word " + word);
    }
  }
  return true;
}

bool ParseTerrain(const std::string& text, CFmtTerrainWorld& out, std::vector<CTerrainBuildImage>& images,
                  std::string& error) {
  CFmtDescriptionLines lines(text, error);
  std::string word;
  std::istringstream rest;
  // These versions hold unless a "lightmaps" line picks another one for the light maps.
  out.patterns.escape = true;
  out.patterns.version = 3;
  out.lightMaps.version = 4;
  bool link = false;
  while (lines.Next(word, rest)) {
    if (word == "pattern") {
      CFmtTerrainPattern p;
      if (!(rest >> p.colour >> p.normal >> p.mask >> p.angle >> p.scaleU >> p.scaleV >> p.physicsMaterial >>
            p.offsetU >> p.offsetV))
        return lines.Fail("pattern needs COLOUR NORMAL MASK ANGLE SCALEU SCALEV MATERIAL OFFSETU OFFSETV");
      out.patterns.patterns.push_back(p);
    } else if (word == "texture") {
      std::string name;
      if (!(rest >> name)) return lines.Fail("texture needs a name or -");
      // A word read with >> cannot be empty, so "-" stands for an absent name. The entry is still
      // added, which keeps the indices of the textures after it unchanged.
      out.textures.names.push_back(name == "-" ? std::string() : name);
    } else if (word == "mask") {
      std::vector<uint8_t> tga;
      std::string e;
      if (!ParseImage(rest, tga, e)) return lines.Fail(e);
      out.masks.images.push_back(std::move(tga));
    } else if (word == "maskrecord") {
      CFmtTerrainLayerMasks::Record r;
      if (!(rest >> r.textureIndex >> r.rect[0] >> r.rect[1] >> r.rect[2] >> r.rect[3]))
        return lines.Fail("maskrecord needs TEXTURE WIDTH HEIGHT U V");
      out.masks.records.push_back(r);
    } else if (word == "lightmaps") {
      int version = 0;
      size_t count = 0;
      if (!(rest >> version >> count) || version < 1 || version > 4 || count > 65536)
        return lines.Fail("lightmaps needs VERSION (1 to 4) COUNT");
      // The line below replaces the whole first set, so records already added would be lost.
      if (!out.lightMaps.sets.empty() && !out.lightMaps.sets[0].empty())
        return lines.Fail("lightmaps comes before the records");
      out.lightMaps.version = uint8_t(version);
      // These records take indices 0 to COUNT - 1, and "lightmap" lines continue from there: after
      // "lightmaps 4 2" the first one becomes record 2.
      out.lightMaps.sets = {std::vector<CFmtTerrainLightMaps::Record>(count)};
    } else if (word == "lightmap") {
      std::string e;
      if (!ParseLightMap(rest, out.lightMaps, e)) return lines.Fail(e);
    } else if (word == "patch") {
      CFmtTerrainPatch p;
      int columns = 0, rows = 0, layer = 0;
      std::string kind;
      // Just x and z of the origin are given; the height of the ground comes from the samples
      // alone.
      if (!(rest >> p.id >> p.origin[0] >> p.origin[2] >> columns >> rows >> p.patterns[0] >> p.patterns[1] >>
            p.patterns[2] >> p.patterns[3] >> p.layerMaskIndex >> layer >> kind))
        return lines.Fail("patch needs ID X Z COLUMNS ROWS P0 P1 P2 P3 MASK LAYER HEIGHTS");
      // Checked while still ints, so the casts to bytes below keep their values. At least one row
      // and one column also keeps the border arithmetic of the links valid.
      if (columns < 1 || columns > 20 || rows < 1 || rows > 20 || layer < 0 || layer > 3)
        return lines.Fail("a patch has 1 to 20 columns and rows and a layer of 0 to 3");
      p.columns = uint8_t(columns);
      p.rows = uint8_t(rows);
      float top = 0, edge = 0, bottom = 0;
      if (kind == "flat") {
        if (!(rest >> top)) return lines.Fail("flat needs a height");
        edge = bottom = top;
      } else if (kind == "ramp") {
        if (!(rest >> top >> edge >> bottom)) return lines.Fail("ramp needs TOP EDGE BOTTOM");
      } else {
        return lines.Fail("heights are flat or ramp");
      }
      std::string light;
      if (rest >> light) {
        // Without the keyword p.lightMaps stays empty; with "lightmap -1" it holds one -1. The
        // check after the loop accepts both as no record.
        int32_t index = -1;
        if (light != "lightmap" || !(rest >> index) || index < -1)
          return lines.Fail("after the heights only lightmap INDEX (-1 for none)");
        p.lightMaps = {index};
      }
      for (int r = 0; r <= rows; ++r) {
        // Samples sit on cell corners, hence rows + 1 by columns + 1 of them, stored row by row.
        // "ramp 10 4 0" over three rows gives 10, 4, 2, 0. With a single row the division would be
        // by zero, so t is fixed at 1 and row 1 takes the bottom height.
        const float t = rows > 1 ? float(r - 1) / float(rows - 1) : 1.0f;
        const float h = r == 0 ? top : edge + (bottom - edge) * t;
        for (int c = 0; c <= columns; ++c) p.heights.push_back(Sample(h));
      }
      p.cellLayers.assign(size_t(columns) * size_t(rows), uint8_t(layer));
      // One entry per border corner, 2 x columns + 2 x rows in number; 255 marks a missing
      // neighbour until LinkNeighbours fills them.
      p.links.assign(2 * size_t(columns) + 2 * size_t(rows), {255, 0, 255, 0});
      p.FitBox();
      out.patches.push_back(p);
    } else if (word == "links") {
      // Just noted here, so the "links" line can stand before the patches it concerns.
      link = true;
    } else if (word == "decalmaterial") {
      CFmtTerrainDecals::Material m;
      if (!(rest >> m.id >> m.colour >> m.normal)) return lines.Fail("decalmaterial needs ID COLOUR NORMAL");
      out.decals.materials.push_back(m);
    } else if (word == "decaltemplate") {
      CFmtTerrainDecals::Template t;
      int kind = 0, normal = 0;
      if (!(rest >> t.id >> kind >> t.material >> t.width >> t.depth >> t.uStart >> t.vStart >> t.uEnd >>
            t.vEnd >> normal))
        return lines.Fail("decaltemplate needs ID KIND MATERIAL WIDTH DEPTH U0 V0 U1 V1 NORMALMAP");
      t.kind = kind != 0;
      t.normalMap = normal != 0;
      out.decals.templates.push_back(t);
    } else if (word == "decal") {
      CFmtTerrainDecals::Decal d;
      if (!(rest >> d.templateId >> d.variantMask >> d.x >> d.z >> d.angle >> d.scaleX >> d.scaleZ >>
            d.opacity >> d.order))
        return lines.Fail("decal needs TEMPLATE VARIANTMASK X Z ANGLE SCALEX SCALEZ OPACITY ORDER");
      // Ids follow the order of the decals, starting from 1.
      d.id = uint32_t(out.decals.decals.size() + 1);
      out.decals.decals.push_back(d);
    } else if (word == "image") {
      std::string e;
      if (!ParseNamedImage(rest, images, e)) return lines.Fail(e);
    } else {
      return lines.Fail("unknown word " + word);
    }
  }
  // Runs once the patch list is complete, since linking stores ids found by searching the whole
  // list.
  if (link) LinkNeighbours(out.patches);
  // Below version 3 a record holds no image B of its own, below version 2 no place in it either: a record
  // that needs them would lose them in the file.
  const size_t records = out.lightMaps.sets.empty() ? 0 : out.lightMaps.sets[0].size();
  for (size_t i = 0; i < records; ++i) {
    const CFmtTerrainLightMaps::Record& r = out.lightMaps.sets[0][i];
    if ((out.lightMaps.version < 3 && r.imageB != r.imageA) ||
        (out.lightMaps.version < 2 && !std::equal(r.rectA, r.rectA + 4, r.rectB))) {
      error = "light-map record " + std::to_string(i) + " needs light maps of version " +
              (r.imageB != r.imageA ? "3" : "2") + " or later";
      return false;
    }
  }
  // A patch naming a record that is not there would be drawn with whatever the renderer falls back to.
  for (const CFmtTerrainPatch& p : out.patches)
    if (!p.lightMaps.empty() && p.lightMaps[0] >= 0 && size_t(p.lightMaps[0]) >= records) {
      error = "patch " + std::to_string(p.id) + " names light-map record " + std::to_string(p.lightMaps[0]) +
              " of " + std::to_string(records);
      return false;
    }
  return true;
}

// Searches the whole list four times per patch, so the cost grows with the square of the patch
// count. Existing links and neighbours are replaced, which lets it run again after patches change.
void LinkNeighbours(std::vector<CFmtTerrainPatch>& patches, float spacing) {
  // Finds a patch of the same size at the given offset, within 0.001 because origins are floats.
  // If several lie there, the first in the list wins.
  const auto find = [&](const CFmtTerrainPatch& p, float dx, float dz) -> const CFmtTerrainPatch* {
    for (const CFmtTerrainPatch& q : patches)
      if (q.columns == p.columns && q.rows == p.rows && std::fabs(q.origin[0] - (p.origin[0] + dx)) < 1e-3f &&
          std::fabs(q.origin[2] - (p.origin[2] + dz)) < 1e-3f)
        return &q;
    return nullptr;
  };
  for (CFmtTerrainPatch& p : patches) {
    // The side lengths double as offsets to the neighbours: 20 columns at a spacing of 5 put the
    // right one at x + 100.
    const float w = float(p.columns) * spacing, d = float(p.rows) * spacing;
    // Across x: left and right; across z: row 0 lies at the patch's far z, so "above" is +z.
    const CFmtTerrainPatch* left = find(p, -w, 0);
    const CFmtTerrainPatch* right = find(p, w, 0);
    const CFmtTerrainPatch* above = find(p, 0, d);
    const CFmtTerrainPatch* below = find(p, 0, -d);
    // Has to be empty before the slots are handed out, as a slot is a position in this list.
    p.neighbours.clear();
    // Adds a neighbour that exists and returns its position. With just right and below present the
    // slots are l = 255, r = 0, a = 255, b = 1. Four entries at most keep positions clear of the
    // 255 marker.
    const auto slot = [&](const CFmtTerrainPatch* n) -> uint8_t {
      if (n == nullptr) return 255;
      p.neighbours.push_back(n->id);
      return uint8_t(p.neighbours.size() - 1);
    };
    const uint8_t l = slot(left), r = slot(right), a = slot(above), b = slot(below);
    const int C = p.columns, R = p.rows;
    // Numbers the border corners row by row: the full first row, two per inner row, then the full
    // last row. For C = 2 and R = 2 the first row gets 0 to 2, the middle one 3 and 4, the last
    // one 5 to 7.
    const auto index = [&](int c, int row) {
      if (row == 0) return c;
      if (row < R) return c == 0 ? C + 2 * row - 1 : C + 2 * row;
      return C + 2 * R - 1 + c;
    };
    p.links.assign(2 * size_t(C) + 2 * size_t(R), {255, 0, 255, 0});
    for (int row = 0; row <= R; ++row) {
      for (int c = 0; c <= C; ++c) {
        // Inner corners have no entry, and index() would give them the number of a border corner.
        if (row != 0 && row != R && c != 0 && c != C) continue;
        std::array<uint8_t, 4>& link = p.links[size_t(index(c, row))];
        // The first pair holds the neighbour across x and the row, the second the neighbour across
        // z and the column. A corner of the patch fills both: column 2, row 0 of a 2 by 2 patch
        // gets {r, 0, a, 2}.
        if (c == 0) link[0] = l, link[1] = uint8_t(row);
        if (c == C) link[0] = r, link[1] = uint8_t(row);
        if (row == 0) link[2] = a, link[3] = uint8_t(c);
        if (row == R) link[2] = b, link[3] = uint8_t(c);
      }
    }
  }
}

bool WriteImages(const std::vector<CTerrainBuildImage>& images, const std::string& folder,
                 std::string& error) {
  // The result is not examined here: if the folder could not be made, opening the first file fails
  // and is reported below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const CTerrainBuildImage& image : images) {
    std::ofstream out(std::filesystem::path(folder) / (image.name + ".tga"),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.tga.data()), std::streamsize(image.tga.size()));
    // A file that did not open leaves the stream failed, so this test catches that as well. Files
    // written before the failure stay on disk.
    if (!out) {
      error = "cannot write " + image.name + ".tga";
      return false;
    }
  }
  return true;
}

}  // namespace TerrainBuild
