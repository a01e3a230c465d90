/*
 * Serialises a level's groups into one byte vector: the version and the group count, then each
 * group's value, name and id lists, with every list led by its 32-bit count.
 */
#include "tools/visualwriter/CFmtGroupsWriter.h"

#include "code_shared/base/CBaseMemoryStreamOut.h"

namespace CFmtGroupsWriter {

std::vector<uint8_t> Write(const CFmtGroups& groups) {
  CBaseMemoryStreamOut out;
  auto list = [&out](const std::vector<uint32_t>& ids) {
    out << uint32_t(ids.size());
    for (uint32_t id : ids) out << id;
  };
  out << groups.version << uint32_t(groups.groups.size());
  // Version 3 and up store three further lists, version 2 two and lower versions one, so a version
  // 2 group carries four lists with the entity and patch ids.
  const int extra = groups.version > 2 ? 3 : groups.version > 1 ? 2 : 1;
  for (const CFmtGroup& g : groups.groups) {
    out << g.value << g.name;
    list(g.entityIds);
    list(g.patchIds);
    for (int l = 0; l < extra; ++l) list(g.lists[l]);
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace CFmtGroupsWriter
