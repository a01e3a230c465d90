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
//
// Counts are checked: every index must name a vertex of its mesh, geometry meshes hold at most 65535
// vertices, and every mesh needs at least one triangle.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SceneBuildMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<uint32_t> indices;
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
};

bool ParseSceneDescription(const std::string& text, SceneBuildDescription& out, std::string& error);
std::vector<uint8_t> BuildSceneResource(const SceneBuildDescription& description);
