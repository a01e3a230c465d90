/*
 * Loads Detour tile sets and answers path, nearest-point, ray, reach and footprint queries on
 * them. Most queries snap a world position to a polygon, scale it with ToNav, run m_query and
 * scale the answer back to world units. Load reads a set through ReadTileSet, which checks each
 * tile before Detour gets it, and then binds the mesh to the query. After Unload or a failed Load
 * m_mesh is null, and the snapping step or a check of its own stops a query before m_query is
 * touched. Flag changes go into the loaded tiles, where later queries see them.
 */
#include "engine/physics/navigation/CNavMeshRECAST.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DetourAlloc.h"
#include "DetourCommon.h"
#include "DetourDebugDraw.h"
#include "DetourNavMeshBuilder.h"
#include "engine/physics/navigation/CNavMeshRecastDebugDraw.h"
#include "engine/physics/navigation/CNavMoveEntitiesOstra.h"
#include "engine/physics/navigation/NavDetourUnits.h"
#include "platform/win32/WinCrt.h"

namespace Navigation {

namespace {

constexpr uint32_t kTileSetMagic = 0x4D534554u;  // 'MSET'
constexpr int kQueryNodes = 32786;
// Bounds on what a tile set may ask of Detour before anything is allocated.
constexpr int kMaxTiles = 1 << 16;
// Searches visit every tile cell their box covers: a tile grid finer than this would make them crawl.
constexpr float kMinTileSize = 0.1f;              // Detour units
constexpr float kMaxCoordinate = 1.0e6f;          // Detour units
// Each edge takes two bits of the flag byte, so 0x15 picks bits 0, 2 and 4.
constexpr unsigned char kAnyBoundaryEdge = 0x15;  // the boundary bit of each of a detail triangle's edges

// One opener serves all meshes. It is empty until SetFileOpener is called, and Load then fails for
// levels whose tile set lies in a separate file.
CNavFileOpener& FileOpener() {
  static CNavFileOpener opener;
  return opener;
}

struct FilterTable {
  dtQueryFilter filters[kNavFilterClassCount];
  FilterTable() {
    for (int i = 0; i < kNavFilterClassCount; ++i) {
      CNavQueryFilterSettings s;
      FillQueryFilterSettings(s, i);
      MakeDetourFilter(s, filters[i]);
    }
  }
};

template <typename T>
bool ReadValue(CBaseStreamIn& in, T& value) {
  in >> value;
  // Checked after the read, so a stream that ends inside the value gives false and the value must
  // not be used.
  return !in.HasFailed();
}

// Rounds up to a multiple of four: 13 becomes 16 and 12 stays 12. The argument is 64 bits wide so
// that a large count times an element size does not wrap before it is compared.
size_t Align4(uint64_t n) { return static_cast<size_t>((n + 3) & ~uint64_t(3)); }

// Detour trusts its tile data: indices in polygons, detail meshes, the bounding-volume tree and the
// off-mesh connections are used unchecked. A tile is only handed over when all of them fit.
bool IsHeaderSane(const dtMeshHeader& h, size_t size, int maxPolys) {
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  // Has to come before the size sum: a negative count converted to 64 bits unsigned would wrap and
  // could make the sum look small.
  for (int c : counts)
    if (c < 0) return false;
  if (h.polyCount > maxPolys || h.offMeshBase < 0 || h.offMeshBase > h.polyCount) return false;
  // Adds up the sections in the order they lie in a tile. The header only promises these counts,
  // so the block must be at least this long before anything steps through it.
  const uint64_t need =
      Align4(sizeof(dtMeshHeader)) + Align4(uint64_t(12) * h.vertCount) +
      Align4(uint64_t(sizeof(dtPoly)) * h.polyCount) + Align4(uint64_t(sizeof(dtLink)) * h.maxLinkCount) +
      Align4(uint64_t(sizeof(dtPolyDetail)) * h.detailMeshCount) + Align4(uint64_t(12) * h.detailVertCount) +
      Align4(uint64_t(4) * h.detailTriCount) + Align4(uint64_t(sizeof(dtBVNode)) * h.bvNodeCount) +
      Align4(uint64_t(sizeof(dtOffMeshConnection)) * h.offMeshConCount);
  return need <= size;
}

// Twice the signed area of the triangle a, b, c in x and z. For a (0,0), b (0,1), c (1,1) it is
// -1, which is the inner side for the winding accepted below; a positive value puts c outside the
// edge.
float NavCross2D(const float* a, const float* b, const float* c) {
  return (b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0]);
}

// Detour's ray walk steps from polygon to polygon with no bound of its own; it ends because the ray's
// parameter never falls from one polygon to the next. That holds only for convex ground polygons wound
// alike, with no zero-length edge, lying in their own tile's cell, whose inner edges are shared edge
// for edge with the neighbour across, and whose border edges lie on the border of the tile they name.
bool IsGroundGeometrySane(const dtMeshHeader& h, const float* verts, const dtPoly* polys,
                          const dtNavMeshParams& params) {
  // Scales with the tile: a thousandth of its longer side, so 0.048 for a tile 48 units wide.
  const float tolerance = 1.0e-3f * std::max(params.tileWidth, params.tileHeight);
  // The header's x and y are grid coordinates, and its y counts along the world's z axis.
  const float cellMin[2] = {params.orig[0] + h.x * params.tileWidth,
                            params.orig[2] + h.y * params.tileHeight};
  const float cellMax[2] = {cellMin[0] + params.tileWidth, cellMin[1] + params.tileHeight};
  auto inCell = [&](float x, float z) {
    return x >= cellMin[0] - tolerance && x <= cellMax[0] + tolerance && z >= cellMin[1] - tolerance &&
           z <= cellMax[1] + tolerance;
  };
  // A tile at the end of a row may stop short of its cell; its box is where its border edges lie.
  if (!inCell(h.bmin[0], h.bmin[2]) || !inCell(h.bmax[0], h.bmax[2])) return false;
  auto near = [tolerance](float a, float b) { return std::fabs(a - b) <= tolerance; };
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    const int n = poly.vertCount;
    // The index wraps, so corner n is corner 0 again and the last edge closes the polygon.
    auto vert = [&](const dtPoly& p, int j) { return &verts[p.verts[j % p.vertCount] * 3]; };
    float area = 0;
    for (int j = 0; j < n; ++j) {
      const float* a = vert(poly, j);
      const float* b = vert(poly, j + 1);
      if (!inCell(a[0], a[2])) return false;
      if (a[0] == b[0] && a[2] == b[2]) return false;  // a zero-length edge
      area += a[0] * b[2] - b[0] * a[2];
      // Every vertex on the inner side of every edge (Detour winds its polygons clockwise seen from above);
      // vertices along one straight border may stray from it by rounding.
      for (int k = 0; k < n; ++k) {
        const float* v = vert(poly, k);
        // The squared lengths make the allowance grow with the polygon. For an edge 10 long and a
        // vertex 10 away from its start, spread is 200 and the cross product may reach 0.0002.
        const float spread = (b[0] - a[0]) * (b[0] - a[0]) + (b[2] - a[2]) * (b[2] - a[2]) +
                             (v[0] - a[0]) * (v[0] - a[0]) + (v[2] - a[2]) * (v[2] - a[2]);
        if (NavCross2D(a, b, v) > 1.0e-6f * spread) return false;
      }
      const unsigned short nei = poly.neis[j];
      if (nei & DT_EXT_LINK) {
        // The low bits hold the side: 0 and 4 are the borders at greatest and least x, 2 and 6
        // those at greatest and least z. Any other side matches none of the cases and rejects the
        // tile.
        const unsigned short side = nei & 0x7fff;
        const bool onBorder = (side == 0 && near(a[0], h.bmax[0]) && near(b[0], h.bmax[0])) ||
                              (side == 4 && near(a[0], h.bmin[0]) && near(b[0], h.bmin[0])) ||
                              (side == 2 && near(a[2], h.bmax[2]) && near(b[2], h.bmax[2])) ||
                              (side == 6 && near(a[2], h.bmin[2]) && near(b[2], h.bmin[2]));
        if (!onBorder) return false;
      } else if (nei != 0) {
        // neis counts polygons from 1 because 0 means no neighbour. IsContentSane has already
        // checked that the number is in range.
        const dtPoly& other = polys[nei - 1];
        if (other.getType() != DT_POLYTYPE_GROUND) return false;
        bool shared = false;
        // Two polygons wound alike run along their common edge in opposite directions, so the
        // neighbour must hold b first and then a. Twelve bytes are compared, so the heights have
        // to match as well, and the neighbour's own entry must point back to polygon i.
        for (int m = 0; m < other.vertCount && !shared; ++m)
          shared = other.neis[m] == i + 1 && std::memcmp(vert(other, m), b, 12) == 0 &&
                   std::memcmp(vert(other, m + 1), a, 12) == 0;
        if (!shared) return false;
      }
    }
    // For the square (0,0), (0,1), (1,1), (1,0) the sum is -2: twice the area, negative for the
    // expected winding. Written as a negated test so that NaN fails too.
    if (!(area < 0)) return false;  // no area, or wound the other way
  }
  return true;
}

// Needs a tile that IsHeaderSane accepted: the section pointers are stepped forward by the
// header's counts without another look at the size. The steps must keep the same order and
// rounding as the sum there, or the pointers land in the wrong section.
bool IsContentSane(const unsigned char* data, const dtNavMeshParams& params) {
  const dtMeshHeader& h = *reinterpret_cast<const dtMeshHeader*>(data);
  const unsigned char* p = data + Align4(sizeof(dtMeshHeader));
  p += Align4(uint64_t(12) * h.vertCount);
  const dtPoly* polys = reinterpret_cast<const dtPoly*>(p);
  p += Align4(uint64_t(sizeof(dtPoly)) * h.polyCount);
  p += Align4(uint64_t(sizeof(dtLink)) * h.maxLinkCount);
  const dtPolyDetail* details = reinterpret_cast<const dtPolyDetail*>(p);
  p += Align4(uint64_t(sizeof(dtPolyDetail)) * h.detailMeshCount);
  p += Align4(uint64_t(12) * h.detailVertCount);
  const unsigned char* tris = p;
  p += Align4(uint64_t(4) * h.detailTriCount);
  const dtBVNode* nodes = reinterpret_cast<const dtBVNode*>(p);
  p += Align4(uint64_t(sizeof(dtBVNode)) * h.bvNodeCount);
  const dtOffMeshConnection* cons = reinterpret_cast<const dtOffMeshConnection*>(p);

  // Far-out or non-finite coordinates make Detour's nearest-edge searches find no edge at all.
  auto saneCoords = [](const float* v, int count) {
    for (int i = 0; i < count * 3; ++i)
      if (!(std::fabs(v[i]) <= kMaxCoordinate)) return false;
    return true;
  };
  const float* verts = reinterpret_cast<const float*>(data + Align4(sizeof(dtMeshHeader)));
  // p has already moved past the detail vertices, so their start is found by stepping back from
  // the triangles that follow them.
  const float* detailVerts = reinterpret_cast<const float*>(tris - Align4(uint64_t(12) * h.detailVertCount));
  if (!saneCoords(verts, h.vertCount) || !saneCoords(detailVerts, h.detailVertCount) ||
      !saneCoords(h.bmin, 1) || !saneCoords(h.bmax, 1))
    return false;
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.vertCount > DT_VERTS_PER_POLYGON) return false;
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return false;
      const unsigned short nei = poly.neis[j];
      if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount) return false;
    }
    if (poly.getType() > DT_POLYTYPE_OFFMESH_CONNECTION) return false;
    if (poly.getType() == DT_POLYTYPE_GROUND) {
      // Ground polygon i uses detail mesh i, so each ground polygon needs an entry of its own in
      // that table.
      if (poly.vertCount < 3 || i >= h.detailMeshCount) return false;
      const dtPolyDetail& d = details[i];
      // Summed in 64 bits, because a base close to the 32-bit limit plus a small count would wrap
      // round and pass.
      if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
          uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
        return false;
      // Detour's closest-point search walks the detail triangles' outer edges and needs one.
      bool boundary = false;
      for (int t = 0; t < d.triCount; ++t) {
        const unsigned char* tri = &tris[(d.triBase + t) * 4];
        // Indices below the polygon's vertex count name its own corners and the rest name detail
        // vertices. With 4 corners and 2 detail vertices, 0 to 5 are allowed.
        for (int k = 0; k < 3; ++k)
          if (tri[k] >= poly.vertCount + d.vertCount) return false;
        boundary = boundary || (tri[3] & kAnyBoundaryEdge) != 0;
      }
      if (!boundary) return false;
    } else if (poly.vertCount < 2) {
      return false;
    }
  }
  // Leaves name a polygon; escape nodes jump forward, never past the end of the tree.
  if (!(h.bvQuantFactor >= 0 && h.bvQuantFactor <= 65535.0f)) return false;
  for (int i = 0; i < h.bvNodeCount; ++i) {
    if (nodes[i].i >= h.polyCount) return false;
    // With 5 nodes, node 2 may hold -3, which lands exactly on the end of the tree and finishes
    // the walk, but not -4. The 64-bit type keeps the negation of the smallest int from
    // overflowing.
    if (nodes[i].i < 0 && -int64_t(nodes[i].i) > int64_t(h.bvNodeCount) - i) return false;
  }
  // pos holds both end points one after the other, hence the count of 2 for the coordinate check.
  for (int i = 0; i < h.offMeshConCount; ++i)
    if (cons[i].poly >= h.polyCount || !saneCoords(cons[i].pos, 2) ||
        !(cons[i].rad >= 0 && cons[i].rad <= kMaxCoordinate))
      return false;
  // Comes last because it follows vertex indices and neighbour numbers without checking them; the
  // loops above have to pass first.
  return IsGroundGeometrySane(h, verts, polys, params);
}

// Middle of the portal through which the search entered `from` from its parent `to`.
bool EdgeMidPoint(const dtNavMesh* mesh, dtPolyRef from, dtPolyRef to, float* mid) {
  const dtMeshTile *fromTile = nullptr, *toTile = nullptr;
  const dtPoly *fromPoly = nullptr, *toPoly = nullptr;
  if (!dtStatusSucceed(mesh->getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
      !dtStatusSucceed(mesh->getTileAndPolyByRef(to, &toTile, &toPoly)))
    return false;
  // The links of a polygon form a list chained by index through the tile's link array, ended by
  // DT_NULL_LINK.
  auto findLink = [](const dtMeshTile* tile, const dtPoly* poly, dtPolyRef target) -> const dtLink* {
    for (unsigned int i = poly->firstLink; i != DT_NULL_LINK; i = tile->links[i].next)
      if (tile->links[i].ref == target) return &tile->links[i];
    return nullptr;
  };
  const dtLink* link = findLink(fromTile, fromPoly, to);
  // The ground where a one-way off-mesh connection lands has no link back to it. QueryPolygons
  // then uses the snapped centre as the entry point.
  if (!link) return false;
  // An off-mesh connection meets the ground at one of its end points.
  if (fromPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
    dtVcopy(mid, &fromTile->verts[fromPoly->verts[link->edge] * 3]);
    return true;
  }
  if (toPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
    // The ground polygon's link does not say which end of the connection it touches, but the
    // connection's link back does, through its edge number.
    const dtLink* back = findLink(toTile, toPoly, from);
    if (!back) return false;
    dtVcopy(mid, &toTile->verts[toPoly->verts[back->edge] * 3]);
    return true;
  }
  const float* v0 = &fromTile->verts[fromPoly->verts[link->edge] * 3];
  const float* v1 = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
  float left[3], right[3];
  dtVcopy(left, v0);
  dtVcopy(right, v1);
  // bmin and bmax are fractions of the edge in 255ths. With 51 and 153 the opening runs from 0.2
  // to 0.6 of the edge, and the middle lies at 0.4.
  if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255)) {
    // A tile border link covers only part of the edge.
    dtVlerp(left, v0, v1, link->bmin / 255.0f);
    dtVlerp(right, v0, v1, link->bmax / 255.0f);
  }
  dtVlerp(mid, left, right, 0.5f);
  return true;
}

}  // namespace

void MakeDetourFilter(const CNavQueryFilterSettings& settings, dtQueryFilter& filter) {
  // Starts from a fresh filter, so areas 7 and up keep Detour's default cost of 1.0 whatever the
  // filter held before.
  filter = dtQueryFilter();
  for (int a = 0; a < 7; ++a) filter.setAreaCost(a, settings.costs[a]);
  filter.setIncludeFlags(settings.include);
  filter.setExcludeFlags(settings.exclude);
}

// The table is built on the first call and lives as long as the program, so the pointers can be
// kept. Null means an unknown class. FindNearestPoint refuses that, so queries that snap first
// with the same class may pass the result on without a check.
const dtQueryFilter* GetDetourFilter(int filterClass) {
  static const FilterTable table;
  if (filterClass < 0 || filterClass >= kNavFilterClassCount) return nullptr;
  return &table.filters[filterClass];
}

void CNavMeshRECAST::SetFileOpener(CNavFileOpener opener) { FileOpener() = std::move(opener); }

CNavMeshRECAST::CNavMeshRECAST(const std::string& name) : m_name(name) {
  m_query = dtAllocNavMeshQuery();
  m_mesh = dtAllocNavMesh();
  // An empty mesh the query can stand on, so that queries find nothing instead of reading nothing.
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  params.tileWidth = params.tileHeight = 1.0f;
  params.maxTiles = 1;
  params.maxPolys = 1;
  // If either object cannot be set up, m_mesh ends up null and the queries fail. m_query may be
  // null too, which is why Load tests it before anything else.
  if (!m_mesh || !dtStatusSucceed(m_mesh->init(&params)) || !m_query ||
      m_query->init(m_mesh, kQueryNodes) != DT_SUCCESS) {
    dtFreeNavMesh(m_mesh);
    m_mesh = nullptr;
  }
}

CNavMeshRECAST::~CNavMeshRECAST() {
  dtFreeNavMesh(m_mesh);
  dtFreeNavMeshQuery(m_query);
}

void CNavMeshRECAST::Unload() {
  // m_query still points at the freed mesh until its next init, so no query may run while m_mesh
  // is null. New methods have to check m_mesh or snap through FindNearestPoint first.
  dtFreeNavMesh(m_mesh);
  m_mesh = nullptr;
}

int CNavMeshRECAST::GetTileCount() const {
  if (!m_mesh) return 0;
  int count = 0;
  // Detour's non-const getTile is private, so tiles are read through a pointer to const. A slot
  // without a header holds no tile.
  const dtNavMesh* mesh = m_mesh;
  for (int i = 0; i < mesh->getMaxTiles(); ++i)
    if (mesh->getTile(i)->header) ++count;
  return count;
}

bool CNavMeshRECAST::Load(CBaseStreamIn& stream, const std::string& levelPath, int passThrough) {
  if (!m_query) return false;
  // The old mesh goes before the first read, so a Load that fails at any later point leaves no
  // mesh, not the previous one.
  Unload();
  uint32_t version = 0;
  if (!ReadValue(stream, version)) return false;
  if (version >= 3) {
    dtNavMesh* mesh = ReadTileSet(stream);
    if (!mesh) return false;
    // The mesh becomes m_mesh only once the query accepts it; until then it is owned here and must
    // be freed on failure.
    if (m_query->init(mesh, kQueryNodes) != DT_SUCCESS) {
      dtFreeNavMesh(mesh);
      return false;
    }
    m_mesh = mesh;
    return true;
  }
  // Old levels keep the tile set in a file of their own next to the level file.
  if (levelPath.size() < 3) return false;
  // Old blocks begin with their length. The bytes are read and thrown away so that the stream
  // stands just behind the block: a length of 10000 goes in pieces of 4096, 4096 and 1808.
  uint32_t skip = 0;
  if (!ReadValue(stream, skip) || skip > stream.Remaining()) return false;
  char scratch[4096];
  while (skip > 0) {
    const uint32_t n = std::min<uint32_t>(skip, sizeof(scratch));
    if (!stream.Read(scratch, n)) return false;
    skip -= n;
  }
  // Replaces the last three characters, so "a/b.lvl" becomes "a/b.nav". The size check above keeps
  // the subtraction from wrapping.
  const std::string navPath = levelPath.substr(0, levelPath.size() - 3) + "nav";
  std::unique_ptr<CBaseStreamIn> file = FileOpener() ? FileOpener()(navPath) : nullptr;
  if (!file) return false;
  // The empty path stops the recursion after one step: a separate file that is itself of an old
  // version fails at the path length check.
  return Load(*file, std::string(), passThrough);
}

dtNavMesh* CNavMeshRECAST::ReadTileSet(CBaseStreamIn& stream) {
  uint32_t magic = 0, setVersion = 0;
  int32_t tileCount = 0;
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  // The order of these reads is the file format. Once one fails, ok stays false and the rest are
  // skipped.
  bool ok = ReadValue(stream, magic) && ReadValue(stream, setVersion) && ReadValue(stream, tileCount);
  for (float& f : params.orig) ok = ok && ReadValue(stream, f);
  ok = ok && ReadValue(stream, params.tileWidth) && ReadValue(stream, params.tileHeight) &&
       ReadValue(stream, params.maxTiles) && ReadValue(stream, params.maxPolys);
  if (!ok || magic != kTileSetMagic || setVersion != 1) return nullptr;
  const auto inRange = [](float v) { return std::fabs(v) <= kMaxCoordinate; };  // false for NaN too
  // Tested before init, because maxTiles decides how much Detour allocates. The negated
  // comparisons on the tile sizes turn NaN away as well.
  if (!inRange(params.orig[0]) || !inRange(params.orig[1]) || !inRange(params.orig[2]) ||
      !(params.tileWidth >= kMinTileSize) || !(params.tileHeight >= kMinTileSize) ||
      !inRange(params.tileWidth) || !inRange(params.tileHeight) || params.maxTiles < 1 ||
      params.maxTiles > kMaxTiles || params.maxPolys < 1)
    return nullptr;

  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh) return nullptr;
  if (!dtStatusSucceed(mesh->init(&params))) {
    dtFreeNavMesh(mesh);
    return nullptr;
  }
  // A count of zero or less gives an empty mesh, which still counts as loaded.
  for (int32_t i = 0; i < tileCount; ++i) {
    uint32_t ref = 0, size = 0;
    if (!ReadValue(stream, ref) || !ReadValue(stream, size)) {
      dtFreeNavMesh(mesh);  // a record cut short: the data is damaged
      return nullptr;
    }
    // A zero reference or size ends the set early and keeps the tiles read so far, whereas a
    // damaged record throws the whole mesh away.
    if (ref == 0 || size == 0) break;
    // The size must cover a header before any header field is read, and is held to what the stream
    // still has so that a false size cannot cause a huge allocation. Detour takes the size as an
    // int, hence the last limit.
    if (size < sizeof(dtMeshHeader) || size > stream.Remaining() || size > uint32_t(INT32_MAX)) {
      dtFreeNavMesh(mesh);
      return nullptr;
    }
    unsigned char* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data) break;
    std::memset(data, 0, size);
    bool good = stream.Read(data, size);
    // The header is swapped and checked first because dtNavMeshDataSwapEndian steps through the
    // sections by the header's counts.
    if (good && stream.GetSwap()) {
      dtNavMeshHeaderSwapEndian(data, static_cast<int>(size));
      good = IsHeaderSane(*reinterpret_cast<dtMeshHeader*>(data), size, params.maxPolys) &&
             dtNavMeshDataSwapEndian(data, static_cast<int>(size));
    }
    good = good && IsHeaderSane(*reinterpret_cast<dtMeshHeader*>(data), size, params.maxPolys) &&
           IsContentSane(data, params);
    // With DT_TILE_FREE_DATA the mesh frees the block once addTile has succeeded; on failure it
    // still belongs to this function. Passing ref puts the tile back in its stored slot, so that
    // polygon references keep their values.
    if (!good ||
        !dtStatusSucceed(mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, ref, nullptr))) {
      dtFree(data);
      dtFreeNavMesh(mesh);
      return nullptr;
    }
  }
  return mesh;
}

CNavMoveEntities* CNavMeshRECAST::CreateMoveEntities() { return new CNavMoveEntitiesOstra(*this); }

void CNavMeshRECAST::VisitPolygons(CNavMeshVisitor& visitor) {
  if (!m_mesh) return;
  const dtNavMesh* mesh = m_mesh;
  std::vector<CMatVector3> outline;
  for (int t = 0; t < mesh->getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh->getTile(t);
    if (!tile->header) continue;
    const dtPolyRef base = mesh->getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      outline.clear();
      float cx = 0, cy = 0, cz = 0;
      for (int j = 0; j < poly.vertCount; ++j) {
        const CMatVector3 v = FromNav(&tile->verts[poly.verts[j] * 3]);
        outline.push_back(v);
        cx += v.x, cy += v.y, cz += v.z;
      }
      // The centre is the average of the corners, not the centre of area; the fallback of 1 avoids
      // a division by zero.
      const float n = poly.vertCount > 0 ? float(poly.vertCount) : 1.0f;
      const CMatVector3 centre(cx / n, cy / n, cz / n);
      // The base leaves the polygon bits at zero, so the index can simply be or-ed in.
      const uint32_t ref = base | static_cast<dtPolyRef>(i);
      const uint8_t area = poly.getArea(), type = poly.getType();
      const uint16_t flags = poly.flags;
      visitor.VisitPolygon(ref, centre, outline, area, type, flags);
    }
  }
}

void CNavMeshRECAST::WidenBounds(float* bmin, float* bmax) const {
  if (!m_mesh) return;
  const dtNavMesh* mesh = m_mesh;
  for (int t = 0; t < mesh->getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh->getTile(t);
    if (!tile->header) continue;
    for (int k = 0; k < 3; ++k) {
      bmin[k] = std::min(bmin[k], tile->header->bmin[k]);
      bmax[k] = std::max(bmax[k], tile->header->bmax[k]);
    }
  }
}

void CNavMeshRECAST::GetBounds(CMatVector3& min, CMatVector3& max) {
  // The incoming values count as Detour units, as the tile boxes do, and are scaled with them. A
  // maximum of 10 that no tile exceeds comes back as 100, so a result must not be passed in again.
  float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  WidenBounds(lo, hi);
  min = FromNav(lo);
  max = FromNav(hi);
}

CMatVector2 CNavMeshRECAST::GetMinXZ() {
  // Starting at the origin means the origin is part of the box: tiles from x 50 to 80 give a
  // minimum of 0, not 50.
  CMatVector3 lo(0, 0, 0), hi(0, 0, 0);
  GetBounds(lo, hi);
  return CMatVector2(lo.x, lo.z);
}

CMatVector2 CNavMeshRECAST::GetMaxXZ() {
  CMatVector3 lo(0, 0, 0), hi(0, 0, 0);
  GetBounds(lo, hi);
  return CMatVector2(hi.x, hi.z);
}

std::vector<uint32_t> CNavMeshRECAST::PolygonsUnderFootprint(const CNavFootprintObject& object,
                                                             int maxPolygons, bool sameArea) {
  std::vector<uint32_t> result;
  // Only boxes have a footprint here; other shapes give an empty list, so the three callers find
  // or change nothing.
  if (object.shape != 0 || maxPolygons <= 0 || !m_mesh) return result;
  const float c = std::cos(object.yaw), s = std::sin(object.yaw);
  // Turns an offset along the object's own axes by its yaw and adds the position. The position is
  // a corner and size is half the extent, so the far side lies at twice the size: with size.x 3
  // and no yaw the box runs from x to x + 6.
  auto corner = [&](float lx, float lz) {
    return CMatVector3(object.position.x + lx * c - lz * s, object.position.y,
                       object.position.z + lx * s + lz * c);
  };
  const CMatVector3 corners[4] = {corner(0, 0), corner(0, 2 * object.size.z),
                                  corner(2 * object.size.x, 2 * object.size.z), corner(2 * object.size.x, 0)};
  CMatVector3 centre((corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25f, object.position.y,
                     (corners[0].z + corners[1].z + corners[2].z + corners[3].z) * 0.25f);
  uint32_t start = 0;
  // The search starts at the polygon nearest the middle of the box. It must pass filter class 0
  // and lie within extents row 3, otherwise the footprint is empty even if an edge of the box
  // touches the mesh.
  if (!FindNearestWithExtents(centre, start, 0, 3)) return result;
  float verts[12];
  for (int i = 0; i < 4; ++i) ToNav(corners[i], &verts[i * 3]);
  // Detour wants at least one included bit, so a polygon whose flags are all zero is still left
  // out. Clearing the last bit of a polygon therefore hides it from later footprint calls.
  dtQueryFilter acceptAll;
  acceptAll.setIncludeFlags(0xFFFF);
  acceptAll.setExcludeFlags(0);
  std::vector<dtPolyRef> refs(maxPolygons), parents(maxPolygons);
  int count = 0;
  // Compared with DT_SUCCESS exactly, not through dtStatusSucceed: Detour adds a detail bit when
  // the buffer is too small, so a footprint over more than maxPolygons polygons gives nothing, not
  // a cut list.
  if (m_query->findPolysAroundShape(start, verts, 4, &acceptAll, refs.data(), parents.data(), nullptr, &count,
                                    maxPolygons) != DT_SUCCESS)
    return result;
  if (!sameArea) return std::vector<uint32_t>(refs.begin(), refs.begin() + count);
  unsigned char area = 0;
  if (!dtStatusSucceed(m_mesh->getPolyArea(start, &area))) return result;
  // The first entry is the start polygon and has no parent to compare. The others need the start's
  // area themselves and in the polygon they were reached from; only that direct parent is looked
  // at.
  for (int i = 0; i < count; ++i) {
    unsigned char own = 0, parent = 0;
    if (i == 0 || (dtStatusSucceed(m_mesh->getPolyArea(refs[i], &own)) && own == area &&
                   dtStatusSucceed(m_mesh->getPolyArea(parents[i], &parent)) && parent == area))
      result.push_back(refs[i]);
  }
  return result;
}

bool CNavMeshRECAST::IsPolygonUnderFootprint(uint32_t ref, const CNavFootprintObject& object, int maxPolygons,
                                             bool sameArea) {
  const std::vector<uint32_t> polys = PolygonsUnderFootprint(object, maxPolygons, sameArea);
  return std::find(polys.begin(), polys.end(), ref) != polys.end();
}

void CNavMeshRECAST::ToggleFlagsUnderFootprint(const CNavFootprintObject& object, uint16_t flags,
                                               int maxPolygons, bool sameArea) {
  for (uint32_t ref : PolygonsUnderFootprint(object, maxPolygons, sameArea)) ToggleFlags(ref, flags);
}

void CNavMeshRECAST::ChangeFlagsUnderFootprint(const CNavFootprintObject& object, uint16_t flags,
                                               uint8_t mode, int maxPolygons, bool sameArea) {
  if (mode != 0 && mode != 1) return;
  // The list is complete before the first flag changes, so the changes cannot steer the search
  // that found the polygons.
  for (uint32_t ref : PolygonsUnderFootprint(object, maxPolygons, sameArea)) {
    unsigned short f = 0;
    if (!dtStatusSucceed(m_mesh->getPolyFlags(ref, &f))) continue;
    // With flags 6, mode 1 leaves a polygon holding 2 alone because one of the bits is already
    // set. Mode 0 turns 7 into 1 but leaves 5 alone, since 5 lacks one of the bits.
    if (mode == 1 && (f & flags) == 0) m_mesh->setPolyFlags(ref, f | flags);
    if (mode == 0 && (f & flags) == flags) m_mesh->setPolyFlags(ref, f & ~flags);
  }
}

uint16_t CNavMeshRECAST::GetPolyFlags(uint32_t ref) {
  unsigned short f = 0;
  // An unknown reference answers 0, which a caller cannot tell from a polygon without flags.
  return m_mesh && dtStatusSucceed(m_mesh->getPolyFlags(ref, &f)) ? f : 0;
}

uint8_t CNavMeshRECAST::GetPolyArea(uint32_t ref) {
  unsigned char a = 0;
  return m_mesh && dtStatusSucceed(m_mesh->getPolyArea(ref, &a)) ? a : kNavUnknownArea;
}

uint32_t CNavMeshRECAST::GetOffMeshConnectionId(uint32_t ref) {
  const dtOffMeshConnection* con = m_mesh ? m_mesh->getOffMeshConnectionByRef(ref) : nullptr;
  // 0 stands for no connection, so a connection whose user id is 0 looks the same.
  return con ? con->userId : 0;
}

bool CNavMeshRECAST::GetOffMeshConnectionEnds(uint32_t userId, std::vector<CMatVector3>& ends) {
  if (!m_mesh) return false;
  const dtNavMesh* mesh = m_mesh;
  for (int t = 0; t < mesh->getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh->getTile(t);
    if (!tile->header || !tile->data) continue;
    for (int i = 0; i < tile->header->offMeshConCount; ++i) {
      const dtOffMeshConnection& con = tile->offMeshCons[i];
      // The first match in tile order wins. Its two ends are added behind whatever the list holds,
      // and a failed search adds nothing.
      if (con.userId != userId) continue;
      ends.push_back(FromNav(&con.pos[0]));
      ends.push_back(FromNav(&con.pos[3]));
      return true;
    }
  }
  return false;
}

bool CNavMeshRECAST::FindNearestPoint(CMatVector3& position, uint32_t& ref, int filterClass,
                                      const CMatVector3& halfExtents) {
  const dtQueryFilter* filter = GetDetourFilter(filterClass);
  if (!m_mesh || !filter) return false;
  float centre[3], ext[3] = {halfExtents.x, halfExtents.y, halfExtents.z}, nearest[3];
  ToNav(position, centre);
  dtPolyRef found = 0;
  // Detour reports success with reference 0 when the box holds no polygon, so both are tested.
  // position and ref change only on success.
  if (m_query->findNearestPoly(centre, ext, filter, &found, nearest) != DT_SUCCESS || found == 0)
    return false;
  position = FromNav(nearest);
  ref = found;
  return true;
}

bool CNavMeshRECAST::FindNearestWithExtents(CMatVector3& position, uint32_t& ref, int filterClass,
                                            int extentsIndex) {
  CMatVector3 ext(0, 0, 0);
  // The table is in world units while FindNearestPoint takes Detour units: row 8, with 5 on each
  // axis, becomes 0.5.
  if (!GetSearchExtents(extentsIndex, ext)) return false;
  return FindNearestPoint(position, ref, filterClass,
                          CMatVector3(ext.x * kToNav, ext.y * kToNav, ext.z * kToNav));
}

bool CNavMeshRECAST::FindPath(CMatVector3& from, CMatVector3& to, int filterClass,
                              std::vector<uint32_t>& polygons) {
  uint32_t startRef = 0, endRef = 0;
  // Both points are moved onto the mesh in place. If only the second snap fails, from has already
  // moved and polygons keeps its old content.
  if (!FindNearestWithExtents(from, startRef, filterClass, 8) ||
      !FindNearestWithExtents(to, endRef, filterClass, 8))
    return false;
  const int maxPath = GetMaxPathLength(filterClass);
  // The buffer is a member that grows and never shrinks, which saves an allocation per path. It
  // also means two paths cannot be searched on one mesh object at the same time.
  if (m_pathPolygons.size() < static_cast<size_t>(maxPath)) m_pathPolygons.resize(maxPath);
  float a[3], b[3];
  ToNav(from, a);
  ToNav(to, b);
  int count = 0;
  const dtStatus status = m_query->findPath(startRef, endRef, a, b, GetDetourFilter(filterClass),
                                            m_pathPolygons.data(), &count, maxPath);
  // When the goal cannot be reached, Detour returns the way to the polygon closest to it. That
  // partial way is refused here, by its extra status bit and by its last polygon not being the
  // goal's.
  if (status == DT_SUCCESS && count > 0 && m_pathPolygons[count - 1] == endRef) {
    polygons.assign(m_pathPolygons.begin(), m_pathPolygons.begin() + count);
    return true;
  }
  polygons.clear();
  return false;
}

bool CNavMeshRECAST::FindPathBetween(std::vector<CNavPathPoint>& path, int filterClass) {
  if (path.empty()) return false;
  CMatVector3 from = path.front().position, to = path.back().position;
  std::vector<uint32_t> polys;
  const bool found = FindPath(from, to, filterClass, polys);
  // Written back before the result is tested, so the caller gets the snapped ends even when no
  // path exists.
  path.front().position = from;
  path.back().position = to;
  if (!found) return false;
  const int maxPath = GetMaxPathLength(filterClass);
  // The three buffers are resized together, so the size of one speaks for all; the corners take
  // three floats each.
  if (m_pathFlags.size() < static_cast<size_t>(maxPath)) {
    m_pathCorners.resize(static_cast<size_t>(maxPath) * 3);
    m_pathFlags.resize(maxPath);
    m_pathRefs.resize(maxPath);
  }
  std::vector<float>& corners = m_pathCorners;
  std::vector<unsigned char>& flags = m_pathFlags;
  std::vector<dtPolyRef>& refs = m_pathRefs;
  float a[3], b[3];
  ToNav(from, a);
  ToNav(to, b);
  int count = 0;
  if (m_query->findStraightPath(a, b, polys.data(), static_cast<int>(polys.size()), corners.data(),
                                flags.data(), refs.data(), &count, maxPath) != DT_SUCCESS)
    return false;
  // Cleared only now, so a failure above leaves the caller's points in place.
  path.clear();
  if (count >= 2) {
    // If the last two corners share x and z, the last one is dropped, so that no step of zero
    // length ends the path. Height is ignored, and the corner that stays keeps its own flags. Two
    // corners on one spot leave a path of one point.
    const float dx = corners[(count - 1) * 3] - corners[(count - 2) * 3];
    const float dz = corners[(count - 1) * 3 + 2] - corners[(count - 2) * 3 + 2];
    if (std::sqrt(dx * dx + dz * dz) < 1.1920929e-7f) --count;
  }
  for (int i = 0; i < count; ++i) path.emplace_back(FromNav(&corners[i * 3]), flags[i]);
  return true;
}

std::vector<CNavPolygonReach> CNavMeshRECAST::QueryPolygons(const CMatVector3& centre, float radius,
                                                            int filterClass, bool large) {
  std::vector<CNavPolygonReach> result;
  CMatVector3 snapped = centre;
  uint32_t start = 0;
  if (!FindNearestWithExtents(snapped, start, filterClass, 7)) return result;
  // The limit is all or nothing: when more polygons are in reach, Detour adds a detail bit to the
  // status and the result is empty. Searches over the whole level therefore need large.
  const int limit = large ? 32768 : 1024;
  std::vector<dtPolyRef> refs(limit), parents(limit);
  std::vector<float> costs(limit);
  float c[3];
  ToNav(snapped, c);
  int count = 0;
  if (m_query->findPolysAroundCircle(start, c, radius * kToNav, GetDetourFilter(filterClass), refs.data(),
                                     parents.data(), costs.data(), &count, limit) != DT_SUCCESS)
    return result;
  result.resize(count);
  for (int i = 0; i < count; ++i) {
    CNavPolygonReach& r = result[i];
    r.ref = refs[i];
    // The cost is length weighted by the filter's area costs, so it equals a distance only where
    // those are 1.0. A Detour cost of 2.5 becomes 25.
    r.cost = costs[i] / kToNav;
    float mid[3];
    // The start polygon has no parent and is entered at the snapped centre; a polygon whose portal
    // cannot be found falls back on the same point.
    if (parents[i] != 0 && EdgeMidPoint(m_mesh, refs[i], parents[i], mid))
      r.entry = FromNav(mid);
    else
      r.entry = snapped;
  }
  return result;
}

bool CNavMeshRECAST::GetDistanceToWall(const CMatVector3& position, float& distance, CMatVector3& hitPoint,
                                       CMatVector3& hitNormal, float radius, int filterClass) {
  CMatVector3 snapped = position;
  uint32_t ref = 0;
  if (!FindNearestWithExtents(snapped, ref, filterClass, 8)) return false;
  float c[3], hit[3] = {}, normal[3] = {},
              d = 0;  // Detour leaves the hit unset when no wall is within the radius
  ToNav(snapped, c);
  if (m_query->findDistanceToWall(ref, c, radius * kToNav, GetDetourFilter(filterClass), &d, hit, normal) !=
      DT_SUCCESS)
    return false;
  // With no wall in reach this still succeeds: the distance is the radius and hitPoint is the
  // origin, so compare the distance with the radius before using the point.
  distance = d * kFromNav;
  hitPoint = FromNav(hit);
  // A direction, so it is not scaled into world units.
  hitNormal = CMatVector3(normal[0], normal[1], normal[2]);
  return true;
}

bool CNavMeshRECAST::GetHeight(uint32_t ref, const CMatVector3& position, float& height) {
  if (!m_mesh) return false;
  float p[3], h = 0;
  ToNav(position, p);
  // For a ground polygon only x and z matter; the call fails when the position does not lie over
  // that polygon, and height is then left alone.
  if (m_query->getPolyHeight(ref, p, &h) != DT_SUCCESS) return false;
  height = h * kFromNav;
  return true;
}

bool CNavMeshRECAST::Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int filterClass,
                             int extentsIndex) {
  CMatVector3 a = from, b = to;
  uint32_t startRef = 0, endRef = 0;
  // The far end must be near the mesh as well, although only the snapped point is used and not its
  // polygon. fraction stays unwritten on this and the next failure, so callers should set it
  // beforehand.
  if (!FindNearestWithExtents(a, startRef, filterClass, extentsIndex) ||
      !FindNearestWithExtents(b, endRef, filterClass, extentsIndex))
    return false;
  float pa[3], pb[3], normal[3], t = 0;
  ToNav(a, pa);
  ToNav(b, pb);
  dtPolyRef visited[1024];
  int visitedCount = 0;
  if (m_query->raycast(startRef, pa, pb, GetDetourFilter(filterClass), &t, normal, visited, &visitedCount,
                       1024) != DT_SUCCESS)
    return false;
  // Detour reports a very large t when the ray meets no wall, so the fraction is cut to 1 while
  // the unclipped t decides the answer.
  fraction = std::min(t, 1.0f);
  return t >= 1.0f;
}

bool CNavMeshRECAST::MarkReachable(const CMatVector3& position, int filterClass, uint16_t flags) {
  CMatVector3 lo(0, 0, 0), hi(0, 0, 0);
  GetBounds(lo, hi);
  const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
  // The diagonal of the level's box serves as the radius so that distance does not end the search:
  // a box of 300 by 0 by 400 gives 500. What remains is the polygons connected to the start under
  // the filter.
  const std::vector<CNavPolygonReach> found =
      QueryPolygons(position, std::sqrt(dx * dx + dy * dy + dz * dz), filterClass, true);
  for (const CNavPolygonReach& r : found) {
    unsigned short f = 0;
    // A polygon that already has one of the bits is left as it is, as in mode 1 of
    // ChangeFlagsUnderFootprint. The answer says whether a start was found, not whether a flag
    // changed.
    if (dtStatusSucceed(m_mesh->getPolyFlags(r.ref, &f)) && (f & flags) == 0)
      m_mesh->setPolyFlags(r.ref, f | flags);
  }
  return !found.empty();
}

CNavMeshRecastDebugDraw& CNavMeshRECAST::DebugDrawer() {
  if (!m_debugDraw) m_debugDraw = std::make_unique<CNavMeshRecastDebugDraw>();
  // Always the current mesh, also after a new Load.
  m_debugDraw->SetMesh(m_mesh);
  return *m_debugDraw;
}

void CNavMeshRECAST::DebugDrawPolygon(uint32_t ref, const uint8_t colour[4], CDspView& view) {
  DebugDrawer().DrawPolygon(ref, colour, view);
}

void CNavMeshRECAST::DebugDraw(CDspView& view) {
  CNavMeshRecastDebugDraw& drawer = DebugDrawer();
  if (m_mesh && m_query) {
    // The closed list is what the last search left in m_query, so the picture depends on the query
    // made before this call.
    duDebugDrawNavMeshWithClosedList(&drawer, *m_mesh, *m_query,
                                     DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    duDebugDrawNavMeshPolysWithFlags(&drawer, *m_mesh, drawer.GetHighlightFlags(), 0x80000000u);
  }
  // Runs without a mesh too, so that polygons collected earlier are still drawn and emptied.
  drawer.Render(view);
}

CMatVector3& CNavMeshRECAST::GetRandomPointAround(CMatVector3& out, const CMatVector3& centre, float radius,
                                                  int filterClass) {
  // Whole degrees, turned into radians. The angle is drawn before the distance, and swapping the
  // two would give other points for the same random sequence.
  const float angle = static_cast<float>(Win32::rand() % 360) * 0.017453292f;
  // 0 to 99, so the distance stays just under the radius. With radius 50, draws of 90 and 40 put
  // the target 20 units along z.
  const float r = static_cast<float>(Win32::rand() % 100);
  // The distance grows with the radius itself: a point "around" stays within the radius.
  const float distance = radius * r * 0.01f;
  const CMatVector3 target(centre.x + std::cos(angle) * distance, centre.y,
                           centre.z + std::sin(angle) * distance);
  // The ray runs between the two points snapped onto the mesh, and the answer lies on that ray, on the
  // mesh: a target inside a wall (snapped to the wall's foot) is not handed back as it was drawn, and the
  // height is the ground's, not the centre's. Where the centre cannot be snapped it is the answer.
  CMatVector3 from = centre, to = target;
  uint32_t fromRef = 0, toRef = 0;
  if (!FindNearestWithExtents(from, fromRef, filterClass, 8) ||
      !FindNearestWithExtents(to, toRef, filterClass, 8)) {
    out = centre;
    return out;
  }
  // Starts at 0 because Raycast leaves it alone when it fails; the answer is then the snapped
  // centre. Its return value is not needed, since a blocked ray still gives the part of the way
  // that is clear.
  float fraction = 0;
  Raycast(from, to, fraction, filterClass, 8);
  out = from + (to - from) * fraction;
  return out;
}

CNavPolygonOutline& CNavMeshRECAST::GetPolyOutline(CNavPolygonOutline& out, uint32_t ref) {
  // Set even when the lookup fails; empty vertices are the sign of an unknown polygon, and
  // CollectSamplePoints skips those.
  out.ref = ref;
  out.vertices.clear();
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (!m_mesh || !dtStatusSucceed(m_mesh->getTileAndPolyByRef(ref, &tile, &poly))) return out;
  for (int i = 0; i < poly->vertCount; ++i) out.vertices.push_back(FromNav(&tile->verts[poly->verts[i] * 3]));
  return out;
}

void CNavMeshRECAST::ToggleFlags(uint32_t ref, uint16_t flags) {
  unsigned short f = 0;
  // Exclusive or: bits that are set are cleared and the others set, so a second call with the same
  // flags restores the polygon.
  if (m_mesh && dtStatusSucceed(m_mesh->getPolyFlags(ref, &f))) m_mesh->setPolyFlags(ref, f ^ flags);
}

}  // namespace Navigation
