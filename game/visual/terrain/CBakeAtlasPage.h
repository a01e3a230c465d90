// One page of the bake atlas: a colour and a normal render target of 1024 x 1024 pixels, cut into 64 x 64
// cells of 16 pixels, with the first-fit allocator that hands out rectangles of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDspRendertargetTexture;
class CDspView;

namespace PatchGround {

struct CBakeAtlasSlot {
  uint8_t used = 0;
  uint16_t column = 0, row = 0;
  uint16_t widthCells = 0, heightCells = 0;
  uint16_t widthPixels = 0, heightPixels = 0;
};

class CBakeAtlasPage {
 public:
  static constexpr uint32_t kCells = 64;
  static constexpr uint32_t kCellPixels = 16;
  static constexpr uint32_t kPixels = 1024;

  // Takes both textures. A texture whose creation failed leaves the page unusable (free count 0).
  CBakeAtlasPage(CDspRendertargetTexture* colour, CDspRendertargetTexture* normal);
  ~CBakeAtlasPage();
  CBakeAtlasPage(const CBakeAtlasPage&) = delete;
  CBakeAtlasPage& operator=(const CBakeAtlasPage&) = delete;

  void Reset();
  // The slot index, or -1 when no free position holds the rectangle.
  int32_t Allocate(uint32_t widthCells, uint32_t heightCells, uint32_t widthPixels, uint32_t heightPixels);
  // The slot of the handle's low 16 bits; a slot that is out of range or free is left alone.
  void Free(int32_t handle);
  // x, y, width, height in page units; border: 3 pixels around along an axis narrower than the page,
  // clamped to the page; halfTexel shifts the corner by 1/2048.
  void GetRect(int32_t handle, bool halfTexel, bool border, float out[4]) const;

  uint32_t GetFreeCount() const { return m_freeCount; }
  uint8_t GetCell(uint32_t column, uint32_t row) const { return m_cells[row * kCells + column]; }
  const std::vector<CBakeAtlasSlot>& GetSlots() const { return m_slots; }
  CDspView* GetColourView() const { return m_colourView; }
  CDspView* GetNormalView() const { return m_normalView; }
  CDspRendertargetTexture* GetColourTexture() const { return m_colour.get(); }
  CDspRendertargetTexture* GetNormalTexture() const { return m_normal.get(); }

 private:
  const CBakeAtlasSlot* Slot(int32_t handle) const;

  uint32_t m_freeCount = kCells * kCells;
  uint8_t m_cells[kCells * kCells] = {};
  CDspView* m_colourView = nullptr;
  CDspView* m_normalView = nullptr;
  std::unique_ptr<CDspRendertargetTexture> m_colour;
  std::unique_ptr<CDspRendertargetTexture> m_normal;
  std::vector<CBakeAtlasSlot> m_slots;
};

// page count colour targets (R5G6B5) and as many normal targets (A8R8G8B8), 1024 x 1024 with mips.
void CreateAtlasTextures(uint32_t pageCount, std::vector<CDspRendertargetTexture*>& colour,
                         std::vector<CDspRendertargetTexture*>& normal);

}  // namespace PatchGround
