// One set of light-map pages: read from the level, decoded near the camera on one worker per processor,
// and registered as DXT5 textures under their page ids with the world view's render textures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/visual/CLightMapPage.h"

class CBaseStreamIn;
class CDspStdTexture;
class CScnRenderTextures;

namespace Visual {

class CLightMapWorker;

class CLightMaps {
 public:
  // Pages wider or higher than this are refused at read, from their header, before anything decodes
  // them: at 1,024 a side a page lights the harbour's 300-unit quay at three texels a unit (its own pages
  // use one per 6.25 units), and one decode stays near 30 MiB. A flat 4,096-square page is 41 KB of stream
  // and took 323 MiB to decode.
  static constexpr uint32_t kMaxPageSide = 1024;
  // The texels of all the pages of one set: sixteen pages of the largest side (16 MiB of DXT5 textures).
  // Pages past it are refused too.
  static constexpr uint64_t kTexelBudget = 16ull * kMaxPageSide * kMaxPageSide;

  // No pages, no workers.
  CLightMaps();
  // Reads a set (versions 1 to 3 and later). workerCount 0: one worker per processor. A cut set keeps the
  // pages read whole before the cut.
  explicit CLightMaps(CBaseStreamIn& in, int workerCount = 0);
  virtual ~CLightMaps();
  CLightMaps(const CLightMaps&) = delete;
  CLightMaps& operator=(const CLightMaps&) = delete;

  // True when every page asked for has a texture (its own or the default one).
  bool IsDecoded() const;
  void RequestPage(uint32_t id);
  // Asks for every page not yet asked for whose box touches the sphere (world units).
  void RequestInSphere(const CMatVector3& centre, float radius);
  // Turns finished pages into textures registered under their ids, then asks for the pages in the sphere.
  void Update(const CMatVector3& centre, float radius, CScnRenderTextures* textures);
  // Gives every page still waiting the default texture under its id; answers how many there were.
  uint32_t GiveUpPending(CScnRenderTextures* textures);
  // Pages refused at read (their sides or the set's texels): they show the default texture when asked for.
  uint32_t GetRefusedCount() const { return m_refusedCount; }

  uint32_t GetPageCount() const { return m_pageCount; }
  const std::map<uint32_t, CLightMapPage>& GetPages() const { return m_pages; }
  size_t GetWorkerCount() const { return m_workers.size(); }
  CLightMapWorker* GetWorker(size_t i) const { return m_workers[i].get(); }
  CDspStdTexture* GetDefaultTexture() const { return m_defaultTexture.get(); }

  // Each colour byte of 4-channel PGF pages halved (as older sets were stored twice as bright) and the page
  // encoded again with its quality; false leaves the image as it was.
  static bool HalvePage(std::vector<uint8_t>& image);

 private:
  void CreateDefaultTexture();

  uint32_t m_pageCount = 0;
  uint32_t m_refusedCount = 0;
  // Refused pages asked for since the last update, which registers the default texture under them.
  std::vector<uint32_t> m_refusedAsked;
  std::map<uint32_t, CLightMapPage> m_pages;
  std::vector<std::unique_ptr<CLightMapWorker>> m_workers;
  std::unique_ptr<CDspStdTexture> m_defaultTexture;
};

}  // namespace Visual
