// A unit cube's shadow data (8 corners, 12 outward triangles, the edges and triangle blocks the scene
// writer computes) for the shadow volume tests of the display and the scene.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "tools/scenewriter/CMeshFileWriter.h"

struct ShadowVolumeTestCube {
  std::vector<CMatVector4> positions;
  std::vector<uint16_t> indices;
  CDspShadowEdgeList edges;
  CDspShadowTriangles triangles;
  MeshFileDescription description;

  // Corners from -h to h (and centre offset), wound so that (b - a) x (c - a) points outwards.
  explicit ShadowVolumeTestCube(float h = 0.5f, std::array<float, 3> centre = {0, 0, 0}) {
    std::vector<std::array<float, 3>> p;
    for (int i = 0; i < 8; ++i)
      p.push_back(
          {centre[0] + ((i & 1) ? h : -h), centre[1] + ((i & 2) ? h : -h), centre[2] + ((i & 4) ? h : -h)});
    // Corner index bits: 1 x, 2 y, 4 z.
    const std::vector<uint32_t> tris = {
        0, 2, 3, 0, 3, 1,  // -z
        4, 5, 7, 4, 7, 6,  // +z
        0, 4, 6, 0, 6, 2,  // -x
        1, 3, 7, 1, 7, 5,  // +x
        0, 1, 5, 0, 5, 4,  // -y
        2, 6, 7, 2, 7, 3,  // +y
    };
    description.version = 6;
    description.hasShadowMesh = true;
    description.shadowMesh = MakeStaticMesh(p, tris, PositionStream(p));
    ComputeShadowData(description);
    for (const auto& q : p) positions.push_back({q[0], q[1], q[2], 1.0f});
    for (uint32_t i : tris) indices.push_back(uint16_t(i));
    for (const ShadowEdgeRecord& e : description.shadowEdges)
      edges.edges.Add({{e.vertices[0], e.vertices[1]}, {e.triangles[0], e.triangles[1]}});
    triangles.triangleCount = description.shadowTriangleCount;
    for (const auto& n : description.shadowNormals) triangles.normals.Add({n[0], n[1], n[2], n[3]});
    for (const auto& c : description.shadowCentres) triangles.centres.Add({c[0], c[1], c[2], c[3]});
  }
};
