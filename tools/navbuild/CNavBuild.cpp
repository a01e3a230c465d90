/*
 * Rasterises solid boxes and an optional height field into Recast height fields, one per grid
 * tile, turns each into a polygon mesh and packs it as Detour tile data. Build drives this: Bounds
 * fixes the extent, the grid is cut into tiles, each tile runs the Recast stages in order, and a
 * temporary Detour mesh supplies the references at the end. WriteTileSet serialises the result,
 * and BuildNavigationFile joins the two steps. The scene, from ReadNavBuildScene or the setters,
 * has to be in place before Build and stays in world units until it is scaled there.
 */
#include "tools/navbuild/CNavBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "DetourAlloc.h"
#include "DetourCommon.h"
#include "DetourNavMeshBuilder.h"
#include "Recast.h"

namespace {

// World units to Detour units. Stored input is unscaled, so every length or position handed to
// Recast or Detour has to be multiplied by this once.
constexpr float kToNav = 0.1f;

// One deleter with an overload per Recast type, so the early returns in Build release whatever
// stages were already allocated.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RcPtr = std::unique_ptr<T, RecastFree>;

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

}  // namespace

// Shifts pick the bytes, so the result does not depend on the host's order: 0x11223344 gives 11 22
// 33 44 when bigEndian is set and 44 33 22 11 otherwise.
void NavBuildPutU32(std::vector<uint8_t>& out, uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// Copies the bit pattern rather than converting the value: 1.0f becomes 0x3F800000, written
// little-endian as 00 00 80 3F.
void NavBuildPutF32(std::vector<uint8_t>& out, float value, bool bigEndian) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  NavBuildPutU32(out, bits, bigEndian);
}

void CNavBuild::SetHeightField(int columns, int rows, float originX, float originZ, float spacing,
                               float baseY, std::vector<float> heights) {
  m_hfColumns = columns;
  m_hfRows = rows;
  m_hfOrigin[0] = originX;
  m_hfOrigin[1] = originZ;
  m_hfSpacing = spacing;
  m_hfBase = baseY;
  m_hfHeights = std::move(heights);
  // Bilinear sampling needs at least two samples each way and a positive spacing, and the heights
  // must fill the grid exactly. Otherwise the counts become 0, which Bounds and Build both take as
  // "no height field".
  if (static_cast<size_t>(std::max(0, columns) * std::max(0, rows)) != m_hfHeights.size() || columns < 2 ||
      rows < 2 || spacing <= 0)
    m_hfColumns = m_hfRows = 0;
}

// Grows the box point by point, in Detour units. With no boxes and no height field it returns
// false and leaves bmin and bmax unset, so callers must check the result first.
bool CNavBuild::Bounds(float* bmin, float* bmax) const {
  bool any = false;
  auto widen = [&](float x, float y, float z) {
    const float p[3] = {x * kToNav, y * kToNav, z * kToNav};
    for (int i = 0; i < 3; ++i) {
      bmin[i] = any ? std::min(bmin[i], p[i]) : p[i];
      bmax[i] = any ? std::max(bmax[i], p[i]) : p[i];
    }
    any = true;
  };
  for (const CNavBuildBox& b : m_boxes) {
    widen(b.min[0], b.min[1], b.min[2]);
    widen(b.max[0], b.max[1], b.max[2]);
  }
  if (m_hfColumns > 0) {
    // The last sample lies (count - 1) spacings from the origin: 3 columns 10 apart starting at 0
    // end at 20, not 30.
    const float x1 = m_hfOrigin[0] + (m_hfColumns - 1) * m_hfSpacing;
    const float z1 = m_hfOrigin[1] + (m_hfRows - 1) * m_hfSpacing;
    const auto [lo, hi] = std::minmax_element(m_hfHeights.begin(), m_hfHeights.end());
    // The base counts for both ends, since the ground column runs between it and the surface and
    // either may be the lower.
    widen(m_hfOrigin[0], std::min(m_hfBase, *lo), m_hfOrigin[1]);
    widen(x1, std::max(m_hfBase, *hi), z1);
  }
  if (any) bmax[1] += 1.0f;  // head room above the highest floor
  return any;
}

bool CNavBuild::Build(const CNavBuildSettings& s, dtNavMeshParams& params, std::vector<CNavBuildTile>& tiles,
                      std::string* error) const {
  tiles.clear();
  float bmin[3], bmax[3];
  if (!Bounds(bmin, bmax)) {
    SetError(error, "nothing to build");
    return false;
  }
  rcContext ctx(false);
  const float cs = s.cellSize * kToNav, ch = s.cellHeight * kToNav;
  if (!(cs > 0) || !(ch > 0)) {
    SetError(error, "cell size must be positive");
    return false;
  }
  // Recast wants the agent in whole cells. Height and radius round up and climb rounds down, so
  // rounding never lets the agent through a tighter gap or up a higher step. With cell size 1 and
  // cell height 0.5, a radius of 2.5 becomes 3 cells, a height of 18.2 becomes 37 and a climb of
  // 4.2 becomes 8.
  const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight * kToNav / ch));
  const int walkableClimb = static_cast<int>(std::floor(s.agentClimb * kToNav / ch));
  const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius * kToNav / cs));
  int gridW = 0, gridH = 0;
  rcCalcGridSize(bmin, bmax, cs, &gridW, &gridH);
  const int tileCells = s.tileCells > 0 ? s.tileCells : std::max(gridW, gridH);
  // Division rounded up: 100 cells in tiles of 32 give (100 + 31) / 32 = 4 tiles, the last with
  // 100 - 96 = 4 cells.
  const int tilesX = (gridW + tileCells - 1) / tileCells, tilesZ = (gridH + tileCells - 1) / tileCells;
  // Extra cells around each tile let erosion and region building see the neighbouring ground, so
  // that edges of adjacent tiles match. A single tile has no neighbours and needs none.
  const int border = s.tileCells > 0 ? walkableRadius + 3 : 0;
  const float tileSize = tileCells * cs;

  std::memset(&params, 0, sizeof(params));
  rcVcopy(params.orig, bmin);
  params.tileWidth = tileSize;
  params.tileHeight = tileSize;
  params.maxTiles = std::max(1, tilesX * tilesZ);
  // Provisional; replaced below once the largest tile's polygon count is known.
  params.maxPolys = 1 << 12;

  for (int tz = 0; tz < tilesZ; ++tz) {
    for (int tx = 0; tx < tilesX; ++tx) {
      // The last tile of a row or column ends with the ground, so the mesh's box is the ground's.
      const int cellsX = std::min(tileCells, gridW - tx * tileCells),
                cellsZ = std::min(tileCells, gridH - tz * tileCells);
      float tmin[3] = {bmin[0] + tx * tileSize, bmin[1], bmin[2] + tz * tileSize};
      float tmax[3] = {tmin[0] + cellsX * cs, bmax[1], tmin[2] + cellsZ * cs};
      // hmin and hmax include the border and are what gets rasterised; tmin and tmax are the tile
      // proper and decide which links belong to it.
      float hmin[3] = {tmin[0] - border * cs, tmin[1], tmin[2] - border * cs};
      float hmax[3] = {tmax[0] + border * cs, tmax[1], tmax[2] + border * cs};
      const int w = cellsX + 2 * border, h = cellsZ + 2 * border;

      RcPtr<rcHeightfield> hf(rcAllocHeightfield());
      if (!hf || !rcCreateHeightfield(&ctx, *hf, w, h, hmin, hmax, cs, ch)) {
        SetError(error, "height field");
        return false;
      }
      // Height in Detour units to the nearest span step above the field's floor, clamped to what a
      // span can hold. With a step of 0.05, 1.24 above the floor is 24.8 steps and becomes 25.
      auto toSpan = [&](float yNav) {
        const float v = std::floor((yNav - hmin[1]) / ch + 0.5f);
        return static_cast<unsigned short>(std::clamp(v, 0.0f, float(RC_SPAN_MAX_HEIGHT)));
      };
      // Solid columns straight into the height field: exact edges and no hollow insides.
      for (const CNavBuildBox& b : m_boxes) {
        // Recast area ids have six bits. A box that is not walkable still fills its columns, but
        // with the null area, so it blocks without offering ground.
        const unsigned char area = b.walkable ? static_cast<unsigned char>(b.area & 63) : RC_NULL_AREA;
        const unsigned short lo = toSpan(b.min[1] * kToNav), hi = toSpan(b.max[1] * kToNav);
        for (int z = 0; z < h; ++z) {
          const float cz = hmin[2] + (z + 0.5f) * cs;
          // A box owns a cell when the cell's centre is inside it. With cells of 0.1 starting at
          // 0, a box from 0 to 1.0 takes the ten cells centred at 0.05 to 0.95.
          if (cz < b.min[2] * kToNav || cz > b.max[2] * kToNav) continue;
          for (int x = 0; x < w; ++x) {
            const float cx = hmin[0] + (x + 0.5f) * cs;
            if (cx < b.min[0] * kToNav || cx > b.max[0] * kToNav) continue;
            // The top is at least one step above the bottom, so a flat box still yields a span.
            // Where spans overlap Recast merges them, and walkableClimb is how far apart their
            // tops may be for the areas to be combined.
            rcAddSpan(&ctx, *hf, x, z, lo, std::max<unsigned short>(hi, lo + 1), area, walkableClimb);
          }
        }
      }
      if (m_hfColumns > 0) {
        const unsigned short lo = toSpan(m_hfBase * kToNav);
        for (int z = 0; z < h; ++z) {
          // Cell centre taken back to world units and then to sample coordinates, where 0 is the
          // first row and m_hfRows - 1 the last. Cells outside that range get no ground.
          const float gz = ((hmin[2] + (z + 0.5f) * cs) / kToNav - m_hfOrigin[1]) / m_hfSpacing;
          if (gz < 0 || gz > m_hfRows - 1) continue;
          for (int x = 0; x < w; ++x) {
            const float gx = ((hmin[0] + (x + 0.5f) * cs) / kToNav - m_hfOrigin[0]) / m_hfSpacing;
            if (gx < 0 || gx > m_hfColumns - 1) continue;
            // Capped at the second to last sample so that ix + 1 stays inside the row. With 5
            // columns, gx = 4 gives ix = 3 and fx = 1, which reads sample 4 exactly.
            const int ix = std::min(static_cast<int>(gx), m_hfColumns - 2);
            const int iz = std::min(static_cast<int>(gz), m_hfRows - 2);
            const float fx = gx - ix, fz = gz - iz;
            auto at = [&](int i, int j) { return m_hfHeights[static_cast<size_t>(j) * m_hfColumns + i]; };
            const float y = (at(ix, iz) * (1 - fx) + at(ix + 1, iz) * fx) * (1 - fz) +
                            (at(ix, iz + 1) * (1 - fx) + at(ix + 1, iz + 1) * fx) * fz;
            // Height field ground has area 1, so flagsByArea[1] sets its polygon flags.
            rcAddSpan(&ctx, *hf, x, z, lo, std::max<unsigned short>(toSpan(y * kToNav), lo + 1), 1,
                      walkableClimb);
          }
        }
      }
      // This pass can make low obstacles walkable again, so the head room check has to follow it;
      // in the other order, spans with too little clearance could come back. No ledge filter runs,
      // so cells beside a drop stay walkable.
      rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *hf);
      rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *hf);

      RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
      if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf)) {
        SetError(error, "compact height field");
        return false;
      }
      if (walkableRadius > 0 && !rcErodeWalkableArea(&ctx, walkableRadius, *chf)) {
        SetError(error, "erosion");
        return false;
      }
      // Regions are grown from the distance field, so it has to be built first. Isolated regions
      // under minRegionArea cells are dropped, and those under 400 are merged into a neighbour
      // where possible.
      if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, border, s.minRegionArea, 400)) {
        SetError(error, "regions");
        return false;
      }
      RcPtr<rcContourSet> cset(rcAllocContourSet());
      if (!cset ||
          !rcBuildContours(&ctx, *chf, 1.3f, static_cast<int>(s.maxEdgeLength * kToNav / cs), *cset)) {
        SetError(error, "contours");
        return false;
      }
      RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
      // Six vertices per polygon is the most Detour accepts in tile data.
      if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, 6, *pmesh)) {
        SetError(error, "polygon mesh");
        return false;
      }
      RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
      if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cs * 6, ch, *dmesh)) {
        SetError(error, "detail mesh");
        return false;
      }
      // A tile without ground is left out rather than treated as an error, because
      // dtCreateNavMeshData fails when there are no polygons.
      if (pmesh->npolys == 0) continue;
      for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = s.flagsByArea[pmesh->areas[i] & 63];

      std::vector<float> conVerts, conRad;
      std::vector<unsigned short> conFlags;
      std::vector<unsigned char> conAreas, conDir;
      std::vector<unsigned int> conIds;
      for (const CNavBuildOffMeshLink& l : m_links) {
        const float sx = l.start[0] * kToNav, sz = l.start[2] * kToNav;
        // The tile holding the start point owns the link. The upper edges are excluded, so a start
        // on the line between two tiles is stored once, in the tile on the higher side.
        if (sx < tmin[0] || sx >= tmax[0] || sz < tmin[2] || sz >= tmax[2]) continue;
        for (int i = 0; i < 3; ++i) conVerts.push_back(l.start[i] * kToNav);
        for (int i = 0; i < 3; ++i) conVerts.push_back(l.end[i] * kToNav);
        conRad.push_back(l.radius * kToNav);
        conFlags.push_back(l.flags);
        conAreas.push_back(l.area);
        conDir.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
        conIds.push_back(l.userId);
      }

      dtNavMeshCreateParams p;
      // Fields not set below, such as the tile layer, have to be zero.
      std::memset(&p, 0, sizeof(p));
      p.verts = pmesh->verts;
      p.vertCount = pmesh->nverts;
      p.polys = pmesh->polys;
      p.polyAreas = pmesh->areas;
      p.polyFlags = pmesh->flags;
      p.polyCount = pmesh->npolys;
      p.nvp = pmesh->nvp;
      p.detailMeshes = dmesh->meshes;
      p.detailVerts = dmesh->verts;
      p.detailVertsCount = dmesh->nverts;
      p.detailTris = dmesh->tris;
      p.detailTriCount = dmesh->ntris;
      p.offMeshConVerts = conVerts.data();
      p.offMeshConRad = conRad.data();
      p.offMeshConFlags = conFlags.data();
      p.offMeshConAreas = conAreas.data();
      p.offMeshConDir = conDir.data();
      p.offMeshConUserID = conIds.data();
      p.offMeshConCount = static_cast<int>(conIds.size());
      p.tileX = tx;
      p.tileY = tz;
      // Contour building has already taken the border off these bounds, so they describe the tile
      // itself.
      rcVcopy(p.bmin, pmesh->bmin);
      rcVcopy(p.bmax, pmesh->bmax);
      // Detour takes the agent's size in its own length units here, not in the cell counts used
      // for Recast.
      p.walkableHeight = s.agentHeight * kToNav;
      p.walkableRadius = s.agentRadius * kToNav;
      p.walkableClimb = s.agentClimb * kToNav;
      p.cs = cs;
      p.ch = ch;
      p.buildBvTree = true;
      unsigned char* data = nullptr;
      int size = 0;
      if (!dtCreateNavMeshData(&p, &data, &size)) {
        SetError(error, "tile data");
        return false;
      }
      CNavBuildTile tile;
      // Detour allocated the buffer, so it is copied into the tile and released with dtFree, not
      // delete.
      tile.data.assign(data, data + size);
      dtFree(data);
      tiles.push_back(std::move(tile));
    }
  }
  if (tiles.empty()) {
    SetError(error, "nothing walkable");
    return false;
  }
  // Room for the largest tile's polygons in the references.
  int most = 1;
  for (const CNavBuildTile& t : tiles)
    most = std::max(most, reinterpret_cast<const dtMeshHeader*>(t.data.data())->polyCount);
  // Detour splits a reference into salt, tile and polygon bits, and the polygon bits follow from
  // this number: 300 polygons give 512, which is 9 bits. The count in the header includes the
  // off-mesh links.
  params.maxPolys = static_cast<int>(dtNextPow2(static_cast<unsigned int>(most)));
  // The references the tiles get in a mesh made from these parameters, in this order.
  dtNavMesh* mesh = dtAllocNavMesh();
  bool ok = mesh && dtStatusSucceed(mesh->init(&params));
  for (CNavBuildTile& t : tiles) {
    dtTileRef ref = 0;
    // Flag 0 leaves the data owned by the vector, so the mesh must be freed while tiles still
    // exists. After a first failure the remaining tiles are not added and keep reference 0.
    ok = ok && dtStatusSucceed(mesh->addTile(t.data.data(), static_cast<int>(t.data.size()), 0, 0, &ref));
    t.ref = ref;
  }
  dtFreeNavMesh(mesh);  // the tiles were added without handing over their data
  if (!ok) SetError(error, "mesh refused a tile");
  return ok;
}

// Layout without padding: a 40-byte head (tag, version, tile count, origin, tile size, limits),
// then for each tile its reference, its byte count and its data.
std::vector<uint8_t> CNavBuild::WriteTileSet(const dtNavMeshParams& params,
                                             const std::vector<CNavBuildTile>& tiles, bool bigEndian) {
  std::vector<uint8_t> out;
  NavBuildPutU32(out, 0x4D534554u, bigEndian);
  NavBuildPutU32(out, 1, bigEndian);
  NavBuildPutU32(out, static_cast<uint32_t>(tiles.size()), bigEndian);
  for (float f : params.orig) NavBuildPutF32(out, f, bigEndian);
  NavBuildPutF32(out, params.tileWidth, bigEndian);
  NavBuildPutF32(out, params.tileHeight, bigEndian);
  NavBuildPutU32(out, static_cast<uint32_t>(params.maxTiles), bigEndian);
  NavBuildPutU32(out, static_cast<uint32_t>(params.maxPolys), bigEndian);
  for (const CNavBuildTile& t : tiles) {
    NavBuildPutU32(out, t.ref, bigEndian);
    NavBuildPutU32(out, static_cast<uint32_t>(t.data.size()), bigEndian);
    // Swapping works in place, so it is done on a copy and the caller's tiles stay in native
    // order.
    std::vector<uint8_t> data = t.data;
    if (bigEndian && !data.empty()) {
      // Data first: it reads the header's counts, which must still be native.
      dtNavMeshDataSwapEndian(data.data(), static_cast<int>(data.size()));
      dtNavMeshHeaderSwapEndian(data.data(), static_cast<int>(data.size()));
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// Build's error text is not passed on; callers see failure only as an empty vector.
std::vector<uint8_t> CNavBuild::BuildNavigationFile(const CNavBuildSettings& settings, bool bigEndian) const {
  dtNavMeshParams params;
  std::vector<CNavBuildTile> tiles;
  if (!Build(settings, params, tiles)) return {};
  std::vector<uint8_t> out;
  NavBuildPutU32(out, 3, bigEndian);
  const std::vector<uint8_t> set = WriteTileSet(params, tiles, bigEndian);
  out.insert(out.end(), set.begin(), set.end());
  return out;
}

// Applies each line as it is read, so settings the scene does not mention keep the values they
// came with, and after a failure the earlier lines remain applied.
bool ReadNavBuildScene(std::istream& in, CNavBuild& build, CNavBuildSettings& settings, std::string& error) {
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    // Blank and comment-only lines are skipped but have been counted, so reported numbers match
    // the file.
    if (!(words >> word)) continue;
    bool ok = true;
    if (word == "cell") {
      ok = static_cast<bool>(words >> settings.cellSize >> settings.cellHeight);
    } else if (word == "agent") {
      ok = static_cast<bool>(words >> settings.agentHeight >> settings.agentRadius >> settings.agentClimb);
    } else if (word == "tile") {
      ok = static_cast<bool>(words >> settings.tileCells);
    } else if (word == "box") {
      CNavBuildBox box;
      ok = static_cast<bool>(words >> box.min[0] >> box.min[1] >> box.min[2] >> box.max[0] >> box.max[1] >>
                             box.max[2]);
      int area = 1;
      std::string solid;
      // The trailing words are optional and positional: "solid" is only looked for after an area
      // number. Any other word there leaves the box walkable.
      if (ok && words >> area) box.area = static_cast<uint8_t>(area & 63);
      if (ok && words >> solid) box.walkable = solid != "solid";
      build.AddBox(box);
    } else if (word == "link") {
      CNavBuildOffMeshLink link;
      ok = static_cast<bool>(words >> link.start[0] >> link.start[1] >> link.start[2] >> link.end[0] >>
                             link.end[1] >> link.end[2]);
      // Optional too: when the line ends early the defaults of the link stay, and ok is not
      // affected.
      if (ok) words >> link.radius >> link.userId;
      build.AddOffMeshLink(link);
    } else if (word == "flags") {
      int area = -1;
      long flags = -1;
      // Checked before the cast and the index, so "flags 2 70000" is refused rather than cut to 16
      // bits.
      ok = static_cast<bool>(words >> area >> flags) && area >= 0 && area < 64 && flags >= 0 &&
           flags <= 0xFFFF;
      if (ok) settings.flagsByArea[area] = static_cast<uint16_t>(flags);
    } else if (word == "heightfield") {
      int columns = 0, rows = 0;
      float ox = 0, oz = 0, spacing = 0, base = 0;
      ok = static_cast<bool>(words >> columns >> rows >> ox >> oz >> spacing >> base) && columns > 1 &&
           rows > 1 && columns <= 4096 && rows <= 4096;
      std::vector<float> heights;
      float h;
      while (ok && words >> h) heights.push_back(h);
      // Reading stops at the end of the line or at the first word that is not a number; a 3 x 2
      // field then needs exactly 6 heights.
      ok = ok && heights.size() == static_cast<size_t>(columns) * rows;
      if (ok) build.SetHeightField(columns, rows, ox, oz, spacing, base, std::move(heights));
    } else {
      ok = false;
    }
    if (!ok) {
      // The caller puts the path and a colon in front, giving for example: scene.txt:7: cannot
      // read "box".
      error = std::to_string(lineNo) + ": cannot read \"" + word + "\"";
      return false;
    }
  }
  return true;
}
