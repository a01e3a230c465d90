// A cooked triangle mesh held by the back end; without a platform mesh when the data was refused.
#pragma once

#include "engine/physics/CPskTriangleMesh.h"
#include "platform/physx/NxPhysics.h"

class CPskTriangleMeshNX : public CPskTriangleMesh {
 public:
  // owns: the wrapper releases the mesh with itself (false for temporary views of a shape's mesh).
  CPskTriangleMeshNX(NxPhysicsSDK* sdk, NxTriangleMesh* mesh, bool owns = true)
      : m_sdk(sdk), m_mesh(mesh), m_owns(owns) {}

  void Release() override { delete this; }
  uint32_t GetTriangleCount() override;
  uint32_t GetVertexCount() override;
  uint32_t GetPageCount() override;
  CMatBox GetPageBounds(uint32_t page) override;
  void GetIndices(std::vector<int32_t>& out) override;
  void GetVertices(std::vector<CMatVector3>& out) override;
  ~CPskTriangleMeshNX() override;

  NxTriangleMesh* GetNxMesh() const { return m_mesh; }

 private:
  NxPhysicsSDK* m_sdk;
  NxTriangleMesh* m_mesh;
  bool m_owns;
};
