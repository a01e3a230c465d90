// The sample video (320 x 240, 25 frames a second, 2 s) decoded whole through the decoding graph, its
// clock set past the end so the worker runs flat out, beside a plain libavformat/libavcodec/libswscale loop
// that turns every frame into BGRA of the same size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/dshow/DShowVideo.h"
#include "tools/videowriter/CVideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Compares the decoding graph with a hand-written decode loop on one generated clip of 50 frames
// (2 s at 25 a second). SampleVideo writes the clip on first use and hands the same path to both
// benchmarks. The graph reads its time through BenchClock, a plain function without arguments, so
// the time lives in this global; it is atomic because the benchmark's thread sets it while the
// graph's worker may be reading it. Opening and closing the file are inside the timed loop on both
// sides.
std::atomic<double> g_now{0.0};
double BenchClock() { return g_now.load(); }

const std::string& SampleVideo() {
  static const std::string path = [] {
    // The process id keeps two benchmark processes running at once from writing the same file.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("ef_bench_video_" + std::to_string(::getpid()) + ".wmv"))
            .string();
    VideoWriter::Description description;
    std::string error;
    VideoWriter::Parse(
        "size 320 240\nrate 25\nseconds 2\nfill 0 0 320 120 255 0 0\nfill 0 120 320 240 0 0 255\n"
        "bar 8 4 255 255 255\n",
        &description, &error);
    VideoWriter::Write(description, file, &error);
    std::atexit([] { std::remove(SampleVideo().c_str()); });
    return file;
  }();
  return path;
}

void BM_SampleVideoThroughTheGraph(benchmark::State& state) {
  const std::string& path = SampleVideo();
  DShow::SetClock(&BenchClock);
  for (auto _ : state) {
    // Back to zero before each graph is made, because the previous iteration left the clock at
    // 100.
    g_now = 0.0;
    auto graph = DShow::CreateDecodingGraph();
    if (!graph->RenderFile(path)) {
      state.SkipWithError("the video did not open");
      break;
    }
    graph->Run();
    // Moved only after Run: 100 s is far past the 2 s clip, so no frame has to wait for its time.
    g_now = 100.0;
    // Any event ends the wait, whatever its code. The poll sleeps 100 microseconds or more, which
    // can add about that much to a measured run.
    int32_t code = 0;
    while (!graph->GetEvent(&code)) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  DShow::SetClock(nullptr);
}
// Wall time, since the decoding happens on a worker and this thread's processor time would leave
// it out. The plain loop uses it too, so the two figures compare.
BENCHMARK(BM_SampleVideoThroughTheGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SampleVideoPlainLoop(benchmark::State& state) {
  const std::string& path = SampleVideo();
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("the video did not open");
      break;
    }
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    // One decoding thread, set before avcodec_open2 because the codec reads it while opening.
    codec->thread_count = 1;
    avcodec_open2(codec, decoder, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> bgra(320 * 240 * 4);
    // Takes out every frame the decoder has ready; one packet may yield none or several. A nonzero
    // result means it needs more input or has reached the end.
    auto receive = [&] {
      while (avcodec_receive_frame(codec, frame) == 0) {
        // Returns the same scaler while sizes and format stay the same, so it is built on the
        // first frame and reused after that.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), 320,
                                      240, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
        int strides[4] = {320 * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        benchmark::DoNotOptimize(bgra.data());
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      // Packets of other streams are skipped, but still unreferenced below.
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      receive();
    }
    // A null packet starts draining: the decoder gives up the frames it was holding back, which
    // would otherwise be missing from the count of work done.
    avcodec_send_packet(codec, nullptr);
    receive();
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
}
BENCHMARK(BM_SampleVideoPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
