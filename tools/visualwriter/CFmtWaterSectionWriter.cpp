/*
 * Serialises a water section, taking the node record of an instance from the Write of a temporary
 * CScnWaterMeshNode, so that its layout is defined in the node class and not repeated here.
 */
#include "tools/visualwriter/CFmtWaterSectionWriter.h"

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/scene/CScnWaterMeshNode.h"

namespace CFmtWaterSectionWriter {

std::vector<uint8_t> Write(const CFmtWaterSection& section) {
  CBaseMemoryStreamOut out;
  out << section.version << uint32_t(section.instances.size());
  for (const CFmtWaterInstance& w : section.instances) {
    out << w.id << w.templateId << w.columns << w.rows << w.cellSize;
    // The two version tests overlap: version 3 gets the three zero words and then kind, versions 1
    // and 2 get just the zeros.
    if (section.version <= 3) out << uint32_t(0) << uint32_t(0) << uint32_t(0);
    if (section.version >= 3) out << w.kind;
    CMatMatrix43 transform;
    transform.translation = CMatVector3(w.translation[0], w.translation[1], w.translation[2]);
    CScnWaterMeshNode node(transform, nullptr, nullptr);
    node.SetBounds(
        CMatBox(CMatVector3(w.min[0], w.min[1], w.min[2]), CMatVector3(w.max[0], w.max[1], w.max[2])));
    node.UpdateWorldBox();
    node.SetGrid(w.cellSize, w.columns, w.rows);
    node.Write(out);
  }
  if (section.version >= 2) {
    out << uint32_t(section.texture.size());
    out.Write(section.texture.data(), uint32_t(section.texture.size()));
  }
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace CFmtWaterSectionWriter
