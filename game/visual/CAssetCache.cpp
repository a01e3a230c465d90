/*
 * Loads clips and scene resources from the cache folder, for LoadPending to mark as loaded or
 * failed.
 */
#include "game/visual/CAssetCache.h"

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"

namespace Visual {

template <>
bool CAssetCache<CAniAnimation>::Load(Entry& entry, const std::string& name) {
  const std::string path = GetFolder() + name;
  CFsFileSystem& files = CFsFileSystem::Instance();
  // Checked before anything is constructed, so a missing file leaves the entry without an asset.
  if (!files.FileExists(path)) return false;
  entry.asset = new CAniAnimation(path);
  // Counts the file's size, not the memory the clip takes once loaded.
  entry.size = CountedSize(files.GetFileSize(path));
  return true;
}

template <>
bool CAssetCache<CScnResource>::Load(Entry& entry, const std::string& name) {
  const std::string path = GetFolder() + name;
  CFsFileSystem& files = CFsFileSystem::Instance();
  if (!files.FileExists(path)) return false;
  entry.asset = new CScnResource(path, 0);
  entry.size = CountedSize(files.GetFileSize(path));
  return true;
}

}  // namespace Visual
