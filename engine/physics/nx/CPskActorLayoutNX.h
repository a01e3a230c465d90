// The back end's body description: the shape store and the platform actor and body descriptions.
#pragma once

#include <string>
#include <vector>

#include "engine/physics/CPskActorLayout.h"
#include "platform/physx/NxPhysics.h"

class CPskMainNX;

// The shapes of a layout: primitives and height fields, then triangle meshes, and the height fields the
// layout made (released with it).
struct CPskLayoutNX {
  NxPhysicsSDK* sdk = nullptr;
  std::vector<NxShapeDesc> primitives;
  std::vector<NxShapeDesc> meshes;
  std::vector<CPskTriangleMesh*> meshOwners;  // parallel to meshes
  std::vector<NxHeightField*> heightFields;
  uint16_t group = 0;
};

class CPskActorLayoutNX : public CPskActorLayout {
 public:
  CPskActorLayoutNX(NxPhysicsSDK* sdk, const std::string& name, bool isStatic, bool kinematic,
                    uint16_t group);

  void AddBox(CPskMaterial* material, const CMatVector3& dimensions, const CMatMatrix43& pose) override;
  void AddSphere(CPskMaterial* material, float radius, const CMatMatrix43& pose) override;
  void AddCapsule(CPskMaterial* material, float radius, float height, const CMatMatrix43& pose) override;
  void AddTriangleMesh(CPskTriangleMesh* mesh) override;
  void RemoveTriangleMesh(CPskTriangleMesh* mesh) override;
  bool AddHeightField(const std::vector<CPskMaterial*>& materials, uint32_t countA, uint32_t countB,
                      const void* samples, uint32_t sampleBytes, const CMatVector3& scale,
                      float verticalExtent) override;
  void SetMass(float mass) override;
  void SetMassPosition(const CMatVector3& position) override;
  void SetDensity(float density) override;
  void SetAngularDamping(float value) override;
  void SetLinearDamping(float value) override;
  void FreezeRotation(int axis) override;
  void SetKinematic(bool kinematic) override;
  void VisitShapes(CPskShapeVisitor& visitor) override;
  void Release() override { delete this; }
  bool IsValid() override;
  ~CPskActorLayoutNX() override;

  // The actor description at a pose: primitives first, then meshes.
  NxActorDesc BuildDesc(const CMatMatrix43& pose) const;
  bool IsStatic() const { return m_static; }
  bool IsKinematicBody() const { return !m_static && (m_body.flags & NX_BF_KINEMATIC) != 0; }
  const std::string& GetName() const { return m_name; }
  const NxBodyDesc& GetBodyDesc() const { return m_body; }
  const CPskLayoutNX& GetShapes() const { return m_shapes; }

  int32_t m_userValue = 0;  // set by description scripts

 private:
  bool m_static;
  std::string m_name;
  CPskLayoutNX m_shapes;
  float m_density = 0;
  NxBodyDesc m_body;
};
