/*
 * Turns the sample's sound scores into WAVE files and runs the sound main object on a clock
 * counted in output frames. The constructor picks the output face and the capture before it
 * creates the sound object, since these are settings shared by the whole process, and the
 * destructor puts them back. Each Frame call moves the clock first, then lets the mixer catch up,
 * then copies the group outputs. NoteLevelClock follows in the same frame, so that its points pair
 * the level time with a clock that already holds that frame.
 */
#include "tools/rulesrun/CRulesRunAudio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/sound/CSndMain.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "platform/fmod/FmodStandIn.h"
#include "tools/soundsynth/CSynthScore.h"
#include "tools/soundsynth/CSynthWriters.h"

namespace RulesRun {

// A folder the sample lacks is skipped without an error. The first score that fails to render or
// to be written ends the run, and the files written before it stay.
bool BuildRulesRunSounds(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  for (const char* folder : {"interface", "ambient", "effects"}) {
    const fs::path from = fs::path(sample) / "sounds" / folder;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) continue;
    std::vector<fs::path> scores;
    for (const auto& entry : fs::directory_iterator(from, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".txt") scores.push_back(entry.path());
    // Directory iteration has no fixed order; sorted, the score named in an error is the same on
    // each run.
    std::sort(scores.begin(), scores.end());
    const fs::path to = fs::path(data) / "sounds" / folder;
    fs::create_directories(to, ec);
    for (const fs::path& score : scores) {
      std::ifstream in(score, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      Synth::Rendered rendered;
      std::string why;
      if (!Synth::RenderScore(text.str(), &rendered, &why)) {
        error = score.string() + ": " + why;
        return false;
      }
      const fs::path wav = to / (score.stem().string() + ".wav");
      if (!Synth::WriteFile(wav.string(),
                            Synth::WriteWave(rendered.samples, rendered.rate, rendered.channels))) {
        error = "cannot write " + wav.string();
        return false;
      }
    }
  }
  return true;
}

CRulesRunAudio::CRulesRunAudio(const SAudioOptions& options, const std::string& soundRoot)
    : m_options(options) {
  // The mixer's clock is the driver's frames: a capture lasts as long as the game time it heard, however
  // fast the frames ran.
  FmodStandIn::SetHeadlessClock([this] { return m_frames; });
  // The loopback wins over a capture path, while listening aloud gives way to one: aloud with a
  // path runs headless and writes the file.
  const bool openAL = options.openALLoopback || (options.aloud && options.capturePath.empty());
  FmodStandIn::SetOpenALLoopback(options.openALLoopback);
  FmodStandIn::SetFace(openAL ? FmodStandIn::Face::kOpenAL : FmodStandIn::Face::kHeadless);
  FmodStandIn::SetCapturePath(openAL ? std::string() : options.capturePath);
  if (options.groups && !openAL) FmodStandIn::SetKeepGroupOutput(true);
  // Read before the creation below, for afterwards an object made here could not be told from one
  // that was there already.
  m_owned = CSndMain::Get() == nullptr;
  CreateSoundMain(kSndMainFMOD, nullptr);
  CSndMain* sound = CSndMain::Get();
  // The sound main object may be of another class than the FMOD one; the cast tells which, and the
  // loopback and the groups are used only with the mixer.
  m_mixing = dynamic_cast<CSndMainFMODEx*>(sound) != nullptr;
  if (sound != nullptr) {
    sound->AddSoundDirectory(soundRoot + "sounds\\");
    sound->Set3DSettings(1.0f, 1.0f, 1.0f);
  }
}

CRulesRunAudio::~CRulesRunAudio() {
  // Releasing the mixer finishes the capture file.
  if (m_owned) DestroySoundMain();
  FmodStandIn::SetCapturePath(std::string());
  if (m_options.groups) FmodStandIn::SetKeepGroupOutput(false);
  // The clock function holds a pointer to this object, so it must be gone before the object is.
  FmodStandIn::SetHeadlessClock({});
  FmodStandIn::SetOpenALLoopback(false);
  FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
}

void CRulesRunAudio::Frame(float seconds) {
  CSndMain* sound = CSndMain::Get();
  if (sound == nullptr) return;
  // Whole frames go on the clock and the fraction waits, so rounding does not add up over a long
  // run. At 48000 frames a second, three steps of 0.01001 s bring 480.48 each: the clock moves by
  // 480, 480 and 481, and 0.44 stays. A negative time counts as zero.
  m_pending += std::max(0.0, double(seconds)) * double(FmodStandIn::kOutputRate);
  const uint64_t frames = uint64_t(m_pending);
  m_pending -= double(frames);
  m_frames += frames;
  if (m_options.openALLoopback && m_mixing && frames > 0) {
    // The device plays what it holds; its played offset is the mixer's clock.
    std::vector<float> out;
    for (uint64_t done = 0; done < frames;) {
      // 10000 frames are rendered as 4096, 4096 and 1808. A failed render ends the loop, but the
      // clock keeps the full step.
      const uint32_t chunk = uint32_t(std::min<uint64_t>(frames - done, 4096));
      if (!FmodStandIn::RenderLoopback(chunk, &out)) break;
      if (m_options.rendered) m_options.rendered->insert(m_options.rendered->end(), out.begin(), out.end());
      done += chunk;
    }
  }
  sound->Update();
  if (m_options.groups && m_mixing && !m_options.openALLoopback) KeepGroups();
}

void CRulesRunAudio::KeepGroups() {
  // The update mixed up to the clock; the mixer keeps at most its last seconds of it, so each group's part
  // is placed back from the clock, and what went unkept is silence.
  const size_t length = FmodStandIn::LastOutput().size();
  const size_t total = size_t(m_frames) * 2;
  // Counted in samples, two to a frame. With the clock at 96000 frames and 1600 samples in the
  // last output, the part starts at sample 190400. The resize below fills a gap with silence and
  // also cuts what an earlier call kept beyond that point, so nothing is doubled.
  const size_t before = total >= length ? total - length : 0;
  for (const char* name : {"000", "001", "002", "music", "voices", "master"}) {
    std::vector<float>& kept = (*m_options.groups)[name];
    kept.resize(before, 0.0f);
    const std::vector<float>& last = FmodStandIn::LastGroupOutput(name);
    // A group whose output has another length gets silence of the full length, which keeps the
    // groups' vectors equally long and aligned.
    if (last.size() == length)
      kept.insert(kept.end(), last.begin(), last.end());
    else
      kept.resize(before + length, 0.0f);
  }
}

void CRulesRunAudio::NoteLevelClock(float levelClock, bool advanced) {
  // Only the change from standing to moving makes a point: frames that advance, advance, stand and
  // advance give points at the first and the fourth.
  if (advanced && !m_wasAdvancing) m_points.emplace_back(levelClock, GetSeconds());
  m_wasAdvancing = advanced;
}

double CRulesRunAudio::GetSeconds() const { return double(m_frames) / double(FmodStandIn::kOutputRate); }

}  // namespace RulesRun
