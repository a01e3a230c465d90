/*
 * Loads four sets of tutorial narration and plays a chosen or random recording of one, fading out
 * the line it replaces. The sets own the sounds, while the fading helper only points to them.
 */
#include "game/game/tactical/CAudioTutorial.h"

namespace Game::BK {
namespace {

const CRecordingKind kTutorialSets[CAudioTutorial::kSetCount] = {
    {"", 14}, {"right_", 11}, {"wrong_", 3}, {"too_slow_", 1}};

}  // namespace

CAudioTutorial::CAudioTutorial(const std::string& voicesRoot) {
  for (int set = 0; set < kSetCount; ++set) {
    // The set right_ asks for tutorial_right_01.wav to tutorial_right_11.wav.
    std::vector<std::string> paths;
    // Recording index i is file number i + 1.
    for (int n = 1; n <= kTutorialSets[set].count; ++n)
      paths.push_back(FormatRecordingName("%stutorial/tutorial_%s%2.2d.wav", voicesRoot.c_str(),
                                          kTutorialSets[set].name, n));
    m_sets[size_t(set)] = LoadSoundList(paths, false, kSoundGroupVoices);
  }
}

CAudioTutorial::~CAudioTutorial() { StopAll(); }

const CSoundList* CAudioTutorial::GetSet(int set) const {
  return set >= 0 && set < kSetCount ? m_sets[size_t(set)].get() : nullptr;
}

float CAudioTutorial::Play(int pick, int set) {
  CSndSound* sound = PickSound(pick, GetSet(set));
  // A line that has ended counts as current until the next Update, and is refused until then.
  if (sound == nullptr || sound == m_lines.GetCurrent()) return -1.0f;
  return m_lines.Start(sound, true);
}

void CAudioTutorial::Update(float seconds) { m_lines.Update(seconds); }

void CAudioTutorial::StopAll() { m_lines.StopAll(); }

}  // namespace Game::BK
