// The bake atlas: the pages that hold the baked patch textures, and rectangle handles across them,
// (page << 16) | slot, -1 for none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/visual/terrain/CBakeAtlasPage.h"

class CDspRendertargetTexture;
class CDspView;

namespace PatchGround {

class CBakeAtlas {
 public:
  explicit CBakeAtlas(uint32_t pageCount);
  ~CBakeAtlas();
  CBakeAtlas(const CBakeAtlas&) = delete;
  CBakeAtlas& operator=(const CBakeAtlas&) = delete;

  // New pages; those whose targets could not be made are left out.
  void Recreate(uint32_t pageCount);
  // A handle for a rectangle of the pixel size (each side clamped to 1024), or -1 when no page has room.
  int32_t Allocate(uint32_t widthPixels, uint32_t heightPixels);
  // A handle of no page or slot is left alone.
  void Free(int32_t handle);
  void ResetAll();
  void GetRect(int32_t handle, float out[4]) const { GetRectEx(handle, true, false, out); }
  void GetRectEx(int32_t handle, bool halfTexel, bool border, float out[4]) const;
  CDspView* GetColourView(int32_t handle) const;
  CDspView* GetNormalView(int32_t handle) const;
  CDspRendertargetTexture* GetColourTexture(int32_t handle) const;
  CDspRendertargetTexture* GetNormalTexture(int32_t handle) const;

  size_t GetPageCount() const { return m_pages.size(); }
  CBakeAtlasPage* GetPage(size_t index) const {
    return index < m_pages.size() ? m_pages[index].get() : nullptr;
  }
  // Cells for a side of the pixel size: room for a 3-pixel border on both sides.
  static uint32_t CellsFor(uint32_t pixels);
  // Rectangles handed out and not freed, over all pages.
  uint32_t GetUsedCellCount() const;

 private:
  CBakeAtlasPage* PageOf(int32_t handle) const;

  std::vector<std::unique_ptr<CBakeAtlasPage>> m_pages;
};

}  // namespace PatchGround
