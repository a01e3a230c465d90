/*
 * Reads primitive shapes from a stream into the actor layout of the "default" part and gives each
 * other part an empty layout. ResolveAssets later fills the slots from the physics cache and adds
 * each mesh to its part's layout, ReleaseAssets undoes that, and CreatePartActor makes bodies from
 * the layouts. The layouts are owned here; the meshes in the slots go back through the cache.
 */
#include "game/visual/CPhysicTemplate.h"

#include "code_shared/base/CBasePath.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "game/visual/CAssetManager.h"

namespace Visual {

namespace {

// The shape type, an empty material name, position, size and angles.
constexpr uint64_t kMinShapeBytes = 1 + 4 + 36;

struct ShapeEntry {
  uint8_t type = 0;
  std::string material;
  CMatVector3 position, size, angles;
};

CBaseStreamIn& operator>>(CBaseStreamIn& in, CMatVector3& v) { return in >> v.x >> v.y >> v.z; }

}  // namespace

CPhysicTemplate::CPhysicTemplate(CTemplateListener* listener, CBaseStreamIn& in, CPskMain* physics)
    : CTemplate(listener, kTemplatePhysic, in), m_physics(physics) {
  if (!IsComplete()) return;
  uint8_t ignored = 0, count = 0, bodyType = 0;
  in >> ignored >> count >> bodyType;
  // The check comes before the vector is sized: 3 shapes need at least 3 x 41 = 123 bytes, so a
  // stream with 100 left is rejected here.
  if (in.HasFailed() || count * kMinShapeBytes > in.Remaining()) {
    MarkIncomplete();
    return;
  }
  m_bodyType = bodyType;
  // All shapes are read before a layout exists, so a stream that ends early leaves nothing to
  // release.
  std::vector<ShapeEntry> shapes(count);
  for (ShapeEntry& s : shapes) {
    in >> s.type >> s.material >> s.position >> s.size >> s.angles;
    if (in.HasFailed()) {
      MarkIncomplete();
      return;
    }
  }
  const bool isStatic = m_bodyType == kStatic, kinematic = m_bodyType == kKinematic;
  CPskActorLayout* main =
      m_physics ? m_physics->CreateActorLayout(GetName(), isStatic, kinematic, 0) : nullptr;
  if (main) {
    if (m_bodyType == kDynamic) main->SetDensity(1.0f);
    for (const ShapeEntry& s : shapes) {
      CPskMaterial* material = m_physics->GetMaterial(s.material);
      if (!material) material = m_physics->CreateMaterial(s.material);
      CMatMatrix43 pose(CMatMatrix33::FromEulerAngles(s.angles.x, s.angles.y, s.angles.z).Transposed(),
                        s.position);
      if (s.type == 0) {
        main->AddBox(material, s.size, pose);
      } else if (s.type == 1) {
        pose.rotation = CMatMatrix33();  // a sphere has no orientation
        main->AddSphere(material, s.size.x, pose);
      } else if (s.type == 2) {
        // The stored y is doubled: 0.75 is passed on as 1.5. Types other than 0, 1 and 2 add no
        // shape.
        main->AddCapsule(material, s.size.x, 2.0f * s.size.y, pose);
      }
    }
  }
  // Without a part of that name the primitives live in a hidden "default" entry.
  const int16_t defaultIndex = IndexOfName("default");
  m_data[defaultIndex].layout = main;
  for (const auto& [index, part] : GetParts()) {
    PartData& data = m_data[index];
    // The default entry already has its layout from above; replacing it would lose the primitives
    // and leak that layout.
    if (index != defaultIndex && m_physics)
      data.layout = m_physics->CreateActorLayout(GetName(), isStatic, kinematic, 0);
    data.slots.assign(part.assetNames.size(), nullptr);
  }
}

CPhysicTemplate::~CPhysicTemplate() {
  for (auto& [index, data] : m_data)
    if (data.layout) data.layout->Release();
}

bool CPhysicTemplate::IsCookedMeshName(const std::string& name) {
  const CBasePath path(name);
  const std::string& extension = path.GetExtension();
  return extension == ".cpx" || extension == ".CPX";
}

bool CPhysicTemplate::ResolveAssets(CAssetManager& assets) {
  bool all = true;
  for (const auto& [index, part] : GetParts()) {
    PartData& data = m_data[index];
    for (size_t i = 0; i < data.slots.size() && i < part.assetNames.size(); ++i) {
      // Filled slots are skipped, so a repeated call retries only the missing ones and adds no
      // mesh to a layout twice. A name that is not a cooked mesh stays null and keeps the result
      // false.
      if (!data.slots[i] && IsCookedMeshName(part.assetNames[i])) {
        data.slots[i] = assets.GetPhysicCache().Acquire(part.assetNames[i]);
        if (data.slots[i] && data.layout) data.layout->AddTriangleMesh(data.slots[i]);
      }
      if (!data.slots[i]) all = false;
    }
  }
  return all;
}

void CPhysicTemplate::ReleaseAssets(CAssetManager& assets) {
  for (const auto& [index, part] : GetParts()) {
    PartData& data = m_data[index];
    // The callback reads the slot, so it has to run before the slot is cleared.
    EmptySlots(assets.GetPhysicCache(), part, data.slots, [&](size_t i) {
      if (data.layout) data.layout->RemoveTriangleMesh(data.slots[i]);
    });
  }
}

CPskActor* CPhysicTemplate::CreatePartActor(uint16_t part, const CMatMatrix43& pose) const {
  auto it = m_data.find(int16_t(part));
  if (it == m_data.end() || !it->second.layout || !m_physics || !it->second.layout->IsValid()) return nullptr;
  return m_physics->CreateActor(it->second.layout, pose);
}

}  // namespace Visual
