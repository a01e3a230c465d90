// A background thread that decodes light-map pages (PGF) and compresses them to DXT5 for the set that
// owns it. Jobs go in first in, first out; results wait until the set takes them on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseEvent.h"
#include "code_shared/base/CBaseThread.h"

class CICmCreateDXT;
class CPgfCodec;

namespace Visual {

class CLightMapWorker : public CBaseThread {
 public:
  struct Result {
    uint32_t pageId = 0;
    std::vector<uint8_t> data;  // width x height bytes of DXT5 blocks; empty when the page failed
    uint32_t width = 0;
    uint32_t height = 0;
    bool failed = false;
  };

  CLightMapWorker();
  ~CLightMapWorker() override;

  // image: the page's PGF bytes, which stay alive and unchanged until the worker has stopped.
  void Submit(uint32_t pageId, const uint8_t* image, uint32_t imageSize, uint32_t jobFlags);
  void TakeResults(std::vector<Result>& out);
  int GetPendingCount();
  // Jobs ever submitted (for the set's balancing tests).
  uint32_t GetSubmittedCount();
  // Asks the thread to end after its current job; queued jobs are dropped (and no longer pending).
  void Stop();
  // What the worker's codec keeps between jobs: at most one page of 512 x 512 texels.
  static constexpr uint32_t kKeptBufferBytes = 512 * 512 * 4;
  uint32_t GetCodecCapacity();
  void Run() override;

  // Decodes and compresses one page as the thread does; false when the image is damaged or is not a
  // 4-channel image whose sides are multiples of 4.
  static bool DecodePage(CPgfCodec& codec, CICmCreateDXT& compressor, const uint8_t* image, uint32_t size,
                         Result& result);
  // The largest of the three colour bytes becomes 255 and the others v x 255 / largest; the fourth byte
  // receives the largest. Black stays black with brightness 0.
  static void NormalizeColorBytes(uint8_t* pixel);

 private:
  struct Job {
    uint32_t pageId;
    const uint8_t* image;
    uint32_t imageSize;
    uint32_t jobFlags;
  };

  std::atomic<bool> m_stop{false};
  CBaseCriticalSection m_lock;
  int m_pending = 0;
  uint32_t m_submitted = 0;
  std::deque<Job> m_jobs;
  std::vector<Result> m_results;
  std::unique_ptr<CICmCreateDXT> m_compressor;
  std::unique_ptr<CPgfCodec> m_codec;
  CBaseEvent m_finished;
  CBaseEvent m_wake;
};

}  // namespace Visual
