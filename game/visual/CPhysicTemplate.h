// A template that describes a physics body: primitive shapes in its "default" part, cooked triangle
// meshes (".cpx" files) in any part, one actor layout per part.
#pragma once

#include <map>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "game/visual/CTemplate.h"

class CPskActor;
class CPskActorLayout;
class CPskMain;
class CPskTriangleMesh;

namespace Visual {

class CPhysicTemplate : public CTemplate {
 public:
  enum EBodyType : int32_t { kStatic = 0, kDynamic = 1, kKinematic = 2 };
  struct PartData {
    CPskActorLayout* layout = nullptr;  // owned
    std::vector<CPskTriangleMesh*> slots;
  };

  // Without physics the parts get no layouts and make no actors.
  CPhysicTemplate(CTemplateListener* listener, CBaseStreamIn& in, CPskMain* physics);
  ~CPhysicTemplate() override;

  bool ResolveAssets(CAssetManager& assets) override;
  void ReleaseAssets(CAssetManager& assets) override;

  // A new actor of the part's layout at pose, owned by the caller; null for an unknown part or a layout
  // that makes no valid body.
  CPskActor* CreatePartActor(uint16_t part, const CMatMatrix43& pose) const;

  // Only ".cpx" and ".CPX" name cooked meshes.
  static bool IsCookedMeshName(const std::string& name);
  int32_t GetBodyType() const { return m_bodyType; }
  const PartData* GetPartData(uint16_t part) const {
    auto it = m_data.find(int16_t(part));
    return it == m_data.end() ? nullptr : &it->second;
  }

 private:
  CPskMain* m_physics;
  int32_t m_bodyType = kStatic;
  std::map<int16_t, PartData> m_data;
};

}  // namespace Visual
