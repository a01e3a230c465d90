// Base of every drawable thing in a scene: a transform, a local and a world box, the flag word the render
// list and the shadow workers read, and the fixed set of virtual operations through which the render list
// asks a node for its render items. Nodes come from the small-object pool.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatRay.h"

class CAniSkeletonPose;
class CDspContext;
class CDspMaterial;
class CDspMesh;
class CDspMaterialDynamicData;
class CDspShadowMap;
class CDspView;
class CScnList;
class CScnResource;
struct CScnItemData;
struct CScnObjectRecord;

// Node flag bits; 16 to 31 are set at construction and carried along unchanged.
enum : uint32_t {
  kScnNodeDrawable = 0x1,
  kScnNodeListParticipant = 0x2,
  kScnNodeUnlit = 0x8,
  kScnNodeShadowCaster = 0x10,
  kScnNodeNotShadowed = 0x20,
  kScnNodeDrawsItself = 0x40,
  kScnNodeShadowCasterBias = 0x80,
  kScnNodeBehindTranslucent = 0x100,
  kScnNodeBlended = 0x200,
  kScnNodeWater = 0x4000,
  kScnNodeHidden = 0x8000,
  kScnNodeInitialFlags = 0xffff0200u,
};

inline constexpr uint8_t kScnNodeRecordVersion = 2;
inline constexpr uint32_t kScnNodeRecordSize = 81;    // version 2
inline constexpr uint32_t kScnNodeRecordSizeV1 = 77;  // without the shadow length

// The ray-test answer {hit, numerator, denominator} of the nearest hit.
using CScnHit = CDspRayPlaneCrossing;

// A transform is stored as its translation row, then its rotation rows; a box as minimum, then maximum.
void WriteScnTransform(CBaseStreamOut& out, const CMatMatrix43& m);
bool ReadScnTransform(CBaseStreamIn& in, CMatMatrix43& m);
void WriteScnBox(CBaseStreamOut& out, const CMatBox& box);
bool ReadScnBox(CBaseStreamIn& in, CMatBox& box);

class CScnNode : public CBaseSmallObject {
 public:
  CScnNode() = default;
  explicit CScnNode(const CMatMatrix43& transform) : m_transform(transform) {}
  CScnNode(const CScnNode&) = delete;
  CScnNode& operator=(const CScnNode&) = delete;

  // The operations in their fixed order.
  ~CScnNode() override = default;
  virtual CScnHit Raycast(const CMatRay& ray);
  virtual int GetGroupKey() { return -1; }
  virtual void Write(CBaseStreamOut& out);
  // False, with the node unchanged, when the record is cut short.
  virtual bool Read(CBaseStreamIn& in);
  virtual bool GetDistance(const CMatVector3& point, float scale, float& distance);
  virtual void Update(float /*time*/) {}
  virtual const void* GetMaterialOverrides() { return nullptr; }
  virtual const void* GetMaterialOverrides2() { return nullptr; }
  virtual CScnResource* GetResource() { return nullptr; }
  virtual CAniSkeletonPose* GetSkeletonPose() { return nullptr; }
  virtual void AddGrouped(void* /*group*/) {}
  virtual CDspMaterialDynamicData* GetDynamicMaterialData() { return nullptr; }
  virtual void UpdateBounds() = 0;
  virtual void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) = 0;
  virtual void AddShadowCasters(CDspShadowMap& /*shadowMap*/) {}
  virtual void Render(CDspView& /*view*/, CDspContext* /*context*/) {}
  virtual void OnTransformChanged() {}
  // A new node of the same kind on the same data, owned by the caller; null for a kind that cannot be copied.
  virtual CScnNode* Clone() { return nullptr; }

  // World box = the box around the local box's corners under the transform.
  void UpdateWorldBox() { m_worldBox = m_localBox.Transformed(m_transform); }
  void RefreshBounds() {
    UpdateBounds();
    UpdateWorldBox();
  }
  void SetTransform(const CMatMatrix43& transform, bool notify);
  void CopyFrom(CScnNode& other);
  // Hands one item to the list (CScnList::AddRenderItem); volume-effect instances add their item this way.
  void AddRenderItem(CScnList& list, CScnObjectRecord* record, CDspMesh* mesh, CDspMaterial* material,
                     CDspMaterialDynamicData* dynamicData, const CScnItemData* data);
  // The world box keeps its old value until the next update.
  void SetBounds(const CMatBox& box) { m_localBox = box; }

  const CMatMatrix43& GetTransform() const { return m_transform; }
  const CMatBox& GetLocalBox() const { return m_localBox; }
  const CMatBox& GetWorldBox() const { return m_worldBox; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  float GetShadowLength() const { return m_shadowLength; }
  void SetShadowLength(float length) { m_shadowLength = length; }
  uint8_t GetStoredVersion() const { return m_storedVersion; }

 protected:
  CMatMatrix43 m_transform;
  uint8_t m_storedVersion = 0;
  CMatBox m_localBox{{-1, -1, -1}, {1, 1, 1}};
  CMatBox m_worldBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  uint32_t m_flags = kScnNodeInitialFlags;
  float m_shadowLength = 0.0f;
};
