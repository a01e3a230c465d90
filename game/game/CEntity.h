// A game entity of a level: its description and, for the static kind, the visual entity it holds a
// reference on.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"

namespace Visual {
class CStaticEntity;
struct CEntityHit;
}  // namespace Visual

namespace Game {

class CEntityDescription;

class CEntity {
 public:
  enum : uint32_t { kDisabled = 2 };

  explicit CEntity(const CEntityDescription& description) : m_description(&description) {}
  virtual ~CEntity() = default;
  CEntity(const CEntity&) = delete;
  CEntity& operator=(const CEntity&) = delete;

  virtual Visual::CStaticEntity* GetVisualEntity() const { return nullptr; }
  // Every frame for the updated entities; false lets the entity go.
  virtual bool IsEnabled(float /*seconds*/) const { return !(m_flags & kDisabled); }
  virtual void ReleaseVisual() {}

  const CEntityDescription& GetDescription() const { return *m_description; }
  uint32_t flags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }

 private:
  const CEntityDescription* m_description;
  uint32_t m_flags = 0;
};

// Holds one reference on the visual entity it makes from its description's templates.
class CStaticEntity : public CEntity {
 public:
  // physics: false makes the visual entity without a body.
  CStaticEntity(const CEntityDescription& description, const CMatMatrix43& placement, uint32_t id,
                uint32_t ownerValue, bool physics);
  ~CStaticEntity() override;

  Visual::CStaticEntity* GetVisualEntity() const override { return m_visual; }
  // Marks the visual entity for removal and drops the reference.
  void ReleaseVisual() override;
  // Passes the record to the visual entity's parts; nothing without a visual entity.
  void ApplyHit(const Visual::CEntityHit& hit);

 private:
  Visual::CStaticEntity* m_visual = nullptr;
};

}  // namespace Game
