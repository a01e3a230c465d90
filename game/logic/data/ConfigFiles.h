// The configuration database's way to its files: texts and the world navigation mesh, read through the
// file system.
#pragma once

#include <string>

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

// The whole text of a configuration file.
std::string ReadConfigText(const std::string& path);
// A new world navigation mesh, loaded from the file; the caller owns it.
Navigation::CNavMesh* LoadWorldNavMesh(const std::string& path);
struct SNavMeshDeleter {
  void operator()(Navigation::CNavMesh* mesh) const;
};

}  // namespace Logic::BK
