// Named sets of a level's visual pieces (the entities and terrain patches of one building, a roof), read
// as lists of ids with the level's visual section and resolved once, in the level's first update, into
// groups that point at the live entities and patches, so the game can hide them together, give them a
// collision group or find one of them by id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamIn;

namespace PatchGround {
class CPatch;
class CWorld;
}  // namespace PatchGround

namespace Visual {

class CEntityScene;
class CLightScene;
class CStaticEntity;
class CWaterScene;

class CGroup {
 public:
  // Entity flag set while the group is hidden; patch flag set while it is shown.
  static constexpr uint16_t kEntityHidden = 2;
  static constexpr uint8_t kPatchShown = 4;

  explicit CGroup(const std::string& name) : m_name(name) {}
  // Releases the reference held on every entity.
  ~CGroup();
  CGroup(const CGroup&) = delete;
  CGroup& operator=(const CGroup&) = delete;

  // Takes a reference on the entity.
  void AddEntity(CStaticEntity* entity);
  void AddPatch(PatchGround::CPatch* patch) { m_patches.push_back(patch); }
  // The first entity or patch of that id, null when there is none.
  CStaticEntity* FindEntity(uint32_t id) const;
  PatchGround::CPatch* FindPatch(uint32_t id) const;
  void SetHidden(bool hidden);
  // Every entity's physics (entities without physics are skipped) and every patch's actor.
  void SetCollisionGroup(uint16_t group);

  const std::string& GetName() const { return m_name; }
  const std::vector<CStaticEntity*>& GetEntities() const { return m_entities; }
  const std::vector<PatchGround::CPatch*>& GetPatches() const { return m_patches; }

 private:
  std::string m_name;
  std::vector<CStaticEntity*> m_entities;
  std::vector<PatchGround::CPatch*> m_patches;  // the terrain world's
};

class CGroups {
 public:
  // One group as stored: the entity and patch ids, three further id lists kept as read, and a value.
  struct Record {
    uint32_t value = 0;
    std::string name;
    std::vector<uint32_t> entityIds;
    std::vector<uint32_t> patchIds;
    std::vector<uint32_t> lists[3];  // the third, fourth (version 2 on) and fifth (version 3 on)
  };

  // Reads the groups part of the visual section. A cut part, or a count or name longer than the bytes
  // left, leaves no groups and the stream failed.
  explicit CGroups(CBaseStreamIn& in);
  virtual ~CGroups();
  CGroups(const CGroups&) = delete;
  CGroups& operator=(const CGroups&) = delete;

  // Makes one group per record from the entities and patches that exist (ids without one are skipped);
  // earlier groups go first. The water and light scenes are not used. terrain may be null.
  void Resolve(CEntityScene& entities, CWaterScene* water, PatchGround::CWorld* terrain, CLightScene* lights);
  bool IsResolved() const { return m_resolved; }

  // Appends every group whose name equals one of the names (exactly), in group order, each once.
  void FindGroups(const std::vector<std::string>& names, std::vector<CGroup*>& out) const;
  // Appends every group whose name begins with the prefix, letter case ignored, in group order.
  void FindGroupsByPrefix(const std::string& prefix, std::vector<CGroup*>& out) const;

  uint32_t GetVersion() const { return m_version; }
  const std::vector<Record>& GetRecords() const { return m_records; }
  const std::vector<std::unique_ptr<CGroup>>& GetGroups() const { return m_groups; }

 private:
  bool m_resolved = false;
  uint32_t m_version = 0;
  std::vector<Record> m_records;
  std::vector<std::unique_ptr<CGroup>> m_groups;
};

}  // namespace Visual
