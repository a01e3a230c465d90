// Shared by the shadow tests of the scene: a resource holding the unit cube as its shadow mesh (with
// one-bone skinning), and a caster node that owns an optional pose.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/tests/ShadowVolumeTestCube.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnResource.h"
#include "tools/scenewriter/CChunkFileWriter.h"

// A resource file whose mesh file has the cube (of half size h) as its shadow mesh.
// A spare vertex no triangle uses tells two such meshes apart by their counts.
inline std::unique_ptr<CScnResource> MakeShadowCubeResource(const std::string& name, float h = 0.5f,
                                                            bool spareVertex = false) {
  ShadowVolumeTestCube cube(h);
  MeshFileDescription d = cube.description;
  const int vertices = spareVertex ? 9 : 8;
  if (spareVertex) {
    std::vector<std::array<float, 3>> p;
    for (const CMatVector4& q : cube.positions) p.push_back({q.x, q.y, q.z});
    p.push_back({0, 0, 0});
    std::vector<uint32_t> tris(cube.indices.begin(), cube.indices.end());
    d.shadowMesh = MakeStaticMesh(p, tris, PositionStream(p));
  }
  d.boxMin = {-h, -h, -h};
  d.boxMax = {h, h, h};
  d.shadowMesh.streams.push_back({0xC, 8, {}, {}, 0});
  for (int v = 0; v < vertices; ++v)
    d.shadowMesh.streams[1].bytes.insert(d.shadowMesh.streams[1].bytes.end(), {255, 0, 0, 0, 0, 0, 0, 0});
  CChunkFileWriter w;
  w.Root().Add("meshfile", WriteMeshFileChunk(d), 0);
  const std::vector<uint8_t> bytes = w.Write();
  const std::string path = name + ".crf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return std::make_unique<CScnResource>(path, 0);
}

// A resource whose shadow mesh is a closed sphere of radius r (rings x segments, poles shared), skinned to
// one bone: enough vertices that the generator is still extruding when a test tears the pipeline down.
inline std::unique_ptr<CScnResource> MakeShadowSphereResource(const std::string& name, int rings = 24,
                                                              int segments = 48, float r = 0.5f) {
  std::vector<std::array<float, 3>> p;
  p.push_back({0, r, 0});
  for (int i = 1; i < rings; ++i) {
    const float a = 3.1415927f * float(i) / float(rings);
    for (int j = 0; j < segments; ++j) {
      const float b = 6.2831855f * float(j) / float(segments);
      p.push_back({r * std::sin(a) * std::cos(b), r * std::cos(a), r * std::sin(a) * std::sin(b)});
    }
  }
  p.push_back({0, -r, 0});
  const uint32_t bottom = uint32_t(p.size() - 1);
  auto ring = [segments](int i, int j) { return uint32_t(1 + (i - 1) * segments + (j % segments)); };
  std::vector<uint32_t> tris;
  // Wound outwards: (b - a) x (c - a) points away from the centre.
  auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    const auto& A = p[a];
    const auto& B = p[b];
    const auto& C = p[c];
    const float u[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]},
                v[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float m[3] = {A[0] + B[0] + C[0], A[1] + B[1] + C[1], A[2] + B[2] + C[2]};
    if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0) std::swap(b, c);
    tris.insert(tris.end(), {a, b, c});
  };
  for (int j = 0; j < segments; ++j) {
    add(0, ring(1, j), ring(1, j + 1));
    add(bottom, ring(rings - 1, j + 1), ring(rings - 1, j));
  }
  for (int i = 1; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      add(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
      add(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
    }
  MeshFileDescription d;
  d.version = 6;
  d.hasShadowMesh = true;
  d.shadowMesh = MakeStaticMesh(p, tris, PositionStream(p));
  ComputeShadowData(d);
  d.boxMin = {-r, -r, -r};
  d.boxMax = {r, r, r};
  d.shadowMesh.streams.push_back({0xC, 8, {}, {}, 0});
  for (size_t v = 0; v < p.size(); ++v)
    d.shadowMesh.streams[1].bytes.insert(d.shadowMesh.streams[1].bytes.end(), {255, 0, 0, 0, 0, 0, 0, 0});
  CChunkFileWriter w;
  w.Root().Add("meshfile", WriteMeshFileChunk(d), 0);
  const std::vector<uint8_t> bytes = w.Write();
  const std::string path = name + ".crf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return std::make_unique<CScnResource>(path, 0);
}

// A shadow caster at a position; with a skeleton it owns a one-bone pose.
class ShadowTestCaster : public CScnNode {
 public:
  ShadowTestCaster(CScnResource* resource, const CMatVector3& at, uint32_t flags = kScnNodeShadowCaster,
                   bool animated = false)
      : m_resource(resource) {
    m_flags = (m_flags & ~0xFFFFu) | flags;
    m_localBox = CMatBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    m_shadowLength = 38.0f;
    MoveTo(at);
    if (animated) {
      m_skeleton = std::make_unique<CAniSkeleton>(std::vector<int32_t>{-1});
      m_pose = std::make_unique<CAniSkeletonPose>(*m_skeleton);
    }
  }
  void MoveTo(const CMatVector3& at) {
    m_transform.translation = at;
    UpdateWorldBox();
  }
  CScnResource* GetResource() override { return m_resource; }
  CAniSkeletonPose* GetSkeletonPose() override { return m_pose.get(); }
  void UpdateBounds() override {}
  void AddToRenderList(CScnList&, CDspContext*, CScnObjectRecord*) override {}

 private:
  CScnResource* m_resource;
  std::unique_ptr<CAniSkeleton> m_skeleton;
  std::unique_ptr<CAniSkeletonPose> m_pose;
};
