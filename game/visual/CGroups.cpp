/*
 * Reads a level's groups as records of ids and later turns them into groups of live pieces. The
 * constructor checks the counts against the bytes left before it allocates, and any failure leaves
 * no records. Resolve has to run once the entities and patches exist, since it skips ids it cannot
 * find. It also destroys the earlier groups, which ends the life of CGroup pointers handed out by
 * the Find methods. A group holds references on its entities, but only plain pointers to its
 * patches.
 */
#include "game/visual/CGroups.h"

#include <algorithm>
#include <cctype>

#include "code_shared/base/CBaseStream.h"
#include "engine/physics/CPskActor.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/terrain/CPatch.h"
#include "game/visual/terrain/CWorld.h"

namespace Visual {

namespace {

// Value, name length and three list counts: the least a record can take.
constexpr uint64_t kGroupRecordMinBytes = 4 + 4 + 3 * 4;

bool ReadIdList(CBaseStreamIn& in, std::vector<uint32_t>& ids) {
  uint32_t n = 0;
  in >> n;
  // The count is checked before anything is reserved for it.
  if (!in.CanHold(n, 4)) {
    in.MarkFailed();
    return false;
  }
  ids.resize(n);
  for (uint32_t& id : ids) in >> id;
  return !in.HasFailed();
}

// Both strings must have at least count characters; FindGroupsByPrefix compares the sizes first.
// The casts are needed because tolower is undefined for negative char values.
bool SameLetters(const std::string& a, const std::string& b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

CGroup::~CGroup() {
  for (CStaticEntity* e : m_entities) e->Release();
}

// An entity added twice is listed twice with two references, and the destructor releases one per
// entry, so the count balances.
void CGroup::AddEntity(CStaticEntity* entity) {
  entity->AddRef();
  m_entities.push_back(entity);
}

CStaticEntity* CGroup::FindEntity(uint32_t id) const {
  for (CStaticEntity* e : m_entities)
    if (e->GetId() == id) return e;
  return nullptr;
}

PatchGround::CPatch* CGroup::FindPatch(uint32_t id) const {
  for (PatchGround::CPatch* p : m_patches)
    if (p->GetId() == id) return p;
  return nullptr;
}

void CGroup::SetHidden(bool hidden) {
  for (CStaticEntity* e : m_entities) e->SetFlag(kEntityHidden, hidden);
  for (PatchGround::CPatch* p : m_patches) p->SetFlag(kPatchShown, !hidden);
}

void CGroup::SetCollisionGroup(uint16_t group) {
  for (CStaticEntity* e : m_entities)
    if (CPhysic* physic = e->GetPhysic()) physic->SetCollisionGroup(group);
  for (PatchGround::CPatch* p : m_patches)
    if (CPskActor* actor = p->GetActor()) actor->SetGroup(group);
}

CGroups::CGroups(CBaseStreamIn& in) {
  uint32_t count = 0;
  in >> m_version >> count;
  // A record takes at least 20 bytes, so a count of 1000 is refused unless 20000 bytes are left.
  if (!in.CanHold(count, kGroupRecordMinBytes)) {
    in.MarkFailed();
    return;
  }
  // Versions up to 1 store one list after the entity and patch ids, version 2 stores two, later
  // ones three. Lists that are not stored stay empty.
  const int extraLists = m_version > 2 ? 3 : m_version > 1 ? 2 : 1;
  m_records.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Record r;
    in >> r.value >> r.name;
    // Reading stops at the first failed list, because anything after it would be read from the
    // wrong place.
    bool whole = !in.HasFailed() && ReadIdList(in, r.entityIds) && ReadIdList(in, r.patchIds);
    for (int l = 0; whole && l < extraLists; ++l) whole = ReadIdList(in, r.lists[l]);
    if (!whole) {
      // A cut part is no part: nothing of it is kept.
      in.MarkFailed();
      m_records.clear();
      return;
    }
    m_records.push_back(std::move(r));
  }
}

CGroups::~CGroups() {
  m_groups.clear();
  m_records.clear();
}

void CGroups::Resolve(CEntityScene& entities, CWaterScene*, PatchGround::CWorld* terrain, CLightScene*) {
  m_groups.clear();
  for (const Record& r : m_records) {
    auto group = std::make_unique<CGroup>(r.name);
    for (uint32_t id : r.entityIds)
      if (CStaticEntity* e = entities.FindStaticEntity(id)) group->AddEntity(e);
    // Without terrain the groups are still made, with their entities alone.
    if (terrain != nullptr)
      for (uint32_t id : r.patchIds)
        if (PatchGround::CPatch* p = terrain->FindPatchById(id)) group->AddPatch(p);
    m_groups.push_back(std::move(group));
  }
  m_resolved = true;
}

void CGroups::FindGroups(const std::vector<std::string>& names, std::vector<CGroup*>& out) const {
  for (const auto& g : m_groups)
    if (std::find(names.begin(), names.end(), g->GetName()) != names.end()) out.push_back(g.get());
}

// An empty prefix matches every group.
void CGroups::FindGroupsByPrefix(const std::string& prefix, std::vector<CGroup*>& out) const {
  for (const auto& g : m_groups)
    if (g->GetName().size() >= prefix.size() && SameLetters(g->GetName(), prefix, prefix.size()))
      out.push_back(g.get());
}

}  // namespace Visual
