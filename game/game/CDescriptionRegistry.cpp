#include "game/game/CDescriptionRegistry.h"

#include "code_shared/base/CBaseStream.h"

namespace Game {

namespace {

// The least bytes a record takes: id, flag, empty name; id, three bytes, empty name, value, five ids.
constexpr uint64_t kMinNameRecord = 4 + 1 + 4;
constexpr uint64_t kMinDescriptionRecord = 4 + 3 + 4 + 4 + 5 * 4;

}  // namespace

bool CDescriptionRegistry::Load(CBaseStreamIn& in) {
  uint8_t header = 0;
  uint32_t count = 0;
  in >> header >> count;
  if (!in.CanHold(count, kMinNameRecord)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    Name n;
    in >> id >> n.flag >> n.name;
    if (in.HasFailed()) return false;
    m_names[id] = std::move(n);
  }
  in >> header >> count;
  if (!in.CanHold(count, kMinDescriptionRecord)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    auto d = std::make_unique<CEntityStaticDescription>();
    uint8_t skipped[2];
    in >> d->id >> skipped[0] >> skipped[1] >> d->kind >> d->name >> d->value;
    if (in.HasFailed() || !d->templates.Read(m_templates, in)) return false;
    m_descriptions[d->id] = std::move(d);
  }
  return true;
}

}  // namespace Game
