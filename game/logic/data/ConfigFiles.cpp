#include "game/logic/data/ConfigFiles.h"

// Interim: without the file system in the build there is nothing to read from.
namespace Logic::BK {

std::string ReadConfigText(const std::string&) { return {}; }
Navigation::CNavMesh* LoadWorldNavMesh(const std::string&) { return nullptr; }
void SNavMeshDeleter::operator()(Navigation::CNavMesh*) const {}

}  // namespace Logic::BK
