// The portrait renderer on the recording device: the face machine over talk, idle and reaction clips,
// the lighting presets, the per-character skin variation on its own generator, the cameras and the cap
// and glasses rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/logic/data/CItemDescription.h"
#include "platform/win32/WinCrt.h"
#include "tools/scenewriter/CSceneBuild.h"

using Client::Interface::CPortraitCharacter;
using Client::Interface::CPortraitRenderer;
using Game::BK::CCharacterResources;

namespace {

// Writes a clip description of the given length, builds the binary file from it in memory and
// reads that back with CAniAnimation's own reader, so the clips come through the same format as
// files. The result is made with new and handed over as a bare pointer, as the clip loader below
// returns it.
CAniAnimation* PortraitClip(float seconds) {
  SceneBuildClip clip;
  std::string error;
  EXPECT_TRUE(ParseClipDescription(
      "clip " + std::to_string(seconds) + " clamp\ntrack Bone01_Head translation\nk 0 0 0 0\nk 1 0 1 0\n",
      clip, error));
  const std::vector<uint8_t> bytes = BuildClipFile(clip);
  auto* a = new CAniAnimation;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  EXPECT_TRUE(a->Read(in));
  return a;
}

// Turns a scene description into the bytes of a resource file. They travel as a std::string only
// so that SetUp can stream them; the string holds binary data, which is why the files are opened
// with ios::binary.
std::string MeshFile(const std::string& text) {
  SceneBuildDescription d;
  std::string error;
  EXPECT_TRUE(ParseSceneDescription(text, d, error)) << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  return std::string(bytes.begin(), bytes.end());
}

// The bone name has to match the weight lines of the head mesh and the track in PortraitClip. The
// bone sits at height 17, between the mesh's vertices at 16 and 18.
constexpr char kSkeleton[] = "skeleton\nbone root - 0 0 0\nbone Bone01_Head root 0 17 0\n";

// Gives each test a display, a scratch directory as working directory and character resources
// whose loaders are replaced by small generated clips, meshes and a fixed text. A test changes
// copies of character and passes them to a renderer.
class SoldierAssetsPortrait : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    // The old directory has to be remembered before the change below, because TearDown goes back
    // to it. The process id in the scratch name keeps test processes that run side by side apart.
    m_home = std::filesystem::current_path();
    m_scratch = std::filesystem::temp_directory_path() / ("portrait_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_scratch);
    std::filesystem::current_path(m_scratch);
    const std::string tri =
        "v 0 16 0\nw Bone01_Head 1\nv 1 16 0\nw Bone01_Head 1\nv 0 18 0\nw Bone01_Head 1\nt 0 1 2\n";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a loader can open it. Both submeshes use the same triangle and differ in their group,
    // one for the head and one for the eyes.
    std::ofstream("head.crf", std::ios::binary)
        << MeshFile(std::string(kSkeleton) + "meshfile 0\nsubmesh 1 0.8 0.6\n" + tri + "submesh 0 0 0\n" +
                    tri + "group 0 1 m_head_sh\ngroup 1 1 m_eyes_sh\n");
    // Two submeshes in two groups; CapAndGlassesRules looks at the cap's material at index 1.
    std::ofstream("cap.crf", std::ios::binary) << MeshFile(
        "meshfile 0\nsubmesh 1 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\nsubmesh 0 1 0\nv 0 0 0\nv 1 0 0\n"
        "v 0 1 0\nt 0 1 2\ngroup 0 1 a\ngroup 1 1 b\n");
    std::ofstream("plain.crf", std::ios::binary)
        << MeshFile("meshfile 0\nsubmesh 1 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\n");
    CCharacterResources::CLoaders l;
    // Talk loops last their frame count over 30 (0.5 s, 1.0 s, 1.5 s, ...); numbered clips n x 0.5 s.
    l.clip = [](const std::string& path) {
      // The number has to stand directly between an underscore and "frames": from "_45frames" the
      // text "45" is cut out, and 45 / 30 gives 1.5 s. Anything else there makes stof throw.
      const size_t frames = path.find("frames");
      if (frames != std::string::npos) {
        const size_t start = path.find_last_of('_', frames) + 1;
        return PortraitClip(std::stof(path.substr(start, frames - start)) / 30.0f);
      }
      // Takes the two characters after the underscore, so "_03" gives 3 x 0.5 = 1.5 s. Only
      // numbers with a leading zero are found.
      const size_t number = path.find("_0");
      return PortraitClip(0.5f * std::stof(path.substr(number + 1, 2)));
    };
    // Keeps what follows the last backslash; without one, rfind gives npos and npos + 1 is 0, so
    // the whole name stays. The name is then looked up in the working directory, which is why
    // SetUp changes it. A file that was not written there becomes plain.crf.
    l.resource = [](const std::string& path) {
      std::string name = path.substr(path.rfind('\\') + 1);
      if (!std::filesystem::exists(name)) name = "plain.crf";
      return new CScnResource(name, CScnResource::kDefaultQuality);
    };
    l.ragdoll = [](const std::string&, const std::string&) {
      return std::unique_ptr<Game::BK::CRagdollResource>();
    };
    // Answers the same table for any path. The tests rely on its numbers: caps 5 and 9 share
    // resource 3 and differ in their textures, and glasses 7 use resource 2.
    l.text = [](const std::string&) {
      return std::string(
          "Resource 1 \"head.crf\"\nResource 2 \"plain.crf\"\nResource 3 \"cap.crf\"\n"
          "Head 0 2 \"h_c\" \"h_n\" \"h_x\" \"h_o\"\nHead 0f 2 \"h_c\" \"h_n\" \"h_x\" \"\"\n"
          "Cap 5 3 \"c_c\" \"c_n\" \"c_x\"\nCap 9 3 \"d_c\" \"d_n\" \"d_x\"\nGlasses 7 2 \"g\" \"g\" "
          "\"g\"\n");
    };
    resources = std::make_unique<CCharacterResources>("D\\", nullptr, nullptr, l);
    character.name = "Ansel Brook";
    character.portrait = 1;
    character.head = 0;
    character.textIndex = 4;
    character.voiceType = 1;
  }
  // The resources go first, while the display still exists. The working directory is left before
  // it is deleted, since some platforms refuse to remove a directory that is in use.
  void TearDown() override {
    resources.reset();
    std::filesystem::current_path(m_home);
    std::filesystem::remove_all(m_scratch);
    DisplayTest::TearDown();
  }
  std::filesystem::path m_home, m_scratch;
  std::unique_ptr<CCharacterResources> resources;
  CPortraitCharacter character;
};

// Gives -1 when nothing plays, so that a missing clip fails the comparison with a length instead
// of dereferencing null.
float Length(const CPortraitRenderer& r) {
  return r.GetPlayback().clip ? r.GetPlayback().clip->GetClipDuration() : -1;
}

// One renderer runs through the whole sequence, so each step starts from the clip and the queue
// the step before left behind.
TEST_F(SoldierAssetsPortrait, TalkChainsIdlesAndReactions) {
  CPortraitRenderer r(168, 168);
  EXPECT_EQ(r.requestedKind, CPortraitRenderer::kNone);
  EXPECT_EQ(r.GetQueuedKind(), CPortraitRenderer::kNone);
  r.Render(*resources, 0.0f);  // no character yet: nothing
  EXPECT_EQ(r.GetPlayback().clip, nullptr);
  r.SetCharacter(*resources, character, false);
  ASSERT_NE(r.GetHeadModel(), nullptr);
  // 2.0 s of talk: the 1.5 s clip, then, near its end, the 0.5 s clip for the rest; then idle.
  r.requestedKind = 6;
  r.requestSeconds = 2.0f;
  // A frame of no length is enough to take up the request. It moves from requestedKind to the
  // queued kind, and requestSeconds keeps what the first clip does not cover: 2.0 - 1.5 = 0.5.
  r.Render(*resources, 0.0f);
  EXPECT_FLOAT_EQ(Length(r), 1.5f);
  EXPECT_EQ(r.GetQueuedKind(), 6);
  EXPECT_EQ(r.requestedKind, CPortraitRenderer::kNone);
  EXPECT_FLOAT_EQ(r.requestSeconds, 0.5f);
  r.Render(*resources, 1.0f);  // 0.5 s left: not yet
  EXPECT_FLOAT_EQ(Length(r), 1.5f);
  // 1.0 + 0.3 of the 1.5 s are played. The extra frame of zero seconds makes the check independent
  // of whether a frame picks the next clip before or after it moves the time on.
  r.Render(*resources, 0.3f);
  r.Render(*resources, 0.0f);  // 0.2 s left
  EXPECT_FLOAT_EQ(Length(r), 0.5f);
  EXPECT_EQ(r.GetQueuedKind(), CPortraitRenderer::kNone);
  EXPECT_EQ(r.requestedKind, CPortraitRenderer::kNone);
  const CAniAnimation* talk = r.GetPlayback().clip;
  r.Render(*resources, 0.4f);
  r.Render(*resources, 0.0f);
  EXPECT_NE(r.GetPlayback().clip, talk);  // an idle clip followed
  // Which idle clip comes is left open, so only membership in the list for kind 0 is checked; the
  // middle argument is the kind.
  const std::vector<CAniAnimation*>& idle = resources->GetPortraitClips(0, 0, 0);
  EXPECT_NE(std::find(idle.begin(), idle.end(), r.GetPlayback().clip), idle.end());

  // 0.2 s: the first clip, since none is shorter; then idle.
  r.requestedKind = 7;
  r.requestSeconds = 0.2f;
  r.Render(*resources, 0.0f);
  EXPECT_EQ(r.GetPlayback().clip, resources->GetPortraitClips(0, 7, 0)[0]);
  EXPECT_EQ(r.GetQueuedKind(), CPortraitRenderer::kNone);
  // A reaction plays one clip whatever the seconds.
  r.requestedKind = 10;
  r.requestSeconds = 5.0f;
  r.Render(*resources, 0.0f);
  const std::vector<CAniAnimation*>& hits = resources->GetPortraitClips(0, 10, 0);
  EXPECT_NE(std::find(hits.begin(), hits.end(), r.GetPlayback().clip), hits.end());
  EXPECT_EQ(r.requestedKind, CPortraitRenderer::kNone);
  EXPECT_EQ(r.GetQueuedKind(), CPortraitRenderer::kNone);
  // A kind without clips (male variant 2) is dropped.
  CPortraitCharacter other = character;
  other.name = "Dorran Pike";
  other.facialAnimType = 2;
  r.SetCharacter(*resources, other, false);
  r.requestedKind = 6;
  r.requestSeconds = 2.0f;
  r.Render(*resources, 0.0f);
  // Besides the request, the seconds are put back to -1, so nothing of the dropped request is left
  // for a later frame.
  EXPECT_EQ(r.GetPlayback().clip, nullptr);
  EXPECT_EQ(r.requestedKind, CPortraitRenderer::kNone);
  EXPECT_FLOAT_EQ(r.requestSeconds, -1.0f);
  // Frozen: nothing runs.
  other.frozen = true;
  r.SetCharacter(*resources, other, false);
  r.requestedKind = 10;
  r.Render(*resources, 0.5f);
  // The request is still there after half a second: a frozen portrait does not even consume it.
  EXPECT_EQ(r.requestedKind, 10);
}

TEST_F(SoldierAssetsPortrait, PresetsCamerasAndVariation) {
  CPortraitRenderer r(168, 168);
  for (uint32_t preset : {0u, 1u, 2u, 3u}) {
    r.SetLighting(preset);
    EXPECT_EQ(r.GetContext().GetPointLightCount(), preset == 3 ? 1 : 2) << preset;
    EXPECT_TRUE(r.GetContext().HasDirectionalLight());
    EXPECT_EQ(r.GetContext().GetMode(), 4);
  }
  // The loop ended on preset 3, so this colour and the one kept next are that preset's.
  EXPECT_NEAR(r.GetContext().GetLightColor().x, 0.86f * 0.82f, 1e-5f);
  const CMatVector4 colour0 = r.GetContext().GetColor(0);
  EXPECT_NEAR(colour0.x, 0.5255f, 1e-6f);
  // 4 lies past the presets: the lights go, but colour 0 stays as preset 3 left it.
  r.SetLighting(4);
  EXPECT_EQ(r.GetContext().GetPointLightCount(), 0);
  EXPECT_FALSE(r.GetContext().HasDirectionalLight());
  EXPECT_EQ(r.GetContext().GetColor(0).x, colour0.x);

  // The variation comes from the character's own numbers and leaves the process generator alone.
  Win32::srand(77);
  const int next = Win32::rand();
  Win32::srand(77);
  r.SetCharacter(*resources, character, false);
  EXPECT_EQ(Win32::rand(), next);
  float a[4], a1, a2, b[4], b1, b2;
  r.GetSkinVariation(a, a1, a2);
  EXPECT_NE(a[0], 0.87f);
  EXPECT_GE(a2, 0.2f * 0.1f);
  EXPECT_LE(a1, 0.5f);
  // Only the name differs, so equal results show that the name is no part of the seed.
  CPortraitCharacter twin = character;
  twin.name = "Twin";
  r.SetCharacter(*resources, twin, false);
  r.GetSkinVariation(b, b1, b2);
  EXPECT_EQ(std::vector<float>(a, a + 4), std::vector<float>(b, b + 4));
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(a2, b2);
  // The same variation follows the formula over the Windows runtime's sequence from the seed.
  Client::Interface::CPortraitRandom g;
  // The seed is 4 x 65536 + 256 + 1 = 262401, with the character's textIndex as the 4. The order
  // of the draws matters: the first gives the common factor k, the second the red one.
  g.Seed(4u * 65536u + 1u * 256u + 1u);
  const float k = 0.92f + 0.17f * g.UnitFloat();
  const float red = 0.87f * (0.92f + 0.15f * g.UnitFloat()) * k;
  EXPECT_FLOAT_EQ(a[0], red);
  twin.textIndex = 5;
  twin.name = "Other";
  r.SetCharacter(*resources, twin, false);
  r.GetSkinVariation(b, b1, b2);
  EXPECT_NE(a[0], b[0]);

  // Cameras: presets 0 and 1 near and wide, 2 and 3 far and narrow; a female's 0.89 lower.
  r.SetLighting(0);
  r.Render(*resources, 0.0f);
  CMatMatrix43 male;
  r.GetCamera().GetCameraTransform(male);
  EXPECT_NEAR(male.translation.y, 15.979314f, 1e-4f);
  CPortraitCharacter her = character;
  her.name = "Corra Fenn";
  her.gender = 1;
  r.SetCharacter(*resources, her, false);
  r.Render(*resources, 0.0f);
  CMatMatrix43 female;
  r.GetCamera().GetCameraTransform(female);
  EXPECT_NEAR(female.translation.y, male.translation.y - 0.89f, 1e-4f);
  r.SetLighting(2);
  r.Render(*resources, 0.0f);
  r.GetCamera().GetCameraTransform(female);
  EXPECT_NEAR(female.translation.z, -9.478619f, 1e-3f);
}

TEST_F(SoldierAssetsPortrait, CapAndGlassesRules) {
  CPortraitRenderer r(68, 68);
  const Logic::BK::CItemDescription clothing(int16_t(501), 9, Logic::BK::SClothingData{});
  // The tool carries 5, a number the cap table does have. Without a cap of its own the character
  // must still stay bareheaded with it, so the kind of item decides and not the number alone.
  const Logic::BK::CItemDescription tool(int16_t(402), 5, Logic::BK::SItemData{});
  const Logic::BK::CItemDescription glasses(int16_t(503), 7, Logic::BK::SClothingData{});
  const struct {
    int32_t cap;
    const Logic::BK::CItemDescription* item;
    bool shown;
  } cases[] = {
      {-1, nullptr, false}, {-1, &tool, false}, {-1, &clothing, true},
      {5, nullptr, true},   {5, &tool, true},   {12, nullptr, false},
  };
  // The renderer is kept over the cases, so the last one, cap 12 with no row in the table, also
  // shows that the cap of the case before is taken off.
  for (const auto& c : cases) {
    CPortraitCharacter who = character;
    who.cap = c.cap;
    who.capItem = c.item;
    r.SetHeadGear(*resources, who);
    EXPECT_EQ(r.GetCapModel() != nullptr, c.shown) << c.cap;
    if (c.shown) {
      EXPECT_EQ(r.GetCapModel(), resources->FindResource(3));
    }
  }
  // An item's resource id replaces the default key: the materials carry that part's textures.
  CPortraitCharacter who = character;
  who.cap = 5;
  who.capItem = &clothing;
  r.SetHeadGear(*resources, who);
  ASSERT_NE(r.GetCapMaterials(), nullptr);
  auto* m = dynamic_cast<CMtlTangentNormalLayered*>(r.GetCapMaterials()->Get(1));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetLayerTexture(CMtlTangentNormalLayered::kDiffuse),
            resources->FindPart(0, 9, 0)->diffuse.get());
  who.capItem = nullptr;
  r.SetHeadGear(*resources, who);
  // The second call rewrites the textures of the same material object, which is why m may still be
  // read after it.
  EXPECT_EQ(dynamic_cast<CMtlTangentNormalLayered*>(r.GetCapMaterials()->Get(1)), m);  // the pool is reused
  EXPECT_EQ(m->GetLayerTexture(CMtlTangentNormalLayered::kDiffuse),
            resources->FindPart(0, 5, 0)->diffuse.get());
  EXPECT_EQ(r.GetGlassesModel(), nullptr);
  who.glassesItem = &glasses;
  r.SetHeadGear(*resources, who);
  EXPECT_EQ(r.GetGlassesModel(), resources->FindResource(2));
}

}  // namespace
