// The everyday navigation questions of the rules and the AI as free functions: they pick the search
// extents and filter class, build and measure corner paths, walk along a path to a distance (rounding
// corners for previews and patrols) and thin a path out by straight rays. World units throughout.
#pragma once

#include <functional>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Navigation {

// Where a walk along a path arrives: position, direction of travel and the flags of the segment's start.
struct CNavPathPose {
  CMatVector3 position;
  CMatVector3 direction;
  uint32_t flags = 0;
};

void ToNavUnits(float& value);
void ToNavUnits(CMatVector3& value);
void FromNavUnits(float& value);
void FromNavUnits(CMatVector3& value);

// Both points are snapped onto the mesh in place.
bool HasPath(CNavMesh& mesh, CMatVector3& from, CMatVector3& to, int filterClass);
bool FindNearestPoint(int extentsIndex, CNavMesh& mesh, CMatVector3& position, uint32_t& polygon,
                      int filterClass);
// Area of the polygon under the position within (10, 500, 10) world units; 7 when none.
uint8_t GetAreaAt(CNavMesh& mesh, const CMatVector3& position);
// True when the straight way is clear.
bool Raycast(CNavMesh& mesh, int filterClass, const CMatVector3& from, const CMatVector3& to);
bool FindDistanceToWall(CNavMesh& mesh, const CMatVector3& position, float& distance, float radius,
                        int filterClass);
CNavQueryFilterSettings& GetQueryFilterSettings(CNavQueryFilterSettings& out, int filterClass);

std::vector<CNavPathPoint> MakeStraightPath(const CMatVector3& from, const CMatVector3& to);
float GetPathLength(const std::vector<CNavPathPoint>& path);
// The point at distance along the path; beyond its end the last point and false.
bool GetPathPointAtDistance(const std::vector<CNavPathPoint>& path, float distance, CMatVector3& out);
// Like the point, with direction and flags; corners are rounded with radius 7.5 and off-mesh links
// (ladders) are climbed straight up or down.
bool GetPathPoseAtDistance(const std::vector<CNavPathPoint>& path, float distance, CNavPathPose& out);
// Drops every corner that a straight ray can cut; the first and last points stay.
void SmoothPath(std::vector<CNavPathPoint>& path, CNavMesh& mesh);
// Hands every point's (x, z) in order to the route's add-point operation.
void AppendPathToRoute(const std::vector<CNavPathPoint>& path,
                       const std::function<void(const CMatVector2&)>& addPoint);
// The angle from a to b in [-pi, pi].
float SignedAngle2D(const CMatVector2& a, const CMatVector2& b);

}  // namespace Navigation
