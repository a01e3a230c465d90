/*
 * Builds a level's entities from a stream of records, then holds their saved states back for a
 * second step. The constructor returns early on a short read or an impossible count and sets
 * m_complete as its last act. ApplyEntityStates works once: it hands out the state chunks, then
 * empties the lists, whose bare pointers need the entities to stay alive until then.
 */
#include "game/game/CLevel.h"

#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseStream.h"
#include "game/visual/CEntityScene.h"

namespace Game {

namespace {

// Description id, 12 floats, three values, and the flag byte from version 2.
constexpr uint64_t kRecordSize = 4 + 12 * 4 + 3 * 4;

}  // namespace

CLevel::CLevel(const CDescriptionRegistry& registry, Visual::CEntityScene& scene, CBaseStreamIn& in,
               uint32_t variant, int version)
    : m_entities(std::make_unique<CEntityManager>(registry, scene)), m_swap(in.GetSwap()) {
  if (version >= 0)
    m_version = uint8_t(version);
  else if (!in.Read(&m_version, 1))
    return;
  const uint64_t recordSize = kRecordSize + (m_version >= 2 ? 1 : 0);
  uint32_t count = 0;
  in >> count;
  // A record takes 64 bytes, or 65 from version 2; testing the count first keeps a corrupt one
  // from reserving huge memory.
  if (!in.CanHold(count, recordSize)) return;
  m_withState.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t description = 0, id = 0, second = 0, mask = 0;
    CMatMatrix43 placement;
    uint8_t flags = 0;
    float values[12];
    in >> description;
    for (float& v : values) in >> v;
    in >> id >> second >> mask;
    if (m_version >= 2) in >> flags;
    if (in.HasFailed()) return;
    bool finite = true;
    for (float v : values) finite = finite && std::isfinite(v);
    if (!finite) continue;  // the record is consumed, no entity is made
    placement.translation = {values[0], values[1], values[2]};
    for (int r = 0; r < 3; ++r)
      placement.rotation.row[r] = {values[3 + 3 * r], values[4 + 3 * r], values[5 + 3 * r]};
    CStaticEntity* e = m_entities->CreateEntity(description, placement, id, second, 1);
    if (!e) continue;
    // With mask 2, variant 1 keeps the entity and variant 0 lists it for removal; the limit of 32
    // avoids an undefined shift.
    if (!(variant < 32 && (mask >> variant) & 1)) m_otherVariants.push_back(e);
    if (Visual::CStaticEntity* visual = e->GetVisualEntity()) {
      visual->SetRenderFlags(flags);
      m_withState.push_back(visual);
    }
  }
  uint32_t size = 0;
  in >> size;
  if (in.HasFailed() || size > in.Remaining()) return;
  m_states.resize(size);
  if (size && !in.Read(m_states.data(), size)) return;
  m_complete = true;
}

CLevel::~CLevel() = default;

void CLevel::ApplyEntityStates() {
  if (!m_statesPending) return;
  m_statesPending = false;
  CBaseMemoryStreamIn block(m_states.data(), uint32_t(m_states.size()), false, m_swap);
  // Chunks carry a size but no id, so they pair with entities by position; those of the other
  // variant must still be here to take theirs.
  for (Visual::CStaticEntity* e : m_withState) {
    uint16_t size = 0;
    block >> size;
    if (block.HasFailed() || size > block.Remaining()) break;
    CBaseMemoryStreamIn chunk(m_states.data() + block.Tell(), size, false, m_swap);
    // Skipping by the stated size finds the next chunk however much ReadState consumes.
    block.Skip(size);
    e->ReadState(chunk);
  }
  m_states.clear();
  m_withState.clear();
  for (CStaticEntity* e : m_otherVariants) m_entities->RemoveEntity(e);
  m_otherVariants.clear();
}

}  // namespace Game
