// The description of a physics body: collision shapes with local poses and materials, mass properties,
// damping, frozen axes, kinematic and static flags and the collision group. Turned into bodies by
// CPskMain::CreateActor, as often as wanted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CPskMain;
class CPskMaterial;
class CPskTriangleMesh;
class CPskShapeVisitor;

class CPskActorLayout {
 public:
  // The dimensions are the half extents; their signs are dropped.
  virtual void AddBox(CPskMaterial* material, const CMatVector3& dimensions, const CMatMatrix43& pose) = 0;
  virtual void AddSphere(CPskMaterial* material, float radius, const CMatMatrix43& pose) = 0;
  virtual void AddCapsule(CPskMaterial* material, float radius, float height, const CMatMatrix43& pose) = 0;
  virtual void AddTriangleMesh(CPskTriangleMesh* mesh) = 0;
  virtual void RemoveTriangleMesh(CPskTriangleMesh* mesh) = 0;
  // samples: countA x countB records of 6 bytes (signed 16-bit height, 8-bit slot into materials, three
  // bytes unused), sampleBytes long. The grid has countB rows along x and countA columns along z; its
  // sample (row i, column j) is record j * countB + i. scale: x between rows, y per height unit, z between
  // columns. False, with nothing added, when the counts or the data do not fit.
  virtual bool AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t countA, uint32_t countB,
                              const void* samples, uint32_t sampleBytes, const CMatVector3& scale,
                              float verticalExtent) = 0;
  // The operations on the body do nothing on a static layout.
  virtual void SetMass(float mass) = 0;
  virtual void SetMassPosition(const CMatVector3& position) = 0;
  virtual void SetDensity(float density) = 0;
  virtual void SetAngularDamping(float value) = 0;
  virtual void SetLinearDamping(float value) = 0;
  // 0, 1, 2 freeze the rotation about x, y, z; other values do nothing.
  virtual void FreezeRotation(int axis) = 0;
  virtual void SetKinematic(bool kinematic) = 0;
  virtual void VisitShapes(CPskShapeVisitor& visitor) = 0;
  virtual void Release() = 0;
  virtual bool IsValid() = 0;
  virtual ~CPskActorLayout() = default;

  // What a body block lost: shapes whose punctuation is broken, and shapes whose material is not defined.
  struct LoadLosses {
    int droppedShapes = 0;
    int unknownMaterials = 0;
  };
  // Reads one body block of a physics description script into layout; materials are found or made
  // through main. A shape with broken punctuation or an undefined material is dropped, and reading goes on
  // with the next word; answers what was dropped.
  static LoadLosses Load(CPskActorLayout* layout, const std::string& text, CPskMain& main);
};
