// One frame of CAudio::Update with 20 speaking voices, 40 shouting soldiers and the 44 sound events
// loaded, plus CTutorialScript::Update evaluating the planning step (step 25) over the real rules. The
// budget: 0.05 ms together, 0.3 % of a 60 Hz frame; the figure is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "bench/BenchRatioReporter.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tests/TutorialLevel.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace {

// The constructor builds the whole scene before timing starts: stub sound files in a temporary
// directory, voices and shouts started on the audio object, and a tutorial level held at its
// planning step. The benchmark then only calls the two updates.
struct CGameAudioBenchData {
  CGameAudioBenchData() {
    char pattern[] = "/tmp/ef_bench_gameaudio_XXXXXX";
    root = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    sound.AddSoundDirectory(root + "/");
    // Id 7 becomes voices/pc007/pc_007_clicked_01.wav. The ids here and in the npc line must cover
    // those used in the voice loops below.
    for (int id = 1; id <= 20; ++id) Touch(Name("voices/pc%03d/pc_%03d_clicked_01.wav", id, id));
    for (int id = 200; id < 240; ++id) Touch(Name("voices/npc/npc_%03d_spot_enemy_01.wav", id, id));
    for (const char* event : {"door_open_jail_sliding", "door_close_standard_01", "door_close_standard_02",
                              "reload_weapon_standard", "impact_melee_01", "player_ladder_step_01"})
      Touch(std::string(event) + ".wav");
    audio = std::make_unique<Game::BK::CAudio>(root + "/voices/", root + "/music/");
    for (int id = 1; id <= 20; ++id) {
      audio->GetVoice(id);
      audio->PlayVoice(id, 0, 0);
    }
    for (int id = 200; id < 240; ++id) {
      audio->GetVoice(id);
      // The result of FindShouting is used directly, so it must find an entry for each id, and
      // GetVoice is called first. The soldiers stand along the x axis, from x = 200 to 239.
      audio->FindShouting(id)->Shout(7, CMatVector3(float(id), 0, 0));
    }
    audio->GetMusic().SetPlaylist(0);
    // Step 25 holds the pause and the plans of Mazzor and Belgrin, and waits for their linked attacks.
    tutorial.game.playerPaused = true;
    tutorial.Update(0.0f);  // the start actions queue Belgrin's fire mode: the plans come after
    // Empties what the start actions queued, so that this soldier's queue holds just the move and
    // the attack that Plan adds.
    tutorial.army.FindLocalControl(4)->GetQueue().clear();
    Plan(1, "backyard_shoot_a", "targetdummy_shoot_a");
    Plan(4, "backyard_shoot_d", "targetdummy_shoot_d");
    // Set after the plans are queued and with no delay left, so the first timed update already
    // evaluates this step against full queues.
    tutorial.Script().SetCurrentStep(25);
    tutorial.Script().SetDelay(0.0f);
  }
  ~CGameAudioBenchData() {
    // The audio object goes before the files under its directories are deleted, and before the
    // sound member, which outlives this body.
    audio.reset();
    std::filesystem::remove_all(root);
  }
  // Queues a move to the area's point and then an attack on the dummy's position; the order in the
  // queue is the order of the plan. The soldier, area and dummy are looked up and used directly,
  // so all three must exist in the level.
  void Plan(int32_t soldier, const char* area, const char* dummy) {
    Logic::BK::CPlayerControlLocal* control = tutorial.army.FindLocalControl(soldier);
    Logic::BK::CPlayerCommand go;
    go.InitGoto(Game::BK::GetAreaPoint(*tutorial.Script().FindArea(area)), 0);
    Logic::BK::CPlayerCommand attack;
    attack.InitAttackPosition(tutorial.Script().GetIndex().FindVehicle(dummy)->GetPosition());
    control->GetQueue().push_back(go);
    control->GetQueue().push_back(attack);
  }
  // A pattern with a single number uses only the first argument, as printf ignores the extra one.
  // Results are cut at 127 characters.
  static std::string Name(const char* pattern, int a, int b) {
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), pattern, a, b);
    return buffer;
  }
  // Creates the parent directories first, since opening an output file does not. The content is
  // four bytes, with no sound data.
  void Touch(const std::string& relative) {
    const std::filesystem::path path = root + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "RIFF";
  }

  std::string root;
  // Declared before the audio and tutorial members, so it is constructed before them and destroyed
  // after them.
  CSndMainRecording sound;
  std::unique_ptr<Game::BK::CAudio> audio;
  GameTest::CTutorialLevel tutorial;
};

void BM_GameAudioAndTutorialFrame(benchmark::State& state) {
  CGameAudioBenchData data;
  CMatVector3 listener(0, 0, 0);
  for (auto _ : state) {
    // The listener drifts 0.01 units a frame, so its position differs at every update.
    listener.x += 0.01f;
    data.audio->Update(1.0f / 60.0f, listener);
    data.tutorial.Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(data.tutorial.Script().GetState());
  }
  // Had the script moved on, the loop would have timed some other step, so the result is reported
  // as an error instead.
  if (data.tutorial.Script().GetCurrentStep() != 25) state.SkipWithError("the tutorial left step 25");
}
// No unit is set, so times come in the default nanoseconds, which the conversion in main relies
// on.
BENCHMARK(BM_GameAudioAndTutorialFrame);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ns = reporter.times["BM_GameAudioAndTutorialFrame"];
  // For example, 25,000 ns prints as 0.0250 ms and 0.15 % of a 16.6667 ms frame.
  std::printf("audio and tutorial frame: %.4f ms (budget 0.05 ms, %.2f %% of a 60 Hz frame)\n", ns / 1e6,
              ns / 1e6 / 16.6667 * 100.0);
  benchmark::Shutdown();
  return 0;
}
