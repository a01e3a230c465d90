// The level's light maps and water: DXT compression against the packaged stb_dxt (pixels per second and
// error), PGF decoding against the PGF library's own calls, light-map pages on N workers against one,
// and water queries.
#include <benchmark/benchmark.h>
#include <stb/stb_dxt.h>

#include <PGFimage.h>
#include <PGFstream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CHeightfield.h"
#include "game/visual/CICmCreateDXT.h"
#include "game/visual/CLightMapWorker.h"
#include "game/visual/CLightMaps.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CPgfCodec.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/CWaterTemplates.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"
#include "tools/visualwriter/CFmtWaterSectionWriter.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace {

using Clock = std::chrono::steady_clock;

// A light-map-like picture: a soft brightness gradient, tinted, with a few bright pools and some noise,
// 4 bytes a pixel (blue, green, red, brightness).
std::vector<uint8_t> LightMapPicture(uint32_t side, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(size_t(side) * side * 4);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const float fx = float(x) / float(side), fy = float(y) / float(side);
      float v = 0.35f + 0.3f * fx + 0.2f * fy;
      for (int pool = 0; pool < 3; ++pool) {
        const float cx = 0.2f + 0.3f * float(pool), cy = 0.5f + 0.1f * float(pool);
        v += 0.5f * std::exp(-((fx - cx) * (fx - cx) + (fy - cy) * (fy - cy)) * 60.0f);
      }
      const float noise = float(int(random() % 9) - 4);
      auto channel = [&](float tint) {
        const float c = v * tint * 200.0f + noise;
        return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
      };
      uint8_t* p = &pixels[(size_t(y) * side + x) * 4];
      p[0] = channel(0.8f);
      p[1] = channel(0.95f);
      p[2] = channel(1.0f);
      p[3] = channel(1.1f);
    }
  return pixels;
}

// The DXT5 decoding of one block's colour and alpha, for the error of either encoder.
double DxtSquaredError(const uint8_t* blocks, const std::vector<uint8_t>& pixels, uint32_t side, bool bgra) {
  double sum = 0.0;
  for (uint32_t by = 0; by < side / 4; ++by)
    for (uint32_t bx = 0; bx < side / 4; ++bx) {
      const uint8_t* b = blocks + (size_t(by) * (side / 4) + bx) * 16;
      int alpha[8] = {b[0], b[1]};
      for (int k = 1; k < 7; ++k)
        alpha[k + 1] = b[0] > b[1] ? ((7 - k) * b[0] + k * b[1]) / 7
                                   : (k < 5 ? ((5 - k) * b[0] + k * b[1]) / 5 : (k == 5 ? 0 : 255));
      uint64_t bits = 0;
      for (int k = 0; k < 6; ++k) bits |= uint64_t(b[2 + k]) << (8 * k);
      const int c0 = b[8] | b[9] << 8, c1 = b[10] | b[11] << 8;
      const uint32_t indices = uint32_t(b[12] | b[13] << 8 | b[14] << 16 | b[15] << 24);
      auto expand = [](int c, int shift, int bitsCount) {
        const int v = (c >> shift) & ((1 << bitsCount) - 1);
        return bitsCount == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4);
      };
      int palette[4][3];
      for (int k = 0; k < 2; ++k) {
        const int c = k == 0 ? c0 : c1;
        palette[k][0] = expand(c, 11, 5);
        palette[k][1] = expand(c, 5, 6);
        palette[k][2] = expand(c, 0, 5);
      }
      for (int ch = 0; ch < 3; ++ch) {
        palette[2][ch] = (2 * palette[0][ch] + palette[1][ch]) / 3;
        palette[3][ch] = (palette[0][ch] + 2 * palette[1][ch]) / 3;
      }
      for (int i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        const uint8_t* p = &pixels[(size_t(y) * side + x) * 4];
        const int* c = palette[(indices >> (2 * i)) & 3];
        const int r = bgra ? p[2] : p[0], g = p[1], bl = bgra ? p[0] : p[2];
        const double d[4] = {double(c[0] - r), double(c[1] - g), double(c[2] - bl),
                             double(alpha[(bits >> (3 * i)) & 7] - p[3])};
        for (double e : d) sum += e * e;
      }
    }
  return sum;
}

constexpr uint32_t kSide = 512;

void DxtOurs(benchmark::State& state, bool sse2) {
  const std::vector<uint8_t> pixels = LightMapPicture(kSide, 1);
  std::vector<uint8_t> out(size_t(kSide) * kSide);
  std::unique_ptr<CICmCreateDXT> dxt(CreateDxtCompressor(sse2, false));
  for (auto _ : state) {
    dxt->Compress(pixels.data(), out.data(), kSide, kSide, true);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["rmse"] =
      std::sqrt(DxtSquaredError(out.data(), pixels, kSide, true) / (double(kSide) * kSide * 4));
}
void DxtSse2(benchmark::State& state) { DxtOurs(state, true); }
void DxtScalar(benchmark::State& state) { DxtOurs(state, false); }

// stb_dxt over a side x side picture of red-first pixels, as DXT5 blocks.
void StbCompress(const std::vector<uint8_t>& rgba, uint32_t side, uint8_t* out) {
  uint8_t block[64];
  for (uint32_t by = 0; by < side; by += 4)
    for (uint32_t bx = 0; bx < side; bx += 4) {
      for (int r = 0; r < 4; ++r) std::memcpy(block + 16 * r, &rgba[((by + r) * size_t(side) + bx) * 4], 16);
      stb_compress_dxt_block(out, block, 1, STB_DXT_NORMAL);
      out += 16;
    }
}

void DxtStb(benchmark::State& state) {
  // stb takes red first: the same picture with its bytes in that order.
  std::vector<uint8_t> pixels = LightMapPicture(kSide, 1);
  for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  std::vector<uint8_t> out(size_t(kSide) * kSide);
  for (auto _ : state) {
    StbCompress(pixels, kSide, out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["rmse"] =
      std::sqrt(DxtSquaredError(out.data(), pixels, kSide, false) / (double(kSide) * kSide * 4));
}

// The harbour's light-map pages, day and night, as the workers hand them to the compressor (decoded, the
// colour scaled to full brightness, the brightness in the fourth byte): the error of ours and of stb_dxt
// over all of them. Where a block holds a warm lamp pool on the blue night light, its two colours differ in
// opposite directions across the components, and the bounding box's diagonal, which the compressor's end
// points lie on, passes far from both.
void DxtSamplePages(benchmark::State& state) {
  std::ifstream file(std::string(EF_BENCH_SOURCE_DIR) + "/sample/levels/harbour/harbour_visual.txt");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<uint8_t> section;
  std::string error;
  if (!BuildVisualLevel(text.str(), section, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pages;  // side, pixels
  for (uint32_t variant : {0u, 1u}) {
    CBaseMemoryStreamIn in(section.data(), uint32_t(section.size()), false, false);
    Visual::CHeightfield heightfield(in);
    Visual::CLightScene lights(in, variant, 1);
    for (const auto& [id, page] : lights.GetCurrentLightMaps().GetPages()) {
      CPgfCodec codec(false);
      if (!codec.Decode(page.image.data(), uint32_t(page.image.size()), false) ||
          codec.GetWidth() != codec.GetHeight())
        continue;
      std::vector<uint8_t> pixels(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
      for (size_t i = 0; i < pixels.size(); i += 4) Visual::CLightMapWorker::NormalizeColorBytes(&pixels[i]);
      pages.emplace_back(codec.GetWidth(), std::move(pixels));
    }
  }
  std::unique_ptr<CICmCreateDXT> dxt(CreateDxtCompressor(true, false));
  double ours = 0.0, theirs = 0.0, count = 0.0;
  for (auto _ : state) {
    ours = theirs = count = 0.0;
    for (const auto& [side, pixels] : pages) {
      std::vector<uint8_t> out(size_t(side) * side), stbOut(size_t(side) * side);
      dxt->Compress(pixels.data(), out.data(), side, side, true);
      std::vector<uint8_t> rgba = pixels;
      for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
      StbCompress(rgba, side, stbOut.data());
      ours += DxtSquaredError(out.data(), pixels, side, true);
      theirs += DxtSquaredError(stbOut.data(), rgba, side, false);
      count += double(side) * side * 4;
    }
    benchmark::ClobberMemory();
  }
  state.counters["pages"] = double(pages.size());
  state.counters["rmse"] = count > 0 ? std::sqrt(ours / count) : 0.0;
  state.counters["rmse_stb"] = count > 0 ? std::sqrt(theirs / count) : 0.0;
}

std::vector<uint8_t> EncodedPage(uint32_t side, uint32_t seed) {
  const std::vector<uint8_t> pixels = LightMapPicture(side, seed);
  CPgfCodec codec(false);
  codec.Encode(pixels.data(), 0, side, side, 4, 0, true);
  return std::vector<uint8_t>(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
}

void PgfCodecDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = EncodedPage(kSide, 2);
  CPgfCodec codec(false);
  for (auto _ : state) benchmark::DoNotOptimize(codec.Decode(file.data(), uint32_t(file.size()), true));
}

void PgfLibraryDecode(benchmark::State& state) {
  std::vector<uint8_t> file = EncodedPage(kSide, 2);
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    CPGFMemoryStream stream(file.data(), file.size());
    CPGFImage image;
    image.Open(&stream);
    image.Read(0);
    image.GetBitmap(int(kSide * 4), out.data(), 32);
    benchmark::ClobberMemory();
  }
}

// A line of /proc/self/status in MiB (its value is in KiB).
double ResidentMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == key) {
      double kib = 0.0;
      status >> kib;
      return kib / 1024.0;
    }
  return 0.0;
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Sixteen 512 x 512 pages decoded and registered, on the given number of workers.
void LightMapWorkers(benchmark::State& state) {
  const int workers = int(state.range(0));
  std::vector<CFmtLightMapPage> pages;
  for (uint32_t id = 0; id < 16; ++id) {
    CFmtLightMapPage page;
    page.id = id;
    page.max[0] = page.max[1] = page.max[2] = 10.0f;
    page.image = EncodedPage(kSide, id);
    pages.push_back(std::move(page));
  }
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightMapSet(4, pages);
  CScnRenderTextures textures;
  double updateSeconds = 0.0, longest = 0.0;
  int64_t updates = 0, pagesDone = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    auto maps = std::make_unique<Visual::CLightMaps>(in, workers);
    state.ResumeTiming();
    maps->RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
    while (!maps->IsDecoded()) {
      // The main thread's own processor time: on a loaded machine its wall time also counts the turns other
      // threads take.
      const double t0 = ThreadSeconds();
      maps->Update(CMatVector3(0, 0, 0), 100.0f, &textures);
      const double seconds = ThreadSeconds() - t0;
      updateSeconds += seconds;
      longest = std::max(longest, seconds);
      ++updates;
      CBaseThread::Sleep(1);
    }
    pagesDone += int64_t(pages.size());
    state.PauseTiming();
    maps.reset();
    textures.ClearIds();
    state.ResumeTiming();
  }
  // The main thread's share: the longest single update (one frame's), and its whole time per page.
  state.counters["update_ms"] = updates ? updateSeconds / double(updates) * 1e3 : 0.0;
  state.counters["longest_update_ms"] = longest * 1e3;
  state.counters["main_ms_per_page"] = pagesDone ? updateSeconds / double(pagesDone) * 1e3 : 0.0;
}

// The worst set a level may hold within the set's bounds: sixteen flat pages of the largest side accepted
// (the texel budget) beside a flat 4,096-square page, which is refused from its header, all decoded on four
// workers. "peak_mib" is what the process's peak resident size rose by over the read and the decode (goal:
// under 200 MiB, four decodes at a time and the set's textures, where the 4,096-square page alone took
// 323 MiB);
// "kept_mib" what the workers' codecs keep afterwards (goal: at most 1 MiB each).
void LightMapWorstSet(benchmark::State& state) {
  auto page = [](uint32_t id, uint32_t side) {
    std::vector<uint8_t> pixels(size_t(side) * side * 4, 90);
    CPgfCodec codec(false);
    codec.Encode(pixels.data(), 0, side, side, 4, 0, true);
    CFmtLightMapPage p;
    p.id = id;
    p.max[0] = p.max[1] = p.max[2] = 10.0f;
    p.image.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
    return p;
  };
  std::vector<CFmtLightMapPage> pages = {page(0, 4096)};
  const CFmtLightMapPage largest = page(1, Visual::CLightMaps::kMaxPageSide);
  for (uint32_t id = 1; id <= 16; ++id) {
    pages.push_back(largest);
    pages.back().id = id;
  }
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightMapSet(4, pages);
  CScnRenderTextures textures;
  double peak = 0.0, kept = 0.0, refused = 0.0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const double start = ResidentMiB("VmRSS:");
    {
      CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
      Visual::CLightMaps maps(in, 4);
      maps.RequestInSphere(CMatVector3(0, 0, 0), 100.0f);
      while (!maps.IsDecoded()) {
        maps.Update(CMatVector3(0, 0, 0), 100.0f, &textures);
        CBaseThread::Sleep(1);
      }
      kept = 0.0;
      for (size_t w = 0; w < maps.GetWorkerCount(); ++w)
        kept += maps.GetWorker(w)->GetCodecCapacity() / 1048576.0;
      refused = maps.GetRefusedCount();
      textures.ClearIds();
    }
    peak = ResidentMiB("VmHWM:") - start;
  }
  state.counters["peak_mib"] = peak;
  state.counters["kept_mib"] = kept;
  state.counters["refused"] = refused;
}

// What the main thread does for each decoded page: a 512 x 512 DXT5 texture made on the recording device,
// its blocks copied in row by row, registered under the page's id.
void PageTextureFill(benchmark::State& state) {
  const std::vector<uint8_t> blocks(size_t(kSide) * kSide, 0x5A);
  CScnRenderTextures textures;
  for (auto _ : state) {
    auto texture = std::make_unique<CDspStdTexture>(kSide, kSide, 8, 0u);
    CDspTextureLock lock;
    if (texture->Lock(&lock, false)) {
      for (uint32_t row = 0; row < kSide / 4; ++row)
        std::memcpy(lock.bits + size_t(row) * lock.pitch, blocks.data() + size_t(row) * kSide * 4, kSide * 4);
      texture->Unlock();
    }
    textures.SetId(1, texture.get());
    benchmark::ClobberMemory();
  }
}

void ThousandWaterQueries(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_light_water";
  std::filesystem::create_directories(folder / "water");
  std::ofstream(folder / "water" / "list.txt") << "1 'harbour' 'harbour.txt'\n";
  std::ofstream(folder / "water" / "harbour.txt")
      << "Wave 0.6 90.0 330.0 14.0\nWave 0.3 42.0 280.0 10.5\nYOffset 0.2\n";
  Visual::CWaterTemplates templates((folder / "water").string() + "/", 50.0f);
  templates.Load("list.txt", nullptr);
  CDspMeshGrids grids(4096, 8);
  CFmtWaterSection section;
  for (uint32_t i = 0; i < 8; ++i) {
    CFmtWaterInstance w;
    w.id = i + 1;
    w.templateId = 1;
    w.columns = 12;
    w.rows = 4;
    w.cellSize = 25.0f;
    w.translation[0] = float(i % 4) * 300.0f;
    w.translation[2] = float(i / 4) * -100.0f;
    section.instances.push_back(w);
  }
  const std::vector<uint8_t> bytes = CFmtWaterSectionWriter::Write(section);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  Visual::CWaterScene scene(&templates, &grids, in, 0);
  std::mt19937 random(5);
  std::vector<CMatMatrix43> places(1000);
  for (CMatMatrix43& m : places)
    m.translation = CMatVector3(float(random() % 1200), -2.5f, -float(random() % 200));
  const CMatBox box(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1));
  int hits = 0;
  for (auto _ : state) {
    for (const CMatMatrix43& m : places) {
      Visual::CWaterHit hit;
      hits += scene.QueryWater(box, m, hit);
    }
  }
  state.counters["hits"] = double(hits) / double(state.iterations());
  state.counters["waters"] = double(scene.GetInstances().size());

  state.counters["templates"] = double(templates.GetTemplates().size());
  std::filesystem::remove_all(folder);
}

BENCHMARK(DxtSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(DxtScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(DxtStb)->Unit(benchmark::kMicrosecond);
BENCHMARK(DxtSamplePages)->Unit(benchmark::kMicrosecond);
BENCHMARK(PgfCodecDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(PgfLibraryDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightMapWorkers)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LightMapWorstSet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageTextureFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThousandWaterQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  D3D9Rec::ResetScript();
  if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
    return 1;
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    const auto ia = reporter.times.find(a), ib = reporter.times.find(b);
    return ia == reporter.times.end() || ib == reporter.times.end() ? 0.0 : ib->second / ia->second;
  };
  std::printf("SSE2 pixels/s over stb_dxt: %.2f (goal >= 3)\n", ratio("DxtSse2", "DxtStb"));
  std::printf("scalar pixels/s over stb_dxt: %.2f\n", ratio("DxtScalar", "DxtStb"));
  std::printf("CPgfCodec::Decode / library decode: %.2f (goal <= 1.1)\n",
              1.0 / ratio("PgfCodecDecode", "PgfLibraryDecode"));
  const int cores = CBaseThread::GetProcessorCount();
  for (int n : {2, 4}) {
    const auto one = reporter.times.find("LightMapWorkers/1/real_time");
    const auto many = reporter.times.find("LightMapWorkers/" + std::to_string(n) + "/real_time");
    if (one != reporter.times.end() && many != reporter.times.end())
      std::printf("%d workers: %.2f times faster (goal >= %.2f)\n", n, one->second / many->second,
                  0.6 * std::min(n, cores));
  }
  CDspMain::Get()->Release();
  return 0;
}
