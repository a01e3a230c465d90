// Effect sounds through the bridge's sound nodes on the game's mixer: the sample explosion's blast in the
// first frame's mix, to the side of the listener the effect stands on, on the headless mixer and on OpenAL's
// loopback device; and sound names from an effect file that would leave the sound folders are never opened.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementSoundNode.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/sound/tests/SndFixture.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

class EftEffectSoundTest : public SndTest::SoundFixture {
 protected:
  void SetUp() override {
    SndTest::SoundFixture::SetUp();
    pak = std::make_unique<CFsPak>(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
    ASSERT_TRUE(pak->HasSource()) << "the sample archive is built with the tests";
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(pak.get()));
  }
  void TearDown() override {
    node.reset();
    effect.reset();
    CEftManager::Destroy();
    SndTest::SoundFixture::TearDown();
    CFsFileSystem::Instance().UnmountPak(pak.get());
    FmodStandIn::SetFace(FmodStandIn::Face::kHeadless);
    FmodStandIn::SetOpenALLoopback(false);
  }
  // The mixer with the sample's sound folder, the listener at the origin facing +z (+x to its right), the
  // bridge, and the named effect started at the place.
  CEftEffectElementSoundNode* Play(const char* name, const CMatVector3& at) {
    CSndMainFMODEx* main = Start();
    if (!main) return nullptr;
    main->AddSoundDirectory("bin_win32\\sounds\\");
    main->SetListener(CMatMatrix43(), 1.0f / 60.0f);
    CEftManager::Create(false, 1.0f);
    CEftManager::Get()->AddSearchPath("bin_win32\\effects\\");
    effect.reset(CEftManager::Get()->LoadEffectTemplate(name));
    if (!effect) return nullptr;
    CMatMatrix43 place;
    place.translation = at;
    node = std::make_unique<CScnEffectNode>(effect.get(), place);
    node->GetEffect()->GetEffect()->Start(false, 0.0f);
    node->Update(0.0f);
    node->Update(1.0f / 60.0f);
    for (CEftEffectElementNode* element : node->GetEffect()->GetElementNodes())
      if (auto* sound = dynamic_cast<CEftEffectElementSoundNode*>(element)) return sound;
    return nullptr;
  }
  static float Rms(const std::vector<float>& samples, int channel) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = size_t(channel); i < samples.size(); i += 2, ++n) sum += double(samples[i]) * samples[i];
    return n > 0 ? float(std::sqrt(sum / double(n))) : 0.0f;
  }

  std::unique_ptr<CFsPak> pak;
  std::unique_ptr<CEftEffectTemplate> effect;
  std::unique_ptr<CScnEffectNode> node;
};

TEST_F(EftEffectSoundTest, TheExplosionIsHeardInTheFirstFrameOnTheSideItStandsOn) {
  CEftEffectElementSoundNode* sound = Play("explosion.eff", {30, 0, 10});
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sound->GetSounds().size(), 1u);
  ASSERT_NE(sound->GetSounds()[0], nullptr);
  EXPECT_TRUE(sound->GetSounds()[0]->IsPlaying());
  EXPECT_FLOAT_EQ(sound->GetSounds()[0]->m_position.x, 30.0f);
  Frame(800);
  const float left = Rms(Out(), 0), right = Rms(Out(), 1);
  EXPECT_GT(right, 0.001f);
  EXPECT_GT(right, 2.0f * left);
}

TEST_F(EftEffectSoundTest, TheExplosionIsHeardOnOpenALsLoopbackDevice) {
  FmodStandIn::SetFace(FmodStandIn::Face::kOpenAL);
  FmodStandIn::SetOpenALLoopback(true);
  CEftEffectElementSoundNode* sound = Play("explosion.eff", {30, 0, 10});
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(sound->GetSounds().at(0), nullptr);
  CSndMain::Get()->Update();
  std::vector<float> rendered;
  ASSERT_TRUE(FmodStandIn::RenderLoopback(2048, &rendered));
  EXPECT_GT(Rms(rendered, 1), 0.001f);
  EXPECT_GT(Rms(rendered, 1), 2.0f * Rms(rendered, 0));
}

TEST_F(EftEffectSoundTest, SoundNamesThatLeaveTheSoundFoldersAreNotOpened) {
  // A loose-file neighbour of the sound folder and an effect naming it in every way out.
  Mount({{"bin_win32\\secret.wav", SndTest::Wave(SndTest::Constant(16384, 4800))},
         {"bin_win32\\sounds\\effects\\ok.wav", SndTest::Wave(SndTest::Constant(16384, 4800))}});
  CFmtEffectFile file;
  std::string error;
  ASSERT_TRUE(CFmtEffectWriter::Parse(
      "version 8\nduration 2\nelement s sdfx\nkind 1\ncommon flags 16\n"
      "sound selection 1 entry 1 1 ..\\secret.wav 6 entry 1 1 effects\\..\\..\\secret.wav 6 "
      "entry 1 1 c:\\secret.wav 6 entry 1 1 \\bin_win32\\secret.wav 6 entry 1 1 effects\\ok.wav 6\n",
      file, error))
      << error;
  Mount({{"bin_win32\\effects\\escape.eff", CFmtEffectWriter::Write(file)}});
  CEftEffectElementSoundNode* sound = Play("escape.eff", {0, 0, 5});
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sound->GetSounds().size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sound->GetSounds()[i], nullptr) << i;
  EXPECT_NE(sound->GetSounds()[4], nullptr);
}

}  // namespace
