// scenebuild's description of a scene resource, a readable text turned into a ".crf" file:
//
//   # comment
//   meshfile <quality>            a "meshfile" variant (0 = any quality), written as version 6
//   submesh <r> <g> <b>           a sub-mesh with a mono-colour material of that colour
//   shadow                        the variant's shadow mesh (edges and triangle data are computed)
//   group <first> <count> <name>  a material group of the variant
//   geomesh [<name>]              the "geomesh" chunk, or a child of it ("collisionShape", ...)
//   v <x> <y> <z>                 a vertex of the sub-mesh, shadow mesh or geometry mesh above
//   t <a> <b> <c>                 a triangle of vertex indices, counted from 0 in that mesh
//   skeleton [rigid]              the "skeleton" chunk (soft skinning unless rigid); the bones follow
//   bone <name> <parent> <x> <y> <z>  a bone whose parent is an earlier bone's name or "-" for a root,
//                                 standing unrotated at (x, y, z) in model space at bind time
//   w <bone> <weight> ...         one to four bones and weights of the vertex above, scaled to sum 1
//
// Counts are checked: every index must name a vertex of its mesh, geometry meshes hold at most 65535
// vertices, and every mesh needs at least one triangle. With a skeleton, the sub-meshes get the lit
// single-colour material of their colour instead (its shaders skin; the mono-colour ones do not), with a
// vertex of their own per triangle corner carrying the face's normal; and every vertex of the sub-meshes,
// the shadow meshes and the first geometry mesh needs weights: sub-meshes get a joint list each (their
// bones in the order first used) in the "jointmap" chunk of their variant, the shadow mesh and the first
// geometry mesh ("skininfo") name skeleton bones directly.
//
// A clip description, turned into a ".caf" file:
//
//   clip <length> loop|clamp
//   track <bone> translation|rotation
//   k <time> <x> <y> <z> [<w>]    a key of the track above: a translation, or a rotation quaternion
//   a <time> <x> <y> <z> <degrees>  a rotation key by axis and angle
//   tangent <x> <y> <z> [<w>]     the tangent of the key above (0 when not given)
//
// Key times run from 0 to 1 over the clip and must not decrease within a track.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/scenewriter/CAnimationWriter.h"

struct SceneBuildMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<uint32_t> indices;
  // Per vertex, its bones and weights (empty without a skeleton).
  std::vector<std::vector<std::pair<std::string, float>>> weights;
};

struct SceneBuildBone {
  std::string name;
  int32_t parent = -1;
  std::array<float, 3> position{};
};

struct SceneBuildDescription {
  struct SubMesh {
    float color[3] = {1, 1, 1};
    SceneBuildMesh mesh;
  };
  struct Group {
    uint32_t first = 0, count = 0;
    std::string name;
  };
  struct Variant {
    uint32_t quality = 0;
    std::vector<SubMesh> subMeshes;
    bool hasShadow = false;
    SceneBuildMesh shadow;
    std::vector<Group> groups;
  };
  struct Geometry {
    std::string name;  // empty for the "geomesh" chunk itself
    SceneBuildMesh mesh;
  };
  std::vector<Variant> variants;
  std::vector<Geometry> geometry;
  bool hasSkeleton = false;
  uint8_t skeletonFlag = 1;  // 1 soft, 0 rigid skinning
  std::vector<SceneBuildBone> bones;
};

bool ParseSceneDescription(const std::string& text, SceneBuildDescription& out, std::string& error);
std::vector<uint8_t> BuildSceneResource(const SceneBuildDescription& description);
// What builds but will not look right: a shadow mesh with edges used by one triangle only casts a volume
// without sides along them, which counts wrong in the stencil buffer. One line per such shadow mesh.
std::vector<std::string> SceneBuildWarnings(const SceneBuildDescription& description);

struct SceneBuildClip {
  float length = 1.0f;
  uint32_t mode = 0;  // 0 clamped, 1 looping
  std::vector<ClipWriterTrack> tracks;
};

bool ParseClipDescription(const std::string& text, SceneBuildClip& out, std::string& error);
std::vector<uint8_t> BuildClipFile(const SceneBuildClip& clip);
