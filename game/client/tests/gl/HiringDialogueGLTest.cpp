// The hiring call on the GL face at 1280 x 800 over the sample interface: the ringing handset in the
// portrait's place, then the mercenary's head, his line and the two answers, every text legible against
// what it stands on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/dialog/CDialogHiring.h"
#include "game/client/interface/dialog/CDialogRecruiting.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "tools/navbuild/CNavBuild.h"

namespace {

// Drives the hiring dialogue from real rules data to finished pixels and judges the picture by
// sampling colours at fixed positions. The fixture writes a scratch data folder, starts the rules
// system on it, then brings up the display, the character resources and the desktop, and hands the
// rules and characters to the dialogue as plain pointers. The test alternates Run, which advances
// the interface without drawing, with Picture, which draws one frame and returns its pixels.
// Sample points and text areas are in window pixels, so a change of window size or layout moves
// what they hit.
constexpr int kWidth = 1280, kHeight = 800;
// "DIALOG_PortraitOther", 170 pixels square around (420, 380); the first answer around (510, 548), the
// spoken text from (530, 320).
constexpr int kPortraitLeft = 335, kPortraitTop = 295, kPortraitSize = 170;

// A file that cannot be opened gives an empty string instead of an error, so a wrong EF_SOURCE_DIR
// shows up only in whatever consumes the text. Without the variable the path is relative to the
// working directory.
std::string Source(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the top byte of the
// colour is ignored. Each channel is linearised before weighting, so mid grey 0x808080 gives about
// 0.216, not 0.5.
double Luminance(uint32_t rgb) {
  auto channel = [](double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}

class HiringDialogueGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    m_root = std::filesystem::absolute("hiring-dialogue-gl").string();
    // Leftovers of an interrupted run are removed first, so that the rules start from these files
    // alone.
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/saves");
    // Both prefixes receive the same main_ texts, and further down the same navigation mesh.
    for (const char* prefix : {"main_", "ao_"})
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << Source(std::string("configs/main_") + file);
    // The mesh is built here from the scene's text and written as binary, so it follows the
    // sample's source.
    std::istringstream scene(Source("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ASSERT_TRUE(ReadNavBuildScene(scene, build, settings, error)) << error;
    const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
    for (const char* prefix : {"main_", "ao_"})
      std::ofstream(m_root + "/configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << Source(file);
    rules = std::make_unique<Logic::BK::CSystem>(m_root + "\\", m_root + "\\saves\\", network);
    rules->SelectContent(nullptr, false, false);
    rules->NewGame();

    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    Game::BK::CCharacterResources::CLoaders loaders;
    // Whatever name is asked for, the loader answers with the player bodies' text; the ragdoll
    // loader below returns null.
    loaders.text = [](const std::string&) { return Source("configs/playerbodies.txt"); };
    loaders.ragdoll = [](const std::string&, const std::string&) {
      return std::unique_ptr<Game::BK::CRagdollResource>();
    };
    characters = std::make_unique<Game::BK::CCharacterResources>("bin_win32\\", nullptr, nullptr, loaders);
    desktop = std::make_unique<Client::Interface::CDesktop>(
        "", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, kWidth, kHeight}, nullptr, nullptr,
        nullptr);
    desktop->CreateScreens(nullptr);
    dialog = desktop->GetDialogOverlay();
    // The dialogue gets raw pointers: the fixture keeps ownership, and both objects have to
    // outlive its use of them.
    dialog->SetSources({rules.get(), nullptr, characters.get()});
  }
  void TearDown() override {
    // The desktop goes first, because its dialogue was given pointers to the characters and the
    // rules, and while the display is still running. GoogleTest calls TearDown even after a fatal
    // failure in SetUp, hence the check for a display that was never started.
    desktop.reset();
    characters.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
    rules.reset();
    std::filesystem::remove_all(m_root);
  }
  // Time passes in fixed steps of a thirtieth of a second, independent of the machine's speed; a
  // length that is no multiple of the step is rounded up to a whole one.
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f) {
      CUIControls& controls = desktop->GetControls();
      desktop->Update(controls, 1.0f / 30.0f);
    }
  }
  std::vector<uint32_t> Picture(const char* name) {
    // EXPECT is used because the ASSERT macros cannot return from a function that has a result.
    EXPECT_TRUE(display->BeginFrame());
    // The dialogue's offscreen pass comes before the screen view begins, so the desktop is drawn
    // after it.
    dialog->RenderOffscreen(1.0f / 30.0f);
    CDspView* view = display->CreateScreenView(0, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    // The world under the overlay: a mid grey.
    view->Clear(3, 0xFF808080);
    CUIDisplay& ui = desktop->GetDisplay();
    ui.BeginFrame();
    desktop->Render(ui, 0);
    std::vector<uint32_t> pixels =
        InterfacePixels::FinishInterfacePicture(ui, display, view, kWidth, kHeight);
    SaveTestPNG(TestPicturePath(nullptr, name), kWidth, kHeight, pixels);
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }
  // The ratio between the lightest pixel of the area (its text) and the area's most frequent one (its face).
  static double TextContrast(const std::vector<uint32_t>& pixels, const CUIRect& area) {
    // Assumes light text on a darker face that fills more of the area than any other single
    // colour. White text on 0x808080 gives 1.05 / 0.266, about 3.9, which would miss the 4.5 the
    // test asks for. The area's right and bottom edges are exclusive, and anything brighter than
    // the text inside it would be measured in the text's stead.
    std::map<uint32_t, int> counts;
    double lightest = 0.0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const uint32_t p = At(pixels, x, y);
        ++counts[p];
        lightest = std::max(lightest, Luminance(p));
      }
    uint32_t face = 0;
    int most = 0;
    // On equal counts the lowest colour value wins, since the map is ordered and the comparison is
    // strict.
    for (const auto& [colour, count] : counts)
      if (count > most) most = count, face = colour;
    return (lightest + 0.05) / (Luminance(face) + 0.05);
  }

  std::string m_root;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CSystem> rules;
  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  std::unique_ptr<Game::BK::CCharacterResources> characters;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  // Obtained from the desktop and not owned here; not to be used once the desktop is reset.
  Client::Interface::CDialogWindow* dialog = nullptr;
};

TEST_F(HiringDialogueGL, TheCallRingsThenShowsTheHeadTheLineAndTwoLegibleAnswers) {
  dialog->StartHiring(*rules->GetWorld()->FindCharacter("Ansel Brook"));
  desktop->OpenOverlay(Client::Interface::kOverlayDialog);
  Run(1.0f);
  const std::vector<uint32_t> ringing = Picture("hiring_ringing");
  // The handset's light bar over its blue disc in the portrait's place; the plate around it is dark.
  const uint32_t handset = At(ringing, kPortraitLeft + 85, kPortraitTop + 83);
  EXPECT_GT(handset >> 8 & 0xFF, 0xC0u);
  const uint32_t disc = At(ringing, kPortraitLeft + 85, kPortraitTop + 150);
  // Blue has to exceed red by more than 16 levels, which a neutral grey cannot do.
  EXPECT_GT(disc & 0xFF, (disc >> 16 & 0xFF) + 0x10);
  EXPECT_LT(At(ringing, 640, 180) >> 8 & 0xFF, 0x40u);
  // 4.5 is the WCAG AA minimum contrast for text of normal size.
  EXPECT_GE(TextContrast(ringing, {340, 488, 940, 512}), 4.5);  // "The line is ringing ..."

  // The call's head is drawn at 170 x 170; the level's conversations at twice the portrait's side.
  ASSERT_NE(dialog->GetPortraitFor(dialog->GetHiring())->GetTexture(), nullptr);
  // The texture is looked at only after a picture has been drawn. 170 equals kPortraitSize, so the
  // call's head is not scaled, and 340 is twice that.
  EXPECT_EQ(dialog->GetPortraitFor(dialog->GetHiring())->GetTexture()->GetDescription().width, 170u);
  EXPECT_EQ(dialog->GetPortraitFor(dialog->GetRecruiting())->GetTexture()->GetDescription().width, 340u);
  // Together with the first second this takes the call past its ringing; the stage is asserted so
  // that the pixels below are not read from the wrong picture.
  Run(5.0f);
  ASSERT_EQ(dialog->GetHiring().GetStage(), Client::Interface::CDialogHiring::kTalking);
  const std::vector<uint32_t> talking = Picture("hiring_talking");
  // The head (the sample's is a green block with two light eyes) in the middle of the portrait where the
  // handset was, on the portrait's own background.
  const uint32_t head = At(talking, kPortraitLeft + 85, kPortraitTop + 100);
  // High green with limited blue tells the head from a white or pale grey surface, which would
  // pass the green check alone.
  EXPECT_GT(head >> 8 & 0xFF, 0xC0u);
  EXPECT_LT(head & 0xFF, 0xA0u);
  // A grid of 30 by 30 samples over the middle of the portrait must hold at least five different
  // colours, so a flat fill fails even if its green is right.
  std::set<uint32_t> colours;
  for (int y = kPortraitTop + 40; y < kPortraitTop + 130; y += 3)
    for (int x = kPortraitLeft + 40; x < kPortraitLeft + 130; x += 3) colours.insert(At(talking, x, y));
  EXPECT_GT(colours.size(), 4u);
  // The two answers and the spoken line stand out from their faces.
  EXPECT_GE(TextContrast(talking, {392, 532, 628, 564}), 4.5);
  EXPECT_GE(TextContrast(talking, {652, 532, 888, 564}), 4.5);
  EXPECT_GE(TextContrast(talking, {532, 322, 928, 438}), 4.5);
  EXPECT_GE(TextContrast(talking, {532, 282, 928, 308}), 4.5);  // the name
}

}  // namespace
