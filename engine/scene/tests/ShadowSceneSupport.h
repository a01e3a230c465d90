// Shared by the shadow tests of the scene: a resource holding the unit cube as its shadow mesh (with
// one-bone skinning), and a caster node that owns an optional pose.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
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
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
