#include "game/logic/data/ConfigFiles.h"

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Logic::BK {

std::string ReadConfigText(const std::string& path) { return ReadFileToString(path); }

Navigation::CNavMesh* LoadWorldNavMesh(const std::string& path) {
  Navigation::CNavMesh* mesh = Navigation::CNavMesh::Create(0, "worldnavmesh");
  if (!mesh) return nullptr;
  // Opened at severity 0 like every configuration file: a content set without its map is fatal. The
  // mesh's own answer is not needed: a mesh that could not read its data stays empty.
  CFsFileInput in(path, 0);
  if (in.IsOpen()) mesh->Load(in, path, 0);
  return mesh;
}

void SNavMeshDeleter::operator()(Navigation::CNavMesh* mesh) const { delete mesh; }

}  // namespace Logic::BK
