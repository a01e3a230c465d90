// The copy of a baked patch from the scratch target into its atlas page: the rectangle itself, and its
// border of up to 3 pixels filled with the outermost texels so that filtering never reads a neighbour.
// Both bake passes draw into the scratch view; the pages are written only here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDspRendertargetTexture;
class CDspRigidSkinnedVertices;
class CDspStdIndices;
class CDspView;
class CShdPS_BakeEdgeDilation;
class CShdVS_BakeEdgeDilation;

namespace PatchGround {

// Page texture coordinates, shifted by half a texel: the rectangle without and with its border.
struct CDilationRegion {
  float source[4];
  float target[4];
};

class CBakeEdgeDilation {
 public:
  static constexpr uint32_t kCorners = 16;
  static constexpr uint32_t kIndices = 54;
  static const uint16_t kCornerIndices[kIndices];

  explicit CBakeEdgeDilation(uint32_t size);
  ~CBakeEdgeDilation();
  CBakeEdgeDilation(const CBakeEdgeDilation&) = delete;
  CBakeEdgeDilation& operator=(const CBakeEdgeDilation&) = delete;

  // On: begins the scratch view (active only when that succeeds). Off: flushes the queue, then inactive.
  void SetActive(bool on);
  // Copies the region into the target view at once and begins the scratch view again; false while
  // inactive (nothing queued) or when the scratch view cannot begin again.
  bool QueueAndFlush(CDspView* target, const float source[4], const float target4[4]);
  // Ends the scratch view and draws the queued regions into the target view. Regions whose target view
  // cannot begin are dropped: their patches are baked again when their rectangles are.
  void Flush();
  // The 16 corner records (x, y, u, v in clip and texture units) of a region, h = 0.5 / scratch size.
  static void BuildCorners(const CDilationRegion& region, float h, float out[kCorners][4]);

  bool IsActive() const { return m_active; }
  CDspView* GetScratchView() const { return m_scratchView; }
  CDspRendertargetTexture* GetScratchTexture() const { return m_scratch.get(); }
  size_t GetQueuedCount() const { return m_queue.size(); }
  uint32_t GetSize() const { return m_size; }

 private:
  void CreateScratch();
  bool BeginScratch();

  bool m_active = false;
  uint32_t m_size;
  std::unique_ptr<CDspRendertargetTexture> m_scratch;
  CDspView* m_scratchView = nullptr;
  std::vector<CDilationRegion> m_queue;
  std::unique_ptr<CDspRigidSkinnedVertices> m_corners;
  std::unique_ptr<CDspStdIndices> m_indices;
  CDspView* m_target = nullptr;
  int m_declaration = -1;
  std::unique_ptr<CShdVS_BakeEdgeDilation> m_vertexShader;
  std::unique_ptr<CShdPS_BakeEdgeDilation> m_pixelShader;
};

}  // namespace PatchGround
