/*
 * Keeps points on a square lattice over the walkable polygons, each with the directions in which
 * it has cover, and answers which of them lie within walking reach. The points come either from
 * Build, where the mesh hands its polygons to VisitPolygon and AddPoint probes and filters, or
 * from Read, which loads them ready-made. Both end in LinkNeighbours, which needs all points in
 * place because neighbours may belong to different polygons. m_cells owns the points; neighbour
 * lists and query results are bare pointers that die when Read clears it.
 */
#include "game/logic/tactical/CGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Logic::BK {

namespace {
constexpr float kGridPi = 3.14159265f;
constexpr float kGridTwoPi = 6.28318531f;
constexpr float kGridTolerance = 1.1920929e-7f;
}  // namespace

// Brings an angle into [-pi, pi): 3pi/2 is 0.75 of a turn, one turn comes off, and -pi/2 remains.
float WrapGridAngle(float angle) {
  return (angle / kGridTwoPi - std::floor(angle / kGridTwoPi + 0.5f)) * kGridTwoPi;
}

CGridPoint::CGridPoint(const CMatVector3& at) : position(at), ground(ProjectToGround(at)) {}

// Cover at a level means cover at each lower stance too. Angle 0 points along +x and pi/2 along
// +z.
bool CGridPoint::IsCovered(int level, float angle) const {
  const CMatVector3 direction(std::cos(angle), 0.0f, std::sin(angle));
  for (int stance = 0; stance <= level; ++stance) {
    CPlayerPose pose;
    pose.InitFromValues(-1, ground, stance, CMatVector3(1.0f, 0.0f, 0.0f), true);
    const CMatVector3 start = pose.GetBodyPoint(CPlayerPose::kPointLowCentre, true);
    const CPskRaycastHit hit =
        CRaycast::TypedRaycast(CRaycast::RAY_FIRE, -1, 0, start, direction, kProbeLength);
    // A hit nearer than kNearestCover counts as open, just like no hit at all.
    if (!hit.m_hit || hit.m_distance < kNearestCover) return false;
  }
  return true;
}

// The angle given is the open direction that ended the run, so with run = 3 the covered samples
// lie 3, 2 and 1 steps before it. After wrapping, the start can be larger than the end when the
// interval crosses pi.
void CGridPoint::AddCoverRun(int level, int run, float uncovered) {
  if (run < kShortestRun) return;
  flags |= kFlagCovered;
  cover[level].push_back({WrapGridAngle(uncovered - static_cast<float>(run) * kCoverStep),
                          WrapGridAngle(uncovered - kCoverStep)});
}

void CGridPoint::ComputeCover(int level, const CCoverProbe& given) {
  if (level < 0 || level >= kStanceLevels) return;
  const CCoverProbe probe = given ? given : [this](int l, float a) { return IsCovered(l, a); };
  float firstOpen = 0.0f;
  bool open = false;
  for (float a = -kGridPi * 0.5f; a < kGridPi * 0.5f; a += kCoverStep) {
    if (!probe(level, a)) {
      firstOpen = a;
      open = true;
      break;
    }
  }
  if (!open) {
    flags |= kFlagCovered;
    cover[level].push_back({-kGridPi * 0.5f, kGridPi * 0.5f});
    return;
  }
  // Runs are stored only when an open direction ends them, so the walk starts just after a known
  // open one; otherwise a covered stretch around the start would be cut in two.
  int run = 0;
  float a = firstOpen;
  for (int i = 0; i < kCoverSamples; ++i) {
    a = WrapGridAngle(a + kCoverStep);
    if (probe(level, a)) {
      ++run;
      continue;
    }
    AddCoverRun(level, run, a);
    run = 0;
  }
}

CGrid::CGrid(Navigation::CNavMesh* mesh, CBaseStreamIn& in) : m_mesh(mesh) { Read(in); }

bool CGrid::Read(CBaseStreamIn& in) {
  m_cells.clear();
  m_read = false;
  // Filled on the side and moved in at the end: a read that fails halfway leaves the grid empty
  // and m_read false.
  std::map<uint32_t, std::unique_ptr<CGridCell>> cells;
  uint32_t cellCount = 0;
  in >> cellCount;
  // Each count is checked against the stream before it is used, so a broken one does not start a
  // huge loop or allocation.
  if (!in.CanHold(cellCount, kCellBytes)) return false;
  for (uint32_t c = 0; c < cellCount; ++c) {
    auto cell = std::make_unique<CGridCell>();
    uint32_t pointCount = 0;
    in >> cell->polygon >> pointCount;
    if (!in.CanHold(pointCount, kPointBytes)) return false;
    for (uint32_t p = 0; p < pointCount; ++p) {
      auto point = std::make_unique<CGridPoint>();
      in >> point->flags >> point->position.x >> point->position.y >> point->position.z;
      in >> point->ground.x >> point->ground.y >> point->ground.z;
      for (std::vector<CGridInterval>& list : point->cover) {
        uint8_t count = 0;
        in >> count;
        if (!in.CanHold(count, 8)) return false;
        list.resize(count);
        for (CGridInterval& interval : list) in >> interval.from >> interval.to;
      }
      if (in.HasFailed()) return false;
      cell->points.push_back(std::move(point));
    }
    const uint32_t polygon = cell->polygon;
    cells.emplace(polygon, std::move(cell));  // a polygon named again keeps its first cell
  }
  m_cells = std::move(cells);
  m_read = true;
  // Neighbours are not stored in the stream.
  LinkNeighbours();
  return true;
}

void CGrid::GetPointsNear(const CMatVector3& position, float radius, std::vector<CGridPoint*>& out,
                          int movementClass) {
  if (!m_mesh) return;
  for (const Navigation::CNavPolygonReach& reach :
       m_mesh->QueryPolygons(position, radius, movementClass, false)) {
    CGridCell* cell = FindCell(reach.ref);
    if (!cell) continue;
    for (const std::unique_ptr<CGridPoint>& point : cell->points) {
      // Walking cost to the polygon's entry plus the straight line from there. With radius 50, a
      // cost of 30 and 15 more make 45 and the point is taken; 20 more make 50 and it is not.
      const float t = (point->ground - reach.entry).Length() + reach.cost;
      if (radius > t) {
        // Overwritten by the next query that takes this point, so use it before then.
        point->scratchDistance = t;
        out.push_back(point.get());
      }
    }
  }
}

CGridCell* CGrid::FindCell(uint32_t polygon) {
  auto it = m_cells.find(polygon);
  return it == m_cells.end() ? nullptr : it->second.get();
}

void CGrid::Build() {
  if (m_mesh) m_mesh->VisitPolygons(*this);
  LinkNeighbours();
}

void CGrid::LinkNeighbours() {
  // The lattice place of a point; none for a position no lattice index holds (a file may carry anything).
  const auto place = [](const CGridPoint& p, int dx, int dz, uint64_t& key) {
    const double x = std::round(double(p.position.x) / kSpacing),
                 z = std::round(double(p.position.z) / kSpacing);
    // Written as a negation so that NaN fails as well; the bound also keeps the index plus or
    // minus 1 within 32 bits.
    if (!(std::fabs(x) < 1e9) || !(std::fabs(z) < 1e9)) return false;
    // x fills the upper half and z the lower; the mask keeps a negative z from spilling upward. x
    // = 2, z = -1 gives 0x2FFFFFFFF.
    key = (uint64_t(int64_t(x) + dx) << 32) ^ (uint64_t(int64_t(z) + dz) & 0xFFFFFFFFu);
    return true;
  };
  // A built grid holds one point per lattice place and polygon; a file may stack any number on one place,
  // so each place offers only its first few points, which keeps linking linear in the points.
  constexpr size_t kPointsPerPlace = 8;
  // The points by place in one sorted array (a place's points in the cells' order): a table of a vector
  // per place would allocate once a place.
  std::vector<std::pair<uint64_t, CGridPoint*>> places;
  uint64_t key = 0;
  for (const auto& [polygon, cell] : m_cells)
    for (const std::unique_ptr<CGridPoint>& point : cell->points) {
      // Emptied first, so that linking again does not list a neighbour twice.
      point->neighbours.clear();
      if (place(*point, 0, 0, key)) places.emplace_back(key, point.get());
    }
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t kept = 0;
  for (size_t i = 0, run = 0; i < places.size(); ++i) {
    // The first point of a place has run 0, so the ninth has run 8 and is dropped. It still gets
    // neighbours of its own below but is offered to nobody else.
    run = i > 0 && places[i].first == places[i - 1].first ? run + 1 : 0;
    if (run < kPointsPerPlace) places[kept++] = places[i];
  }
  places.resize(kept);
  const auto byKey = [](const std::pair<uint64_t, CGridPoint*>& entry, uint64_t k) {
    return entry.first < k;
  };
  for (const auto& [polygon, cell] : m_cells)
    for (const std::unique_ptr<CGridPoint>& point : cell->points)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
          if ((dx == 0 && dz == 0) || !place(*point, dx, dz, key))
            continue;  // the same place is no neighbour
          for (auto it = std::lower_bound(places.begin(), places.end(), key, byKey);
               it != places.end() && it->first == key; ++it)
            if (std::fabs(it->second->position.y - point->position.y) <= kSpacing)
              point->neighbours.push_back(it->second);
        }
}

// Measures the signed angle each edge spans as seen from the point; one positive angle means
// outside. This suits convex outlines wound one way: from the origin, the edge (1, 0) to (0, -1)
// gives -pi/2 and passes, while (1, 0) to (0, 1) gives pi/2 and fails.
bool CGrid::IsLatticePointInside(float x, float z, const std::vector<CMatVector3>& outline) {
  const size_t n = outline.size();
  for (size_t i = 0; i < n; ++i) {
    const CMatVector3& v0 = outline[i];
    const CMatVector3& v1 = outline[(i + 1) % n];
    float ax = v0.x - x, az = v0.z - z, bx = v1.x - x, bz = v1.z - z;
    const float la = ax * ax + az * az, lb = bx * bx + bz * bz;
    // On a corner the angle has no meaning and the division below would be by almost zero, so a
    // corner counts as inside.
    if (la < kGridTolerance || lb < kGridTolerance) return true;
    const float ra = 1.0f / std::sqrt(la), rb = 1.0f / std::sqrt(lb);
    // Rounding can push the cosine past 1; acos would then give NaN, which slips through both
    // comparisons below.
    float angle = std::acos(std::clamp((ax * bx + az * bz) * ra * rb, -1.0f, 1.0f));
    if (ax * bz - az * bx < 0.0f) angle = -angle;
    if (angle > 0.0f || angle < -kGridPi) return false;
  }
  return true;
}

void CGrid::VisitPolygon(const uint32_t& ref, const CMatVector3& centre,
                         const std::vector<CMatVector3>& outline, const uint8_t&, const uint8_t&,
                         const uint16_t&) {
  if (outline.empty()) return;
  float minX = outline[0].x, maxX = minX, minZ = outline[0].z, maxZ = minZ;
  for (const CMatVector3& v : outline) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
  }
  // Starts at the first lattice line at or after the minimum. The polygons share one lattice, so
  // points of adjoining ones line up for linking.
  for (float x = std::ceil(minX * 0.2f) * kSpacing; x <= maxX; x += kSpacing) {
    for (float z = std::ceil(minZ * 0.2f) * kSpacing; z <= maxZ; z += kSpacing) {
      if (!IsLatticePointInside(x, z, outline)) continue;
      float height = 0.0f;
      if (m_mesh) m_mesh->GetHeight(ref, CMatVector3(x, centre.y, z), height);
      AddPoint(ref, CMatVector3(x, height, z));
    }
  }
}

void CGrid::AddPoint(uint32_t polygon, const CMatVector3& at) {
  auto point = std::make_unique<CGridPoint>(at);
  // A probe set in m_probe takes the place of the ray test, for each stance level alike.
  for (int level = 0; level < CGridPoint::kStanceLevels; ++level) point->ComputeCover(level, m_probe);
  std::unique_ptr<CGridCell>& cell = m_cells[polygon];
  if (!cell) {
    cell = std::make_unique<CGridCell>();
    cell->polygon = polygon;
  }
  // A point without cover is dropped; its polygon keeps an empty cell.
  if (point->flags & CGridPoint::kFlagCovered) cell->points.push_back(std::move(point));
}

}  // namespace Logic::BK
