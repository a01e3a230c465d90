// The sight cones' worker threads and the records they pass: a request carries plain data only (the eye,
// facing, angles and the locked buffers to fill), never a rules object, so a soldier or level that goes
// while a worker runs leaves nothing dangling. Worker A builds cone volumes, worker B fans.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseEvent.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatVector3.h"
#include "game/visual/CSightRays.h"

class CDspStaticMesh;
class CDspVertices;
class CDspIndices;

namespace Game::BK {

// The sight record: direction normalised (zero stays zero), axis normalise((direction x up) x direction)
// (zero for a vertical direction), groups 0, 4, 5, 6, 8 and 9, surfaces of flag 2 passed through.
Visual::CSightRays BuildSightRays(const CMatVector3& origin, const CMatVector3& direction,
                                  const CMatVector3& up, float halfAngle, float squash, float range,
                                  const float* surfaceOffsets);

// A vertex and an index buffer created and locked on the main thread, written while locked by a worker.
struct CSightBuffers {
  CDspVertices* vertices = nullptr;
  float* vertexData = nullptr;
  CDspIndices* indices = nullptr;
  uint16_t* indexData = nullptr;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;

  // Creates and locks both; false (and nothing kept) when either cannot be made or locked.
  bool Create(uint32_t vertexCount, uint32_t indexCount);
  void Unlock();
  // Unlocks and deletes both.
  void Release();
  bool IsLocked() const { return vertexData != nullptr; }
};

struct CSightConeRequest {
  static constexpr int kConeRays = 140;
  static constexpr int kConeRings = 120;
  static constexpr int kFanRays = 120;

  int32_t characterId = -1;
  CMatVector3 eye;
  float viewDistance = 0;
  CMatVector3 facing;
  float halfAngle = 0;  // radians
  float squash = 0.75f;
  int32_t relation = 0;  // 0 own or allied, 1 neutral, 2 hostile
  CSightBuffers fan;
  CSightBuffers coneBuffers;
  Visual::CSightBox coneBox;
  Visual::CSightCone* cone = nullptr;  // a reference held
  bool wantsFan = false;

  // Buffers unlocked and released, the cone's reference dropped.
  void Discard();
};

struct CSightConeEntry {
  CSightConeEntry() = default;
  ~CSightConeEntry();
  CSightConeEntry(const CSightConeEntry&) = delete;
  CSightConeEntry& operator=(const CSightConeEntry&) = delete;

  std::unique_ptr<CDspStaticMesh> coneMesh;
  Visual::CSightBox coneBox;
  bool cameraInside = false;
  CMatVector3 sphereCentre;
  float sphereRadius = 0;
  Visual::CSightCone* cone = nullptr;  // a reference held
  std::unique_ptr<CDspStaticMesh> fanMesh;
  int32_t relation = 0;
  int32_t characterId = -1;
};

struct CSightConeBatch {
  std::vector<std::unique_ptr<CSightConeEntry>> entries;
  float timer = 1.0f;
  // Drawn with this share of its opacity: it fades in over a second.
  float Opacity() const { return std::min(1.0f - timer, 1.0f); }
};

class CSightConesWorker : public CBaseThread {
 public:
  static constexpr uint32_t kWaitMilliseconds = 50;
  static constexpr uint32_t kBatchRays = 1000;
  static constexpr uint32_t kBatchPause = 10;

  // Starts the thread at once; start false leaves it stopped (requests then wait until Process is called).
  explicit CSightConesWorker(bool start = true);
  // Stops the thread, then discards every request left.
  ~CSightConesWorker() override;

  void Post(CSightConeRequest request);
  bool IsPendingEmpty();
  // Appends the finished requests and empties the list.
  void TakeFinished(std::vector<CSightConeRequest>& out);
  // Pending and finished requests are discarded (their soldiers' character ids appended to ids when given);
  // one being processed arrives later.
  void DiscardRequests(std::vector<int32_t>* ids = nullptr);
  // Returns once no request is being processed; pending ones stay.
  void WaitIdle();
  // Takes the newest pending request and processes it; false when there was none.
  bool ProcessOne();
  // The worker's part of one request.
  static void Process(CSightConeRequest& request, uint32_t batchRays, uint32_t pause);

  void Run() override;
  // Stops the thread and joins it; the thread's wait between requests ends at once instead of at its end.
  bool Stop(uint32_t milliseconds = kInfinite) {
    m_stop.Set();
    return CBaseThread::Stop(milliseconds);
  }

 private:
  CBaseCriticalSection m_lock;
  std::vector<CSightConeRequest> m_pending;
  std::vector<CSightConeRequest> m_finished;
  CBaseEvent m_stop;
  std::atomic<bool> m_busy{false};
};

}  // namespace Game::BK
