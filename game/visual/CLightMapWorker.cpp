/*
 * Turns queued light-map images into DXT5 data on a thread of its own. Submit queues a job and
 * wakes Run, which decodes, normalises and compresses the page, then stores a result for
 * TakeResults to collect. One lock guards the queue, results and counters, while the slow decoding
 * runs outside it. Stop drops what is queued but lets the page in hand finish.
 */
#include "game/visual/CLightMapWorker.h"

#include "game/visual/CICmCreateDXT.h"
#include "game/visual/CPgfCodec.h"

namespace Visual {

CLightMapWorker::CLightMapWorker()
    : CBaseThread(false),
      m_compressor(CreateDxtCompressor(true, true)),
      m_codec(std::make_unique<CPgfCodec>(false)) {
  m_results.reserve(10);
  m_finished.Create(false, false);
  m_wake.Create(true, false);
}

CLightMapWorker::~CLightMapWorker() {
  Stop();
  // Blocks until Run has finished the page in hand and signalled its end.
  if (IsRunning()) m_finished.Wait(kInfinite);
  // The thread must be gone before the codec and compressor it uses.
  CBaseThread::Stop(kInfinite);
}

void CLightMapWorker::Submit(uint32_t pageId, const uint8_t* image, uint32_t imageSize, uint32_t jobFlags) {
  CBaseScopedLock lock(m_lock);
  m_jobs.push_back({pageId, image, imageSize, jobFlags});
  // Counts the job until its result is stored, so the page being decoded is still pending although
  // it has left the queue.
  ++m_pending;
  ++m_submitted;
  m_wake.Set();
}

void CLightMapWorker::TakeResults(std::vector<Result>& out) {
  CBaseScopedLock lock(m_lock);
  for (Result& r : m_results) out.push_back(std::move(r));
  m_results.clear();
}

int CLightMapWorker::GetPendingCount() {
  CBaseScopedLock lock(m_lock);
  return m_pending;
}

uint32_t CLightMapWorker::GetSubmittedCount() {
  CBaseScopedLock lock(m_lock);
  return m_submitted;
}

void CLightMapWorker::Stop() {
  CBaseScopedLock lock(m_lock);
  m_stop.store(true, std::memory_order_release);
  // Woken, the thread sees the stop at once instead of at the end of its wait.
  m_wake.Set();
  // Only the queued jobs are taken off; Run lowers the count itself for the page in hand.
  m_pending -= int(m_jobs.size());
  m_jobs.clear();
}

uint32_t CLightMapWorker::GetCodecCapacity() {
  CBaseScopedLock lock(m_lock);
  return m_codec->GetCapacity();
}

void CLightMapWorker::NormalizeColorBytes(uint8_t* p) {
  uint32_t largest = p[0];
  if (p[1] > largest) largest = p[1];
  if (p[2] > largest) largest = p[2];
  // Colour 40, 80, 20 becomes 127, 255, 63 with 80 in the fourth byte. The test keeps black from
  // dividing by zero.
  if (largest != 0)
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * 255u / largest);
  p[3] = uint8_t(largest);
}

bool CLightMapWorker::DecodePage(CPgfCodec& codec, CICmCreateDXT& compressor, const uint8_t* image,
                                 uint32_t size, Result& result) {
  if (!codec.Decode(image, size, false)) return false;
  const uint32_t width = codec.GetWidth(), height = codec.GetHeight();
  if (codec.GetChannels() != 4 || !CICmCreateDXT::IsCompressible(width, height)) return false;
  std::vector<uint8_t> pixels(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  for (size_t i = 0; i < pixels.size(); i += 4) NormalizeColorBytes(&pixels[i]);
  // DXT5 takes one byte per pixel, so this is exactly what Compress must report.
  result.data.resize(size_t(width) * height);
  if (compressor.Compress(pixels.data(), result.data.data(), width, height, true) != result.data.size())
    return false;
  result.width = width;
  result.height = height;
  return true;
}

void CLightMapWorker::Run() {
  while (!m_stop.load(std::memory_order_acquire)) {
    // The time limit makes the loop look at the stop flag again even when no job arrives.
    if (!m_wake.Wait(100)) continue;
    Job job{};
    {
      CBaseScopedLock lock(m_lock);
      if (m_stop.load(std::memory_order_acquire)) break;
      if (m_jobs.empty()) {
        // Reset under the lock while the queue is known to be empty; otherwise a Submit in between
        // could have its wake-up wiped out.
        m_wake.Reset();
        continue;
      }
      job = m_jobs.front();
      m_jobs.pop_front();
    }
    Result result;
    result.pageId = job.pageId;
    if (!DecodePage(*m_codec, *m_compressor, job.image, job.imageSize, result)) {
      // Drops data a failed page may already have sized; the failure is still delivered under its
      // page id.
      result = Result{};
      result.pageId = job.pageId;
      result.failed = true;
    }
    // The result is stored and the count lowered under one lock, so whoever sees 0 pending can
    // collect every result.
    CBaseScopedLock lock(m_lock);
    // A large page's pixels would otherwise stay with the worker for the life of the set.
    m_codec->ShrinkBuffer(kKeptBufferBytes);
    m_results.push_back(std::move(result));
    --m_pending;
  }
  m_finished.Set();
}

}  // namespace Visual
