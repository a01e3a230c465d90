// Light-map sets: reading every version, decoding on the workers into DXT5 textures under the page ids,
// balancing, failed and late pages, and stopping with jobs queued.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CLightMapWorker.h"
#include "game/visual/CLightMaps.h"
#include "game/visual/CPgfCodec.h"
#include "game/visual/tests/PeakMemory.h"
#include "platform/d3d9/d3dx/D3DXPixels.h"
#include "platform/win32/WinMessageBox.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"

namespace {

// A 4-channel page of one colour (bytes in memory order), as its PGF stream.
std::vector<uint8_t> LightPage(uint32_t side, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                               uint32_t channels = 4) {
  std::vector<uint8_t> pixels(size_t(side) * side * channels);
  for (size_t i = 0; i < pixels.size(); i += channels) {
    const uint8_t v[4] = {b0, b1, b2, b3};
    for (uint32_t c = 0; c < channels; ++c) pixels[i + c] = v[c];
  }
  CPgfCodec codec(false);
  EXPECT_TRUE(codec.Encode(pixels.data(), 0, side, side, channels, 0, true));
  return std::vector<uint8_t>(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
}

CFmtLightMapPage LightPageRecord(uint32_t id, float x, std::vector<uint8_t> image) {
  CFmtLightMapPage page;
  page.id = id;
  page.min[0] = x;
  page.max[0] = x + 10.0f;
  page.max[1] = page.max[2] = 10.0f;
  page.image = std::move(image);
  return page;
}

// The first pixel of a page's stored image.
std::vector<uint8_t> FirstPixel(const std::vector<uint8_t>& image) {
  CPgfCodec codec(false);
  EXPECT_TRUE(codec.Decode(image.data(), uint32_t(image.size()), true));
  return std::vector<uint8_t>(codec.GetBuffer(), codec.GetBuffer() + 4);
}

class LightMapsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  std::unique_ptr<Visual::CLightMaps> Read(const std::vector<uint8_t>& bytes, int workers = 2) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    return std::make_unique<Visual::CLightMaps>(in, workers);
  }
  // Updates every 10 ms until every needed page is decoded, at most 5 s.
  bool Decode(Visual::CLightMaps& maps, CScnRenderTextures& textures) {
    const CMatVector3 centre(0, 0, 0);
    for (int poll = 0; poll < 500; ++poll) {
      maps.Update(centre, 100.0f, &textures);
      if (maps.IsDecoded()) return true;
      CBaseThread::Sleep(10);
    }
    return false;
  }
};

}  // namespace

TEST_F(LightMapsTest, EveryVersionReadsItsPagesAndOldOnesAreHalved) {
  struct Case {
    uint8_t version;
    bool halved;
  };
  for (const Case& k : {Case{1, true}, Case{2, true}, Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(int(k.version));
    std::vector<CFmtLightMapPage> pages;
    pages.push_back(LightPageRecord(7, 0, LightPage(8, 200, 101, 51, 77)));
    pages.push_back(LightPageRecord(3, 20, LightPage(4, 255, 1, 0, 9)));
    pages.push_back(LightPageRecord(12, 40, LightPage(4, 10, 10, 10, 10)));
    pages[0].flag = 6;
    // Version 2 carries two images; the first one is the page's.
    pages[0].second = LightPage(4, 1, 2, 3, 4);
    const auto maps = Read(CFmtLightSceneWriter::WriteLightMapSet(k.version, pages));
    ASSERT_EQ(maps->GetPages().size(), 3u);
    EXPECT_EQ(maps->GetPageCount(), 3u);
    const Visual::CLightMapPage& page = maps->GetPages().at(7);
    EXPECT_EQ(page.box.max.x, 10.0f);
    EXPECT_EQ(page.pageFlag, k.version >= 3 ? 6 : 0);
    EXPECT_EQ(page.jobFlags, page.pageFlag);
    EXPECT_FALSE(page.submitted || page.needed || page.texture);
    EXPECT_EQ(FirstPixel(page.image),
              k.halved ? (std::vector<uint8_t>{100, 50, 25, 77}) : (std::vector<uint8_t>{200, 101, 51, 77}));
    EXPECT_EQ(FirstPixel(maps->GetPages().at(3).image)[0], k.halved ? 127 : 255);
  }
}

TEST_F(LightMapsTest, AnEmptySetIsDecodedAtOnceAndTheDefaultTextureIsWhite) {
  Visual::CLightMaps none;
  EXPECT_TRUE(none.IsDecoded());
  EXPECT_EQ(none.GetWorkerCount(), 0u);
  const auto empty = Read(CFmtLightSceneWriter::WriteLightMapSet(3, {}));
  EXPECT_TRUE(empty->IsDecoded());
  empty->RequestInSphere(CMatVector3(0, 0, 0), 1.0e6f);
  EXPECT_TRUE(empty->IsDecoded());
  CDspStdTexture* white = none.GetDefaultTexture();
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->GetDescription().width, 32u);
  EXPECT_EQ(white->GetDescription().height, 32u);
  EXPECT_EQ(white->GetDescription().formatCode, 1u);
  CDspTextureLock lock;
  ASSERT_TRUE(white->Lock(&lock, true));
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 128; ++x) ASSERT_EQ(lock.bits[y * lock.pitch + x], 0xFF) << x << "," << y;
  white->Unlock();
}

TEST_F(LightMapsTest, DecodedPagesAreDxt5TexturesUnderTheirIdsWithTheBrightnessInAlpha) {
  std::vector<CFmtLightMapPage> pages;
  pages.push_back(LightPageRecord(5, 0, LightPage(16, 10, 20, 40, 99)));
  pages.push_back(LightPageRecord(6, 20, LightPage(8, 0, 0, 0, 99)));
  pages.push_back(LightPageRecord(9, 5000, LightPage(8, 50, 50, 50, 99)));  // far away: never asked for
  const auto maps = Read(CFmtLightSceneWriter::WriteLightMapSet(4, pages));
  CScnRenderTextures textures;
  maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  ASSERT_TRUE(Decode(*maps, textures));
  // Each page went to a worker once; the one far away to none.
  EXPECT_EQ(maps->GetWorker(0)->GetSubmittedCount() + maps->GetWorker(1)->GetSubmittedCount(), 2u);
  EXPECT_FALSE(maps->GetPages().at(9).submitted);
  struct Expect {
    uint32_t id, side;
    float b, g, r, a;
  };
  for (const Expect& e : {Expect{5, 16, 63, 127, 255, 40}, Expect{6, 8, 0, 0, 0, 0}}) {
    SCOPED_TRACE(e.id);
    CDspStdTexture* texture = maps->GetPages().at(e.id).texture.get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(textures.FindById(e.id), texture);
    EXPECT_EQ(texture->GetDescription().formatCode, 8u);
    EXPECT_EQ(texture->GetDescription().width, e.side);
    CDspTextureLock lock;
    ASSERT_TRUE(texture->Lock(&lock, true));
    std::vector<D3DXPixels::Rgba> decoded;
    ASSERT_TRUE(D3DXPixels::Decode(D3DFMT_DXT5, lock.bits, lock.pitch, e.side, e.side, &decoded));
    texture->Unlock();
    // One colour throughout: within one 565 step of the normalised colour, the brightness exact.
    for (const D3DXPixels::Rgba& p : {decoded.front(), decoded.back()}) {
      EXPECT_NEAR(p.b * 255.0f, e.b, 8.5f);
      EXPECT_NEAR(p.g * 255.0f, e.g, 4.5f);
      EXPECT_NEAR(p.r * 255.0f, e.r, 8.5f);
      EXPECT_NEAR(p.a * 255.0f, e.a, 0.5f);
    }
  }
}

TEST_F(LightMapsTest, NormalisingScalesToFullBrightnessAndKeepsBlack) {
  struct Case {
    uint8_t in[4], out[4];
  };
  for (const Case& k : {Case{{10, 20, 40, 7}, {63, 127, 255, 40}}, Case{{0, 0, 0, 200}, {0, 0, 0, 0}},
                        Case{{255, 3, 0, 0}, {255, 3, 0, 255}}}) {
    uint8_t p[4] = {k.in[0], k.in[1], k.in[2], k.in[3]};
    Visual::CLightMapWorker::NormalizeColorBytes(p);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(k.out, k.out + 4));
  }
}

TEST_F(LightMapsTest, EqualPendingCountsPickTheFirstWorker) {
  std::vector<CFmtLightMapPage> pages;
  pages.push_back(LightPageRecord(1, 0, LightPage(4, 1, 1, 1, 1)));
  const auto maps = Read(CFmtLightSceneWriter::WriteLightMapSet(4, pages), 3);
  ASSERT_EQ(maps->GetWorkerCount(), 3u);
  maps->RequestPage(1);
  EXPECT_EQ(maps->GetWorker(0)->GetSubmittedCount(), 1u);
  EXPECT_EQ(maps->GetWorker(1)->GetSubmittedCount() + maps->GetWorker(2)->GetSubmittedCount(), 0u);
  maps->RequestPage(99);  // no such page
  EXPECT_EQ(maps->GetWorker(0)->GetSubmittedCount(), 1u);
}

TEST_F(LightMapsTest, BadOrLatePagesGetTheDefaultTextureAndDecodingEnds) {
  std::vector<uint8_t> corrupt = LightPage(8, 9, 9, 9, 9);
  corrupt.resize(corrupt.size() / 2);
  std::vector<uint8_t> garbage(300, 0x5A);
  std::vector<CFmtLightMapPage> pages;
  pages.push_back(LightPageRecord(1, 0, corrupt));
  pages.push_back(LightPageRecord(2, 0, garbage));
  pages.push_back(LightPageRecord(3, 0, LightPage(8, 9, 9, 9, 0, 3)));  // three channels
  pages.push_back(LightPageRecord(4, 0, LightPage(6, 9, 9, 9, 9)));     // sides not multiples of 4
  const auto maps = Read(CFmtLightSceneWriter::WriteLightMapSet(4, pages));
  CScnRenderTextures textures;
  maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  ASSERT_TRUE(Decode(*maps, textures));
  for (uint32_t id = 1; id <= 4; ++id) {
    const Visual::CLightMapPage& page = maps->GetPages().at(id);
    if (id == 1 && page.texture) continue;  // a cut stream may still decode what it holds
    EXPECT_TRUE(page.usesDefault) << id;
    EXPECT_EQ(textures.FindById(id), maps->GetDefaultTexture()) << id;
  }
  // Pages still waiting when the load gives up get the default texture too.
  std::vector<CFmtLightMapPage> many;
  for (uint32_t id = 0; id < 6; ++id) many.push_back(LightPageRecord(id, 0, LightPage(64, 9, 9, 9, 9)));
  const auto late = Read(CFmtLightSceneWriter::WriteLightMapSet(4, many), 1);
  late->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  EXPECT_FALSE(late->IsDecoded());
  const uint32_t given = late->GiveUpPending(&textures);
  EXPECT_GT(given, 0u);
  EXPECT_TRUE(late->IsDecoded());
  EXPECT_EQ(textures.FindById(5), late->GetDefaultTexture());
}

TEST_F(LightMapsTest, DestroyingASetWithQueuedJobsDropsThemAndCutSetsKeepWholePages) {
  std::vector<CFmtLightMapPage> pages;
  for (uint32_t id = 0; id < 40; ++id)
    pages.push_back(LightPageRecord(id, 0, LightPage(256, 40, 80, 120, 9)));
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightMapSet(4, pages);
  auto maps = Read(bytes, 1);
  maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
  const auto start = std::chrono::steady_clock::now();
  maps.reset();
  // Forty pages take far longer than the one in hand.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A cut set: the pages before the cut stay, nothing is read past the end.
  for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + cut);
    const auto part = Read(head, 1);
    EXPECT_LT(part->GetPages().size(), 40u);
    for (const auto& [id, page] : part->GetPages()) EXPECT_EQ(page.image.size(), pages[0].image.size());
  }
  // A stopped worker drops its queue and counts none of it as pending.
  std::vector<uint8_t> image = LightPage(4, 1, 1, 1, 1);
  Visual::CLightMapWorker idle;
  for (uint32_t id = 0; id < 3; ++id) idle.Submit(id, image.data(), uint32_t(image.size()), 0);
  EXPECT_EQ(idle.GetPendingCount(), 3);
  idle.Stop();
  EXPECT_EQ(idle.GetPendingCount(), 0);
  // A page count no stream could hold allocates nothing.
  std::vector<uint8_t> huge = {4, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(Read(huge, 1)->GetPages().empty());
}

// A flat 4,096-square page is 41 KB of stream and took 323 MiB to decode: it is refused from its header,
// as is a page past the set's texels, and both show the default texture. A page of the largest side
// accepted decodes, and its worker does not keep its pixels afterwards.
TEST_F(LightMapsTest, PagesLargerThanLightMapsNeedAreRefusedBeforeDecoding) {
  const std::vector<uint8_t> huge = LightPage(4096, 90, 90, 90, 255);
  ASSERT_LT(huge.size(), 100000u);
  const std::vector<uint8_t> largest = LightPage(Visual::CLightMaps::kMaxPageSide, 90, 90, 90, 255);
  std::vector<CFmtLightMapPage> pages;
  pages.push_back(LightPageRecord(1, 0, huge));
  // Sixteen pages of the largest side fill the budget; the seventeenth is refused. Far from the first page.
  for (uint32_t id = 2; id <= 18; ++id) pages.push_back(LightPageRecord(id, 1000.0f * float(id), largest));
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightMapSet(4, pages);
  Win32::ClearMessageSinks();
  CScnRenderTextures textures;
  {
    const CPeakMemory peak;
    const auto maps = Read(bytes, 2);
    EXPECT_EQ(maps->GetRefusedCount(), 2u);
    EXPECT_TRUE(maps->GetPages().at(1).refused);
    EXPECT_FALSE(maps->GetPages().at(17).refused);
    EXPECT_TRUE(maps->GetPages().at(18).refused);
    maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
    ASSERT_TRUE(Decode(*maps, textures));
    EXPECT_TRUE(maps->GetPages().at(1).usesDefault);
    EXPECT_EQ(textures.FindById(1), maps->GetDefaultTexture());
    if (peak.IsAvailable()) EXPECT_LT(peak.GetAddedKiB(), 48u * 1024u) << "KiB above the start";

    maps->RequestPage(2);
    maps->RequestPage(18);
    for (int poll = 0;
         poll < 3000 && !(maps->GetPages().at(2).texture && maps->GetPages().at(18).usesDefault); ++poll) {
      maps->Update(CMatVector3(0, 0, 0), 1.0f, &textures);
      CBaseThread::Sleep(10);
    }
    ASSERT_NE(maps->GetPages().at(2).texture, nullptr);
    EXPECT_EQ(textures.FindById(18), maps->GetDefaultTexture());
    for (size_t w = 0; w < maps->GetWorkerCount(); ++w)
      EXPECT_LE(maps->GetWorker(w)->GetCodecCapacity(), Visual::CLightMapWorker::kKeptBufferBytes) << w;
  }
  size_t lines = 0;
  for (const std::string& line : Win32::GetDebugOutput())
    if (line.find("Light maps: 2 pages refused (first page 1)") == 0) ++lines;
  EXPECT_EQ(lines, 1u);
}
