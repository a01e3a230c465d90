// The instance of a physic template: one physics body per shown part, kept at the instance's transform
// with the owner id and collision group the game gives it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "code_shared/base/CMatMatrix43.h"
#include "game/visual/CTemplateInstance.h"

class CPskActor;

namespace Visual {

class CPhysicTemplate;

class CPhysic : public CTemplateInstance {
 public:
  explicit CPhysic(CPhysicTemplate* physicTemplate);
  // Releases every body.
  ~CPhysic() override;

  void SetPartVisible(const std::string& part, bool visible) override;
  void ShowOnlyPart(const std::string& part) override;
  // Only remembers the part; its body is made by the first SetTransform.
  void ActivatePart(const char* part) override;
  // The first call places every body made so far and makes the remembered part's; later calls move all.
  // A non-finite transform moves nothing.
  void SetTransform(const CMatMatrix43& transform) override;

  void SetOwnerId(int32_t id);
  void SetCollisionGroup(uint16_t group);
  uint16_t GetCollisionGroup() const { return m_group; }
  void CreatePartActor(uint16_t part);
  void RemovePartActor(uint16_t part);

  const std::map<uint16_t, CPskActor*>& GetActors() const { return m_actors; }
  bool IsPending() const { return m_pending; }

 private:
  void PlaceActors();

  CPhysicTemplate* m_physicTemplate;
  std::string m_pendingPart;
  CMatMatrix43 m_transform;
  std::map<uint16_t, CPskActor*> m_actors;
  bool m_pending = true;
  int32_t m_ownerId = 0;
  uint16_t m_group = 0;
};

}  // namespace Visual
