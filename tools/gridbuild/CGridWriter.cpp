#include "tools/gridbuild/CGridWriter.h"

#include <algorithm>

#include "code_shared/base/CBaseStream.h"
#include "game/logic/tactical/CGrid.h"

void WriteGridFile(CBaseStreamOut& out, const Logic::BK::CGrid& grid) {
  out << uint32_t(grid.GetCells().size());
  for (const auto& [polygon, cell] : grid.GetCells()) {
    out << polygon << uint32_t(cell->points.size());
    for (const auto& point : cell->points) {
      out << point->flags << point->position.x << point->position.y << point->position.z;
      out << point->ground.x << point->ground.y << point->ground.z;
      for (const auto& list : point->cover) {
        // The count is one byte: a point cannot have more than 72 runs, far below its limit.
        const size_t count = std::min<size_t>(list.size(), 255);
        out << uint8_t(count);
        for (size_t i = 0; i < count; ++i) out << list[i].from << list[i].to;
      }
    }
  }
}
