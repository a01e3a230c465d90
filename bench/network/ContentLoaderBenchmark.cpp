// The file loader's worker reading and deciphering a 32 MiB enciphered pak, against a plain read loop of
// the same file plus its decipherment on one thread (goal: at most 1.25x), and what the main thread pays
// per frame to poll a package while such a load runs (goal: at most 0.5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsPak.h"
#include "game/network/content/CContent.h"
#include "game/network/file/CLoader.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"

namespace {

// Writes one enciphered pak into a temporary folder on first use, then loads it in three ways:
// through the loader's worker, by hand on the calling thread, and through a content package that
// is polled as a game frame would. All three use the same file and key, and the two that go
// through the loader share one instance. main runs them with a reporter that keeps times by name,
// prints the two results and removes the folder at the end.
constexpr char kBenchKey[] = "Bench-Key-012345";
constexpr size_t kPakBytes = 32u << 20;

// The lambda runs once, on the first call, and later calls return the same path. Benchmarks call
// it before their timed loops, so writing the pak is not measured. The process id in the name
// keeps parallel runs apart.
const std::string& BenchFolder() {
  static const std::string folder = [] {
    const std::string f = "/tmp/ef-bench-content-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(f);
    std::string bytes(kPakBytes, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
      // x wraps modulo 2^32. The top byte is taken because the low bits of such a generator repeat
      // after short periods.
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
    CFmtPakWriter writer;
    writer.AddFile("bin_win32\\content\\big.bin", bytes);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone opens it.
    std::ofstream(f + "big.pak.crypt", std::ios::binary)
        << CFmtContainerWriter::Write(kBenchKey, writer.Write(false, true));
    return f;
  }();
  return folder;
}

Network::File::CLoader& BenchLoader() {
  static Network::File::CLoader loader;
  return loader;
}

const uint8_t* Key() { return reinterpret_cast<const uint8_t*>(kBenchKey); }

void BM_LoaderReadsAndDeciphersOnItsWorker(benchmark::State& state) {
  const std::string path = BenchFolder() + "big.pak.crypt";
  for (auto _ : state) {
    // The reference ends with each iteration, so none is held here when the next load starts.
    // Waiting in sleeps of 1 ms can add about that much to the time, little against a 32 MiB load.
    Network::File::CRef<Network::File::CPak> pak = BenchLoader().LoadEncryptedPak(path, Key());
    while (pak->GetStatus() == Network::File::CPak::kPending) Win32::Sleep(1);
    if (pak->GetStatus() != Network::File::CPak::kReady) state.SkipWithError("the pak did not load");
  }
}
// Real time is needed because the work happens on another thread, where the calling thread's
// processor time would miss it.
BENCHMARK(BM_LoaderReadsAndDeciphersOnItsWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlainReadLoopAndDecipher(benchmark::State& state) {
  const std::string path = BenchFolder() + "big.pak.crypt";
  // The length of 16 leaves out the terminating zero of the array.
  const std::string key(kBenchKey, 16);
  for (auto _ : state) {
    const int handle = Win32::OpenFileShared(path);
    const int64_t size = Win32::GetFileSize(handle);
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    for (int64_t offset = 0; offset < size; offset += 2097152) {
      // The last read takes only what remains: a file of 5 MiB is read as 2, 2 and 1 MiB.
      const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(2097152, size - offset));
      Win32::ReadFileAt(handle, static_cast<uint64_t>(offset), buffer.data() + offset, n);
    }
    Win32::CloseFile(handle);
    CBaseMemoryStreamIn in(buffer.data(), static_cast<uint32_t>(size), false, false);
    CBaseMemoryStreamOut out(static_cast<uint32_t>(size));
    DecryptStream(key, in, out);
    CFsPak pak(out.GetBuffer(), out.GetPosition(), false);
    benchmark::DoNotOptimize(pak.HasSource());
  }
}
BENCHMARK(BM_PlainReadLoopAndDecipher)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One frame's poll of a package whose pak loads on the worker meanwhile.
void BM_MainThreadFrameWhileLoading(benchmark::State& state) {
  Network::Content::SDescriptor d;
  d.paks.push_back({"big.pak.crypt", true});
  // The group refers to its pak by index, here 0, and the calls below address the group by its own
  // index, also 0.
  d.groups.push_back({"Big", {0}, {}});
  Network::File::CRef<Network::Content::CContent> item(
      new Network::Content::CContent(d, BenchFolder(), BenchLoader(), Key()));
  item->MountGroup(0);
  for (auto _ : state) {
    item->UpdatePaks();
    benchmark::DoNotOptimize(item->GetGroupState(0));
    if (!item->IsLoading()) {
      // Start the next load, outside the measured frame.
      state.PauseTiming();
      // Unmounting first lets the mount start a new load, so that the following frames again poll
      // a package that is busy.
      item->UnmountGroup(0);
      item->MountGroup(0);
      state.ResumeTiming();
    }
  }
  item->UnmountGroup(0);
}
BENCHMARK(BM_MainThreadFrameWhileLoading)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto worker = reporter.times.find("BM_LoaderReadsAndDeciphersOnItsWorker");
  const auto plain = reporter.times.find("BM_PlainReadLoopAndDecipher");
  const auto frame = reporter.times.find("BM_MainThreadFrameWhileLoading");
  // A benchmark left out by a command line filter has no entry, so each line is printed only when
  // its times exist.
  if (worker != reporter.times.end() && plain != reporter.times.end())
    std::printf("worker load / plain read and decipher: %.2fx (goal at most 1.25x)\n",
                worker->second / plain->second);
  // This benchmark reports in microseconds, so dividing by 1000 gives milliseconds: 250 is printed
  // as 0.2500.
  if (frame != reporter.times.end())
    std::printf("main thread per frame while loading: %.4f ms (goal at most 0.5 ms)\n",
                frame->second / 1000.0);
  std::error_code ec;
  // The overload with an error code does not throw, so a failed removal cannot end the program
  // early.
  std::filesystem::remove_all(BenchFolder(), ec);
  benchmark::Shutdown();
  return 0;
}
