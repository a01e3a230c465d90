/*
 * Wraps the navigation mesh's queries for callers that think in world units, and does the geometry
 * on corner paths that needs no mesh. The mesh queries pass the caller's points on as they are,
 * while search extents go in mesh units. The path functions work on a plain list of points whose
 * flags describe the segment that starts there: they measure it, walk it by distance or shorten
 * it. The pose walk bends its result onto an arc near inner corners, using the same signed angle
 * that is offered to callers.
 */
#include "engine/physics/navigation/NavigationFunctions.h"

#include <algorithm>
#include <cmath>

namespace Navigation {

namespace {

constexpr float kNormalizeEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.1415927f;
constexpr float kCornerRadius = 7.5f;

// Brings an angle into [-pi, pi) by taking off whole turns: 3pi/2 gives floor(0.75 + 0.5) = 1 turn
// and so -pi/2.
float WrapAngle(float x) { return x - 2 * kPi * std::floor(x / (2 * kPi) + 0.5f); }

CMatVector2 Normalized2D(float x, float y) {
  const float len = std::sqrt(x * x + y * y);
  return len > 0 ? CMatVector2(x / len, y / len) : CMatVector2(0, 0);
}

// Leaves a vector of practically no length as it is, so that no division by a length near zero
// takes place.
CMatVector3 NormalizedIfLong(const CMatVector3& v) {
  return v.Length() > kNormalizeEpsilon ? v.Normalized() : v;
}

// Moves the pose onto the arc of radius 7.5 x tan(|theta| / 2) that rounds corner c between p and n.
void RoundCorner(const CMatVector3& c, const CMatVector3& p, const CMatVector3& n, CNavPathPose& pose) {
  const CMatVector3 u = (p - c).Normalized(), v = (n - c).Normalized();
  const float theta = SignedAngle2D(Normalized2D(u.x, u.z), Normalized2D(v.x, v.z));
  // Straight on means theta near pi or -pi, and adding pi then wrapping brings both close to 0.
  // Without this exit tan(|theta| / 2) would run towards infinity.
  if (std::fabs(WrapAngle(theta + kPi)) < 0.01f) {
    pose.direction = v;  // practically straight on
    return;
  }
  const CMatVector3 up(0, 1, 0);
  // t is where the arc touches the incoming leg, 7.5 before the corner, and the centre m lies r
  // sideways from it towards the outgoing leg. For a right angle r = 7.5 x tan(45 degrees) = 7.5.
  // Coming along +x to a corner at the origin and leaving along +z puts m at (-7.5, 7.5) in (x,
  // z), so a pose on the corner itself moves to about (-2.2, 2.2).
  const CMatVector3 t = c + u * kCornerRadius;
  const float r = kCornerRadius * std::tan(std::fabs(theta) / 2);
  const CMatVector3 s = NormalizedIfLong(CMatVector3::Cross(u, up));
  const float sg = theta > 0 ? 1.0f : (theta < 0 ? -1.0f : 0.0f);
  const CMatVector3 m = t + s * (sg * r);
  const CMatVector3 q = NormalizedIfLong(pose.position - m);
  pose.position = m + q * r;
  // The tangent of the arc at q; the sign of the turn makes it point along the travel, not back.
  pose.direction = CMatVector3::Cross(q, up) * -sg;
}

}  // namespace

void ToNavUnits(float& value) { value *= 0.1f; }
void ToNavUnits(CMatVector3& value) { value *= 0.1f; }
void FromNavUnits(float& value) { value *= 10.0f; }
void FromNavUnits(CMatVector3& value) { value *= 10.0f; }

bool HasPath(CNavMesh& mesh, CMatVector3& from, CMatVector3& to, int filterClass) {
  std::vector<uint32_t> polygons;
  return mesh.FindPath(from, to, filterClass, polygons);
}

bool FindNearestPoint(int extentsIndex, CNavMesh& mesh, CMatVector3& position, uint32_t& polygon,
                      int filterClass) {
  CMatVector3 ext;
  if (!GetSearchExtents(extentsIndex, ext)) return false;
  // The extents must be in mesh units here, whereas the position is handed over in world units.
  ToNavUnits(ext);
  return mesh.FindNearestPoint(position, polygon, filterClass, ext);
}

uint8_t GetAreaAt(CNavMesh& mesh, const CMatVector3& position) {
  // A copy, because the search snaps the point it is given onto the mesh.
  CMatVector3 p = position;
  uint32_t ref = 0;
  if (!mesh.FindNearestPoint(p, ref, 0, CMatVector3(1, 50, 1))) return kNavUnknownArea;
  return mesh.GetPolyArea(ref);
}

bool Raycast(CNavMesh& mesh, int filterClass, const CMatVector3& from, const CMatVector3& to) {
  float fraction = 0;
  return mesh.Raycast(from, to, fraction, filterClass, 8);
}

bool FindDistanceToWall(CNavMesh& mesh, const CMatVector3& position, float& distance, float radius,
                        int filterClass) {
  CMatVector3 hit, normal;
  return mesh.GetDistanceToWall(position, distance, hit, normal, radius, filterClass);
}

CNavQueryFilterSettings& GetQueryFilterSettings(CNavQueryFilterSettings& out, int filterClass) {
  FillQueryFilterSettings(out, filterClass);
  return out;
}

std::vector<CNavPathPoint> MakeStraightPath(const CMatVector3& from, const CMatVector3& to) {
  return {CNavPathPoint(from, 0), CNavPathPoint(to, 0)};
}

float GetPathLength(const std::vector<CNavPathPoint>& path) {
  float length = 0;
  for (size_t i = 1; i < path.size(); ++i)
    length += CMatVector3::Distance(path[i - 1].position, path[i].position);
  return length;
}

bool GetPathPointAtDistance(const std::vector<CNavPathPoint>& path, float distance, CMatVector3& out) {
  if (path.empty()) return false;
  float covered = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const CMatVector3& a = path[i].position;
    const CMatVector3& b = path[i + 1].position;
    const float len = CMatVector3::Distance(a, b);
    // The strict comparison lets a distance that falls exactly on a corner end in the earlier
    // segment. For segments of 10 and 20, distance 15 skips the first and stops 5 / 20 = 0.25 into
    // the second.
    if (covered + len < distance) {
      covered += len;
      continue;
    }
    out = len > 0 ? a + (b - a) * ((distance - covered) / len) : a;
    return true;
  }
  out = path.back().position;
  return false;
}

bool GetPathPoseAtDistance(const std::vector<CNavPathPoint>& source, float distance, CNavPathPose& out) {
  const std::vector<CNavPathPoint> path = source;
  if (path.empty()) return false;
  // A single point has no direction: the pose is filled in, but the result is false.
  if (path.size() == 1) {
    out.position = path[0].position;
    out.direction = CMatVector3();
    out.flags = path[0].flags;
    return false;
  }
  float covered = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const CNavPathPoint& a = path[i];
    const CNavPathPoint& b = path[i + 1];
    const float len = CMatVector3::Distance(a.position, b.position);
    if (covered + len < distance) {
      covered += len;
      continue;
    }
    const float w = distance - covered;
    if (a.flags & kNavStraightPathOffMesh) {
      // A ladder or another link: straight up or down from the lower end.
      const bool up = b.position.y > a.position.y;
      const CMatVector3& low = up ? a.position : b.position;
      out.position = CMatVector3(low.x, a.position.y + (up ? w : -w), low.z);
      out.direction = b.position - a.position;
      out.flags = a.flags;
      return true;
    }
    const float t = len > 0 ? w / len : 0.0f;
    out.position = a.position + (b.position - a.position) * t;
    // This is the whole segment vector, not a unit vector, so its length varies with the segment.
    out.direction = b.position - a.position;
    out.flags = a.flags;
    // The first half of a segment belongs to the corner behind and the second half to the one
    // ahead, so the two arcs never compete on a short segment. With length 10, w = 4 rounds a and
    // w = 6 rounds b. The ends of the path have no second leg and stay sharp.
    if (w < kCornerRadius && i > 0 && t < 0.5f)
      RoundCorner(a.position, path[i - 1].position, b.position, out);
    else if (len - w < kCornerRadius && i + 2 < path.size() && t >= 0.5f)
      RoundCorner(b.position, a.position, path[i + 2].position, out);
    return true;
  }
  // Past the end the pose rests on the last point, facing horizontally along the last segment, and
  // counts as found.
  const CNavPathPoint& last = path.back();
  const CNavPathPoint& prev = path[path.size() - 2];
  out.position = last.position;
  CMatVector3 dir = last.position - prev.position;
  dir.y = 0;
  out.direction = NormalizedIfLong(dir);
  out.flags = prev.flags;
  return true;
}

void SmoothPath(std::vector<CNavPathPoint>& path, CNavMesh& mesh) {
  size_t anchor = 0;
  while (anchor + 2 < path.size()) {
    // After a cut the anchor stays, so the same point next tries to see one further on: if A sees
    // C, B goes and A is tested against D. A blocked ray moves the anchor on, so each pass brings
    // the end nearer.
    if (Raycast(mesh, 7, path[anchor].position, path[anchor + 2].position))
      path.erase(path.begin() + static_cast<std::ptrdiff_t>(anchor) + 1);
    else
      ++anchor;
  }
}

void AppendPathToRoute(const std::vector<CNavPathPoint>& path,
                       const std::function<void(const CMatVector2&)>& addPoint) {
  for (const CNavPathPoint& p : path) addPoint(CMatVector2(p.position.x, p.position.z));
}

float SignedAngle2D(const CMatVector2& a, const CMatVector2& b) {
  const CMatVector2 na = Normalized2D(a.x, a.y), nb = Normalized2D(b.x, b.y);
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns NaN;
  // hence the clamp. The cross product gives the sign: from (1, 0) to (0, -1) is -pi/2.
  const float angle = std::acos(std::clamp(na.x * nb.x + na.y * nb.y, -1.0f, 1.0f));
  return na.x * nb.y - na.y * nb.x < 0 ? -angle : angle;
}

}  // namespace Navigation
