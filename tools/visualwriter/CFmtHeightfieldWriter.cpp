/*
 * Writes the grid's size, origin and extent, then the samples behind a count taken from the height
 * list itself, so that count matches what follows whatever columns and rows say.
 */
#include "tools/visualwriter/CFmtHeightfieldWriter.h"

#include "code_shared/base/CBaseMemoryStreamOut.h"

namespace CFmtHeightfieldWriter {

std::vector<uint8_t> Write(const CFmtHeightfield& field) {
  CBaseMemoryStreamOut out;
  out << field.columns << field.rows << field.origin[0] << field.origin[1] << field.extent[0]
      << field.extent[1] << uint32_t(field.heights.size());
  for (float h : field.heights) out << h;
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace CFmtHeightfieldWriter
