#include "engine/physics/navigation/CNavMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "engine/physics/navigation/CNavMeshRECAST.h"

namespace Navigation {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

const CNavQueryFilterSettings kFilterTable[kNavFilterClassCount] = {
    {1, 4, {0, 1.0f, 1.0f, 5.0f, 1.0f, 0, 0}},       {1, 8, {0, 1.0f, 1.0f, 5.0f, 1.0f, 0, 0}},
    {1, 16, {0, 1.0f, 1.0f, 5.0f, 1.0f, 0, 0}},      {1, 10, {0, 1.0f, 1.0f, 5.0f, 1.0f, 0, 0}},
    {1, 12, {0, 1.0f, 1.0f, 5.0f, 1.0f, 0, 0}},      {32, 0, {0, 1.0f, 1.0f, 5.0f, 1.0f, 0, 0}},
    {1, 0, {0, 2.5f, 1.0f, 3.0f, 1.5f, 2.0f, 4.0f}}, {1, 0, {0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
};

const float kSearchExtents[kNavSearchExtentsCount][3] = {
    {1, 50, 1},   {5, 0, 5}, {10, 1000, 10}, {1, 15, 1},     {200, 1000, 200}, {15, 15, 15},
    {30, 15, 15}, {5, 5, 5}, {5, 5, 5},      {20, 1000, 20}, {30, 15, 30},
};

}  // namespace

float CNavPoint::GetDistance() const {
  float f;
  std::memcpy(&f, &value, 4);
  return f;
}

void CNavPoint::SetDistance(float distance) { std::memcpy(&value, &distance, 4); }

bool FillQueryFilterSettings(CNavQueryFilterSettings& out, int filterClass) {
  if (filterClass < 0 || filterClass >= kNavFilterClassCount) {
    out = CNavQueryFilterSettings();
    return false;
  }
  out = kFilterTable[filterClass];
  return true;
}

int GetMaxPathLength(int filterClass) { return filterClass == 6 || filterClass == 7 ? 32768 : 512; }

bool GetSearchExtents(int index, CMatVector3& halfExtents) {
  if (index < 0 || index >= kNavSearchExtentsCount) return false;
  halfExtents = CMatVector3(kSearchExtents[index][0], kSearchExtents[index][1], kSearchExtents[index][2]);
  return true;
}

CNavMesh* CNavMesh::Create(int kind, const std::string& name) {
  if (kind != 0 && kind != 1) return nullptr;
  return new CNavMeshRECAST(name);
}

bool IsPointInOutline(const CMatVector3& p, const std::vector<CMatVector3>& outline) {
  const size_t n = outline.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i) {
    const CMatVector3& v0 = outline[i];
    const CMatVector3& v1 = outline[(i + 1) % n];
    float ax = v0.x - p.x, az = v0.z - p.z, bx = v1.x - p.x, bz = v1.z - p.z;
    const float la = ax * ax + az * az, lb = bx * bx + bz * bz;
    if (la < kEpsilon || lb < kEpsilon) return true;  // on a corner
    const float ra = 1.0f / std::sqrt(la), rb = 1.0f / std::sqrt(lb);
    ax *= ra, az *= ra, bx *= rb, bz *= rb;
    const float dot = std::clamp(ax * bx + az * bz, -1.0f, 1.0f);
    const float cross = ax * bz - az * bx;
    // On an edge the two directions are opposite: that counts as on the polygon, not beside it.
    if (cross == 0.0f && dot < 0.0f) continue;
    float angle = std::acos(dot);
    if (cross < 0) angle = -angle;
    if (angle > 0 || angle < -3.1415927f) return false;
  }
  return true;
}

void CNavMesh::CollectSamplePoints(const CMatVector3& centre, float radius, int filterClass, float spacing,
                                   std::vector<CNavPoint>& out) {
  if (!(spacing > 0)) return;  // a zero or negative spacing would never leave the loops below
  const std::vector<CNavPolygonReach> reached = QueryPolygons(centre, radius, filterClass, false);
  // A grid point on an edge or corner that polygons share lies on each of them; it is taken once, from
  // the first polygon the search reached. Polygons stacked above one another (a bridge over a road) do
  // not share their heights, so their points at one x and z are different points.
  std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<float, float>>> taken;
  CNavPolygonOutline outline;
  for (const CNavPolygonReach& reach : reached) {
    GetPolyOutline(outline, reach.ref);
    if (outline.vertices.empty()) continue;
    CMatVector3 lo = outline.vertices[0], hi = outline.vertices[0];
    for (const CMatVector3& v : outline.vertices) {
      lo = CMatVector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
      hi = CMatVector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    const float y = (lo.y + hi.y) * 0.5f;
    const float gx0 = std::floor(lo.x / spacing), gz0 = std::floor(lo.z / spacing);
    const float x0 = gx0 * spacing, x1 = std::ceil(hi.x / spacing) * spacing;
    const float z0 = gz0 * spacing, z1 = std::ceil(hi.z / spacing) * spacing;
    // Steps counted as integers so that a tiny spacing against large coordinates still ends.
    const double nx = std::ceil((double(x1) - x0) / spacing), nz = std::ceil((double(z1) - z0) / spacing);
    if (!(nx * nz <= 1e6)) continue;
    for (int ix = 0; ix < static_cast<int>(nx); ++ix) {
      const float x = x0 + ix * spacing;
      if (!(x < x1)) break;
      for (int iz = 0; iz < static_cast<int>(nz); ++iz) {
        const float z = z0 + iz * spacing;
        if (!(z < z1)) break;
        const CMatVector3 p(x, y, z);
        if (!IsPointInOutline(p, outline.vertices)) continue;
        const float dx = p.x - reach.entry.x, dy = p.y - reach.entry.y, dz = p.z - reach.entry.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz) + reach.cost;
        if (distance < radius) {
          std::vector<std::pair<float, float>>& heights = taken[{int64_t(gx0) + ix, int64_t(gz0) + iz}];
          if (std::any_of(heights.begin(), heights.end(), [&](const std::pair<float, float>& h) {
                return h.first <= hi.y && lo.y <= h.second;
              }))
            continue;
          heights.emplace_back(lo.y, hi.y);
          CNavPoint point;
          point.SetDistance(distance);
          point.position = p;
          out.push_back(point);
        }
      }
    }
  }
}

}  // namespace Navigation
