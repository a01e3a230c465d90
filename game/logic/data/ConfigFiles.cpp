#include "game/logic/data/ConfigFiles.h"

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"

namespace Logic::BK {

std::string ReadConfigText(const std::string& path) { return ReadFileToString(path); }

// Interim until the navigation mesh is in the build: the file is opened (a missing map is fatal like every
// configuration file) and no mesh is made.
Navigation::CNavMesh* LoadWorldNavMesh(const std::string& path) {
  CFsFileInput in(path, 0);
  return nullptr;
}

void SNavMeshDeleter::operator()(Navigation::CNavMesh*) const {}

}  // namespace Logic::BK
