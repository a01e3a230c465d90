/*
 * Turns a cooked mesh file into a triangle mesh for the cache: it checks the size, reads the whole
 * file, hands the bytes to the physics and fills the entry only once the mesh has triangles.
 */
#include "game/visual/CPhysicAssetCache.h"

#include <vector>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskMain.h"

namespace Visual {

bool CPhysicAssetCache::Load(Entry& entry, const std::string& name) {
  if (!m_physics) return false;
  const std::string path = GetFolder() + name;
  CFsFileSystem& files = CFsFileSystem::Instance();
  if (!files.FileExists(path)) return false;
  const uint64_t size = files.GetFileSize(path);
  // A file of exactly 67108864 bytes still passes; the limit also keeps the casts to uint32_t
  // below lossless.
  if (size > kMaxFileSize) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  CFsFileInput in(path, 0);
  if (!in.IsOpen() || (size > 0 && !in.Read(bytes.data(), uint32_t(size)))) return false;
  CPskTriangleMesh* mesh = m_physics->CreateTriangleMesh(bytes.data(), uint32_t(size));
  if (!mesh) return false;
  // The physics hands back a wrapper even for bytes it refused: such a mesh holds no triangles.
  if (mesh->GetTriangleCount() == 0) {
    mesh->Release();
    return false;
  }
  entry.asset = mesh;
  entry.size = CountedSize(size);
  return true;
}

}  // namespace Visual
