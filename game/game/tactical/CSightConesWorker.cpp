/*
 * Fills locked vertex and index buffers with the fans and cone volumes that requests ask for. A
 * request is copied from m_pending into ProcessOne, cast there without the lock held, and put into
 * m_finished, so posting and collecting never wait for a cast. m_lock guards both lists, while
 * m_busy tells other threads that a request is in neither of them. Copies of a request share the
 * same raw buffer and cone pointers, so just one copy may be discarded or used further.
 */
#include "game/game/tactical/CSightConesWorker.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"

namespace Game::BK {

namespace {

// One bit per group: 1 + 16 + 32 + 64 + 256 + 512 = 881.
constexpr uint32_t kRayGroups = 881;  // groups 0, 4, 5, 6, 8 and 9
constexpr uint32_t kPassFlag = 2;
constexpr float kNearLimitSquared = 306.25f;  // 17.5 squared
// Vertices nearer than 17.5 are set to 17 from the eye: at distance 10 the step is d * (17 - 10) /
// 10, which gives 10 + 7 = 17.
constexpr float kNearDistance = 17.0f;
constexpr float kLowered = 2.0f;

CMatVector3 NormalizedOrZero(const CMatVector3& v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : CMatVector3(0, 0, 0);
}

}  // namespace

Visual::CSightRays BuildSightRays(const CMatVector3& origin, const CMatVector3& direction,
                                  const CMatVector3& up, float halfAngle, float squash, float range,
                                  const float* surfaceOffsets) {
  Visual::CSightRays rays;
  rays.origin = origin;
  rays.direction = NormalizedOrZero(direction);
  // The double cross product keeps the part of up that is perpendicular to the direction. For
  // direction (1, 0, 0) and up (0, 1, 0) it gives (0, 1, 0), up itself.
  rays.axis = NormalizedOrZero(Cross(Cross(rays.direction, up), rays.direction));
  rays.halfAngle = halfAngle;
  rays.range = range;
  rays.rayGroupMask = kRayGroups;
  rays.surfaceFlagMask = kPassFlag;
  rays.surfaceFlagValue = kPassFlag;
  rays.squash = squash;
  for (int i = 0; i < Visual::CSightRays::kSurfaceKinds; ++i)
    rays.surfaceOffsets[i] = surfaceOffsets ? surfaceOffsets[i] : 0.0f;
  return rays;
}

bool CSightBuffers::Create(uint32_t vertices_, uint32_t indices_) {
  Release();
  vertices = new CDspSimpleVertices(vertices_, 0);
  indices = new CDspStdIndices(indices_, 0);
  void* v = nullptr;
  void* i = nullptr;
  // Process steps through the vertices three floats at a time, so a stride other than 12 bytes is
  // refused. Release also undoes a vertex lock that succeeded before the index lock failed.
  if (vertices->GetStride() != 12 || !vertices->Lock(&v) || !v || !indices->Lock(&i) || !i) {
    Release();
    return false;
  }
  vertexData = static_cast<float*>(v);
  indexData = static_cast<uint16_t*>(i);
  vertexCount = vertices_;
  indexCount = indices_;
  return true;
}

// Clearing the data pointers makes IsLocked false, which is how Process knows to leave the buffers
// alone. A second call does nothing.
void CSightBuffers::Unlock() {
  if (vertices && vertices->IsLocked()) vertices->Unlock();
  if (indices && indices->IsLocked()) indices->Unlock();
  vertexData = nullptr;
  indexData = nullptr;
}

void CSightBuffers::Release() {
  Unlock();
  delete vertices;
  delete indices;
  vertices = nullptr;
  indices = nullptr;
  vertexCount = indexCount = 0;
}

void CSightConeRequest::Discard() {
  fan.Release();
  coneBuffers.Release();
  if (cone) cone->Release();
  cone = nullptr;
}

CSightConeEntry::~CSightConeEntry() {
  if (cone) cone->Release();
}

CSightConesWorker::CSightConesWorker(bool start) : CBaseThread(false) {
  m_stop.Create(false, false);
  if (start) Start(2, -1, "SightCones Worker");
}

CSightConesWorker::~CSightConesWorker() {
  // The thread must be joined first: a request still being cast then lands in m_finished, where
  // DiscardRequests finds and releases it.
  Stop();
  DiscardRequests();
}

void CSightConesWorker::Post(CSightConeRequest request) {
  CBaseScopedLock lock(m_lock);
  m_pending.push_back(request);
}

bool CSightConesWorker::IsPendingEmpty() {
  CBaseScopedLock lock(m_lock);
  return m_pending.empty();
}

void CSightConesWorker::TakeFinished(std::vector<CSightConeRequest>& out) {
  CBaseScopedLock lock(m_lock);
  out.insert(out.end(), m_finished.begin(), m_finished.end());
  m_finished.clear();
}

void CSightConesWorker::DiscardRequests(std::vector<int32_t>* ids) {
  std::vector<CSightConeRequest> gone;
  {
    CBaseScopedLock lock(m_lock);
    // The requests are moved out under the lock and released after it, so the worker is not held
    // up meanwhile. A character with several requests is appended to ids once for each.
    gone.swap(m_pending);
    gone.insert(gone.end(), m_finished.begin(), m_finished.end());
    m_finished.clear();
  }
  for (CSightConeRequest& r : gone) {
    if (ids) ids->push_back(r.characterId);
    r.Discard();
  }
}

void CSightConesWorker::WaitIdle() {
  while (m_busy.load(std::memory_order_acquire)) CBaseThread::Sleep(1);
}

bool CSightConesWorker::ProcessOne() {
  CSightConeRequest request;
  {
    CBaseScopedLock lock(m_lock);
    if (m_pending.empty()) return false;
    // The newest goes first: posted as 1, 2, 3, they are processed as 3, 2, 1.
    request = m_pending.back();
    m_pending.pop_back();
    // Busy is set under the lock, so a caller that saw the list empty and the worker idle knows nothing is
    // on its way.
    m_busy.store(true, std::memory_order_release);
  }
  Process(request, kBatchRays, kBatchPause);
  {
    // The result is stored before busy is cleared, so a caller that has seen the worker idle finds
    // the request in m_finished.
    CBaseScopedLock lock(m_lock);
    m_finished.push_back(request);
    m_busy.store(false, std::memory_order_release);
  }
  return true;
}

void CSightConesWorker::Run() {
  for (;;) {
    // The wait is also the pacing: one request at most follows each 50 ms wait, so no more than
    // about 20 a second.
    if (m_stop.Wait(kWaitMilliseconds) || IsStopRequested()) return;
    ProcessOne();
  }
}

void CSightConesWorker::Process(CSightConeRequest& r, uint32_t batchRays, uint32_t pause) {
  if (r.wantsFan && r.fan.IsLocked()) {
    const CMatVector3 flat = NormalizedOrZero(CMatVector3(r.facing.x, 0.0f, r.facing.z));
    const Visual::CSightRays rays =
        BuildSightRays(r.eye, flat, CMatVector3(0, 1, 0), r.halfAngle, r.squash, r.viewDistance, nullptr);
    Visual::CSightFan fan(rays, CSightConeRequest::kFanRays);
    // Fill writes straight into the locked memory, so the counts must match those the buffers were
    // created with; otherwise the fan is left unfilled.
    if (fan.GetVertexCount() == r.fan.vertexCount && fan.GetIndexCount() == r.fan.indexCount)
      fan.Fill(r.fan.vertexData, r.fan.indexData);
  }
  if (r.cone && r.coneBuffers.IsLocked() && r.cone->GetVertexCount() == r.coneBuffers.vertexCount &&
      r.cone->GetIndexCount() == r.coneBuffers.indexCount) {
    r.cone->Fill(r.coneBuffers.vertexData, r.coneBuffers.indexData, r.coneBox, batchRays, pause);
    float* v = r.coneBuffers.vertexData;
    for (uint32_t i = 0; i < r.coneBuffers.vertexCount; ++i, v += 3) {
      CMatVector3 p(v[0], v[1], v[2]);
      CMatVector3 d = p - r.eye;
      float lengthSquared = d.LengthSquared();
      float length = std::sqrt(lengthSquared);
      // A vertex on the eye has no direction of its own, so the facing stands in for it. With a
      // zero facing the test below fails and the vertex is not pushed out.
      if (lengthSquared < 1e-8f) {
        d = r.facing;
        lengthSquared = d.LengthSquared();
        length = 1.0f;
      }
      // Nothing of the volume starts inside the soldier.
      if (lengthSquared < kNearLimitSquared && lengthSquared > 0.0f)
        p += d * ((kNearDistance - length) / length);
      // Each vertex is lowered, pushed out or not, and the box grows by its final position.
      p.y -= kLowered;
      v[0] = p.x;
      v[1] = p.y;
      v[2] = p.z;
      r.coneBox.Grow(p);
    }
  }
}

}  // namespace Game::BK
