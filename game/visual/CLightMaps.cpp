/*
 * Keeps a set of light-map pages as encoded images and turns them into textures as the camera
 * comes near. The reading constructor refuses oversized pages by their headers, darkens older ones
 * and starts the workers. From then on Update drives the work: it collects what the workers
 * finished, installs the textures, then queues pages whose box meets the sphere, so a page asked
 * for in one call gets its texture in a later one. Pages that fail, were refused or are given up
 * end on one white default texture. The page flags submitted, needed and usesDefault carry the
 * state between calls.
 */
#include "game/visual/CLightMaps.h"

#include <cstring>
#include <string>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspTexture.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CLightMapWorker.h"
#include "game/visual/CPgfCodec.h"
#include "platform/win32/WinMessageBox.h"

namespace Visual {

namespace {

// Id, box and the smallest image-size field of a page record.
constexpr uint64_t kLightMapPageMinBytes = 4 + 24 + 4;

bool ReadLightMapImage(CBaseStreamIn& in, std::vector<uint8_t>& image) {
  uint32_t size = 0;
  in >> size;
  // The size is held against what is left before the resize, so a damaged size can't cause a huge
  // allocation.
  if (in.HasFailed() || size > in.Remaining()) return false;
  image.resize(size);
  return size == 0 || in.Read(image.data(), size);
}

}  // namespace

CLightMaps::CLightMaps() { CreateDefaultTexture(); }

CLightMaps::CLightMaps(CBaseStreamIn& in, int workerCount) {
  CreateDefaultTexture();
  uint8_t version = 0;
  uint32_t count = 0;
  in >> version >> count;
  // A count the stream can't hold gives an empty set; no record is tried.
  if (!in.CanHold(count, kLightMapPageMinBytes)) count = 0;
  m_pageCount = count;
  uint64_t texels = 0;
  uint32_t firstRefused = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    CLightMapPage page;
    in >> id >> page.box.min.x >> page.box.min.y >> page.box.min.z >> page.box.max.x >> page.box.max.y >>
        page.box.max.z;
    if (version >= 3) in >> page.pageFlag;
    bool whole = !in.HasFailed();
    // Version 2 stores two images a page, both sizes first; the second is read just to get past
    // it.
    if (whole && version == 2) {
      uint32_t first = 0, second = 0;
      in >> first >> second;
      // Summed in 64 bits: sizes 0xFFFFFFFF and 2 would wrap to 1 in 32 bits and pass.
      whole = !in.HasFailed() && uint64_t(first) + second <= in.Remaining();
      if (whole) {
        page.image.resize(first);
        std::vector<uint8_t> dropped(second);
        whole = (first == 0 || in.Read(page.image.data(), first)) &&
                (second == 0 || in.Read(dropped.data(), second));
      }
    } else if (whole) {
      whole = ReadLightMapImage(in, page.image);
    }
    if (!whole) {
      in.MarkFailed();
      break;
    }
    // The header says what decoding would cost; judged before anything decodes, halving included. A
    // stream without a readable header fails its decode cheaply and gets the default texture then.
    CPgfCodec::Header header{};
    if (CPgfCodec::ReadHeader(page.image.data(), uint32_t(page.image.size()), &header)) {
      const uint64_t pageTexels = uint64_t(header.width) * header.height;
      // A refused page adds nothing to texels, so a smaller one after it may still fit. With 15
      // pages of 1,024 square and one of 512 square taken, another 1,024 square is refused, but a
      // 512 square gets in.
      if (header.width > kMaxPageSide || header.height > kMaxPageSide || texels + pageTexels > kTexelBudget) {
        if (m_refusedCount++ == 0) firstRefused = id;
        page.refused = true;
        page.image.clear();
        page.image.shrink_to_fit();
      } else {
        texels += pageTexels;
      }
    }
    // Runs on the calling thread, before any worker exists. If halving fails the page keeps its
    // stored image.
    if (version <= 3 && !page.refused) HalvePage(page.image);
    page.jobFlags = page.pageFlag;
    m_pages[id] = std::move(page);
  }
  if (m_refusedCount > 0)
    Win32::OutputDebugStringA(("Light maps: " + std::to_string(m_refusedCount) +
                               " pages refused (first page " + std::to_string(firstRefused) +
                               "): sides above " + std::to_string(kMaxPageSide) + " or the set past " +
                               std::to_string(kTexelBudget) + " texels\n")
                                  .c_str());
  int n = workerCount > 0 ? workerCount : CBaseThread::GetProcessorCount();
  if (n < 1) n = 1;
  for (int i = 0; i < n; ++i) m_workers.push_back(std::make_unique<CLightMapWorker>());
  for (int i = 0; i < n; ++i) m_workers[i]->Start(3, i, "CustomThread");
}

// All workers are told to stop before the first wait, so they wind down side by side. The pages go
// last, because jobs were submitted with raw pointers into their images.
CLightMaps::~CLightMaps() {
  for (auto& worker : m_workers) worker->Stop();
  for (auto& worker : m_workers) {
    while (worker->IsRunning()) CBaseThread::Sleep(10);
    worker.reset();
  }
  m_pages.clear();
  m_defaultTexture.reset();
}

void CLightMaps::CreateDefaultTexture() {
  m_defaultTexture = std::make_unique<CDspStdTexture>(32u, 32u, 1, 0u);
  CDspTextureLock lock;
  if (!m_defaultTexture->Lock(&lock, false)) return;
  // Rows are stepped by the pitch, which may exceed the 128 bytes filled in each.
  for (uint32_t y = 0; y < 32 && lock.bits; ++y)
    std::memset(lock.bits + size_t(y) * lock.pitch, 0xFF, 32 * 4);
  m_defaultTexture->Unlock();
}

// Works on bytes 0 to 2 of each pixel and leaves the fourth alone; fractions are cut, so 255
// becomes 127 and 1 becomes 0. Both codecs keep the channel order, and image is assigned only once
// encoding has succeeded.
bool CLightMaps::HalvePage(std::vector<uint8_t>& image) {
  CPgfCodec codec(false);
  if (!codec.Decode(image.data(), uint32_t(image.size()), true) || codec.GetChannels() != 4) return false;
  std::vector<uint8_t> pixels(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  for (size_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c) {
      const float v = pixels[i + c] * 0.5f;
      pixels[i + c] = uint8_t(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
    }
  CPgfCodec encoder(false);
  if (!encoder.Encode(pixels.data(), uint32_t(pixels.size()), codec.GetWidth(), codec.GetHeight(), 4,
                      codec.GetQuality(), true))
    return false;
  image.assign(encoder.GetBuffer(), encoder.GetBuffer() + encoder.GetSize());
  return true;
}

// Only pages that RequestInSphere marked as needed can hold this back; a set without any is
// decoded at once.
bool CLightMaps::IsDecoded() const {
  for (const auto& [id, page] : m_pages)
    if (page.needed && !page.IsDecoded()) return false;
  return true;
}

void CLightMaps::RequestPage(uint32_t id) {
  auto it = m_pages.find(id);
  if (it == m_pages.end() || it->second.IsDecoded() || m_workers.empty()) return;
  CLightMapWorker* best = m_workers[0].get();
  int bestCount = best->GetPendingCount();
  // Picks the shortest queue; on a tie the earlier worker wins, so pending counts of 3, 1, 1 give
  // the second.
  for (size_t i = 1; i < m_workers.size(); ++i) {
    const int count = m_workers[i]->GetPendingCount();
    if (count < bestCount) {
      best = m_workers[i].get();
      bestCount = count;
    }
  }
  CLightMapPage& page = it->second;
  page.submitted = true;
  // A refused page has no image left to decode. Its id waits here for the next Update, which has
  // the render textures to register the default with.
  if (page.refused) {
    m_refusedAsked.push_back(id);
    return;
  }
  best->Submit(id, page.image.data(), uint32_t(page.image.size()), page.jobFlags);
}

void CLightMaps::RequestInSphere(const CMatVector3& centre, float radius) {
  const CMatSphere sphere(radius, centre);
  for (auto& [id, page] : m_pages) {
    // RequestPage doesn't test submitted itself; this check is what keeps a page from being queued
    // again on every Update.
    if (page.submitted || ClassifySphereBox(sphere, page.box) == kMatOutside) continue;
    RequestPage(id);
    page.needed = true;
  }
}

void CLightMaps::Update(const CMatVector3& centre, float radius, CScnRenderTextures* textures) {
  std::vector<CLightMapWorker::Result> results;
  for (auto& worker : m_workers) worker->TakeResults(results);
  for (const uint32_t id : m_refusedAsked) {
    m_pages[id].usesDefault = true;
    if (textures) textures->SetId(id, m_defaultTexture.get());
  }
  m_refusedAsked.clear();
  // A page that was given up is not skipped: if its result comes in late, its own texture is
  // registered under the id after all.
  for (CLightMapWorker::Result& result : results) {
    auto it = m_pages.find(result.pageId);
    if (it == m_pages.end()) continue;
    CLightMapPage& page = it->second;
    if (result.failed) {
      page.usesDefault = true;
      if (textures) textures->SetId(result.pageId, m_defaultTexture.get());
      continue;
    }
    auto texture = std::make_unique<CDspStdTexture>(result.width, result.height, 8, 0u);
    CDspTextureLock lock;
    if (texture->Lock(&lock, false)) {
      // One row of blocks is 4 x width bytes; the surface may keep its rows further apart.
      const size_t rowBytes = size_t(result.width) * 4;
      // The smaller of the two, so a copy never runs past a surface row. A 256 x 256 page has 64
      // rows of 1,024 bytes; the source steps by 1,024, the target by its pitch.
      const size_t copy = lock.pitch < rowBytes ? lock.pitch : rowBytes;
      for (uint32_t row = 0; row < result.height / 4 && lock.bits; ++row)
        std::memcpy(lock.bits + size_t(row) * lock.pitch, result.data.data() + row * rowBytes, copy);
      texture->Unlock();
    }
    result.data.clear();
    page.texture = std::move(texture);
    if (textures) textures->SetId(result.pageId, page.texture.get());
  }
  RequestInSphere(centre, radius);
}

// Takes the same way out as a failed decode in Update. Jobs already queued are not cancelled.
uint32_t CLightMaps::GiveUpPending(CScnRenderTextures* textures) {
  uint32_t count = 0;
  for (auto& [id, page] : m_pages) {
    if (!page.needed || page.IsDecoded()) continue;
    page.usesDefault = true;
    if (textures) textures->SetId(id, m_defaultTexture.get());
    ++count;
  }
  return count;
}

}  // namespace Visual
