#include "tools/levelwriter/CLevelFileWriter.h"

namespace CLevelFileWriter {

std::vector<uint8_t> Write(const CLevelFileParts& parts) {
  std::vector<uint8_t> out;
  out.reserve(1 + parts.visual.size() + parts.entities.size() + parts.logic.size());
  out.push_back(parts.version);
  out.insert(out.end(), parts.visual.begin(), parts.visual.end());
  out.insert(out.end(), parts.entities.begin(), parts.entities.end());
  if (parts.version >= 1) out.insert(out.end(), parts.logic.begin(), parts.logic.end());
  return out;
}

bool TakeEntityFile(const std::vector<uint8_t>& entityFile, CLevelFileParts& parts) {
  if (entityFile.empty()) return false;
  parts.version = entityFile[0];
  parts.entities.assign(entityFile.begin() + 1, entityFile.end());
  return true;
}

}  // namespace CLevelFileWriter
