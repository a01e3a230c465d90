// The effects bridge over the effects library itself, as the game loads it: the manager the bridge makes
// on the recording device, the shared buffers it builds in the bridge's tables, and their return at the end.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementPointLightNode.h"
#include "engine/scene/CEftEffectElementRenderNode.h"
#include "engine/scene/CEftEffectElementRenderTemplate.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/tests/gcx/EftDrawNodes.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace {

class EftLibraryTest : public DisplayTest {
 protected:
  void TearDown() override {
    CEftManager::Destroy();
    CDspTextures::SetFileAccess(nullptr, nullptr);
    DisplayTest::TearDown();
  }
};

size_t Live(const std::vector<CDspCustomVertices*>& table) {
  return size_t(std::count_if(table.begin(), table.end(), [](auto* entry) { return entry != nullptr; }));
}
size_t Live(const std::vector<CDspStdIndices*>& table) {
  return size_t(std::count_if(table.begin(), table.end(), [](auto* entry) { return entry != nullptr; }));
}

TEST_F(EftLibraryTest, TheBridgeMakesTheLibrarysManagerWithItsSharedBuffers) {
  ASSERT_TRUE(MakeDisplay());
  // The recording device runs shader model 3.0, so the bridge asks with 0x37: compact vertices.
  ASSERT_GE(display->GetShaderVersion(0), 0x200);
  ASSERT_GE(display->GetShaderVersion(1), 0x200);
  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(bridge->GetEffectsManager(), nullptr);
  bridge->GetEffectsManager()->SetFadeDistances(2500, 6000, 1);

  GcxStatistics statistics;
  bridge->GetEffectsManager()->GetStatistics(&statistics);
  const int32_t want[9] = {0, 4, 4, 360000, 2, 2, 48000, 0, 0};
  EXPECT_EQ(std::memcmp(&statistics, want, sizeof(want)), 0);

  const auto& vertices = bridge->GetVertexBuffers();
  ASSERT_EQ(Live(vertices), 4u);
  const uint32_t strides[4] = {16, 16, 12, 4};
  const uint32_t counts[4] = {8000, 8000, 8000, 2000};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(vertices[size_t(i)], nullptr);
    EXPECT_EQ(vertices[size_t(i)]->GetStride(), strides[i]) << i;
    EXPECT_EQ(vertices[size_t(i)]->GetCount(), counts[i]) << i;
  }
  const auto& indices = bridge->GetIndexBuffers();
  ASSERT_EQ(Live(indices), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(indices[size_t(i)]->GetCount(), 12000u);

  CEftManager::Destroy();
  EXPECT_EQ(CEftManager::Get(), nullptr);
}

TEST_F(EftLibraryTest, WithoutADisplayTheBridgeStillGetsAManager) {
  // 0x13 with the fog option: the same compact buffers.
  CEftManager::Create(true, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(bridge->GetEffectsManager(), nullptr);
  GcxStatistics statistics;
  bridge->GetEffectsManager()->GetStatistics(&statistics);
  EXPECT_EQ(statistics.vertexBufferBytes, 360000);
  EXPECT_EQ(statistics.indexBufferBytes, 48000);
}

TEST_F(EftLibraryTest, TheLibrarysReleaseEmptiesTheBridgesTables) {
  ASSERT_TRUE(MakeDisplay());
  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  ASSERT_NE(bridge, nullptr);
  // Made over the bridge a second time, the manager takes the next free entries and gives them back.
  GcxManager* second = GcxManager::Create(*bridge, 0x13, 1.0f);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Live(bridge->GetVertexBuffers()), 8u);
  EXPECT_EQ(Live(bridge->GetIndexBuffers()), 4u);
  second->Release();
  EXPECT_EQ(Live(bridge->GetVertexBuffers()), 4u);
  EXPECT_EQ(Live(bridge->GetIndexBuffers()), 2u);
}

// The library reads the bridge's effect files into templates, a file longer than its first buffer whole. Its
// element kinds are not in the game yet, so the template has no elements and makes no effect.
TEST_F(EftLibraryTest, TheLibraryReadsTheBridgesEffectFilesIntoTemplates) {
  const std::filesystem::path home = std::filesystem::current_path();
  char folder[] = "/tmp/eft_gcx_test_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::filesystem::current_path(folder);
  CFmtEffectFile file;
  file.version = 8;
  file.duration = 3.0f;
  for (const char* name : {"a", "b"}) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name.assign(150000, name[0]);
    record.code = CFmtEffectWriter::Code("none");
  }
  const std::string bytes = CFmtEffectWriter::Write(file);
  ASSERT_GT(bytes.size(), 0x40000u);
  std::ofstream("Fire.fx", std::ios::binary) << bytes;
  ASSERT_TRUE(MakeDisplay());
  CEftManager::Create(false, 10.0f);
  {
    std::unique_ptr<CEftEffectTemplate> fire(CEftManager::Get()->LoadEffectTemplate("Fire.fx"));
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(fire->GetLibraryTemplate(), nullptr);
    EXPECT_EQ(fire->GetFileSize(), int32_t(bytes.size()));
    EXPECT_EQ(fire->GetLibraryTemplate()->GetElementCount(), 0);
    EXPECT_TRUE(fire->GetRenderTemplates().empty());
    CScnEffectNode node(fire.get(), CMatMatrix43());
    ASSERT_NE(node.GetEffect(), nullptr);
    EXPECT_TRUE(node.GetEffect()->GetElementNodes().empty());
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
}

// The sample's effect files, as the game's archive holds them, load and play for their durations: their
// drawn elements become render templates with programs the display made and element nodes with meshes, the
// trail and the bolt draw from their first frames, the lights light, and the shot and the explosion are
// heard.
TEST_F(EftLibraryTest, TheSampleEffectsLoadFromTheArchiveAndPlayForTheirDurations) {
  CFsPak pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
  ASSERT_TRUE(pak.HasSource()) << "the sample archive is built with the tests";
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(&pak));
  ASSERT_TRUE(MakeDisplay());
  auto* sound = new CSndMainRecording;
  CEftManager::Create(false, 10.0f);
  CEftManager::Get()->AddSearchPath("bin_win32\\effects");
  struct Sample {
    const char* name;
    float duration;
    int32_t elements;
    size_t drawn;
    int lights;
    int sounds;
    const char* heard;
  };
  for (const Sample& sample :
       {Sample{"muzzle_flash.eff", 0.3f, 4, 2, 1, 1, "effects\\shot.wav"},
        Sample{"smoke.eff", 6.0f, 1, 1, 0, 0, ""},
        Sample{"explosion.eff", 2.5f, 4, 2, 1, 1, "effects\\explosion.wav"},
        Sample{"tracer.eff", 10.0f, 1, 1, 0, 0, ""}, Sample{"sparks.eff", 4.0f, 1, 1, 0, 0, ""}}) {
    std::unique_ptr<CEftEffectTemplate> effect(CEftManager::Get()->LoadEffectTemplate(sample.name));
    ASSERT_NE(effect, nullptr) << sample.name;
    ASSERT_NE(effect->GetLibraryTemplate(), nullptr);
    EXPECT_EQ(effect->GetLibraryTemplate()->GetElementCount(), sample.elements) << sample.name;
    EXPECT_GT(effect->GetFileSize(), 8) << sample.name;
    ASSERT_EQ(effect->GetRenderTemplates().size(), sample.drawn) << sample.name;
    for (CEftEffectElementRenderTemplate* render : effect->GetRenderTemplates()) {
      const GcxRenderSetup* setup = render->GetLibraryTemplate()->GetRenderSetup();
      EXPECT_NE(setup->vertexShader, -1) << sample.name;
      EXPECT_NE(setup->pixelShader, -1) << sample.name;
      EXPECT_GT(setup->primitiveCount, 0) << sample.name;
    }
    const size_t soundsBefore = sound->sounds.size();
    CMatMatrix43 place;
    place.translation = CMatVector3(3, 1, 7);
    CScnEffectNode node(effect.get(), place);
    EXPECT_EQ(node.GetEffect()->GetElementNodes().size(), size_t(sample.elements)) << sample.name;
    GcxEffect* running = node.GetEffect()->GetEffect();
    ASSERT_NE(running, nullptr);
    running->Start(false, 0.0f);
    node.Update(0.0f);
    node.Update(1.0f / 60.0f);
    int lights = 0;
    for (CEftEffectElementNode* element : node.GetEffect()->GetElementNodes()) {
      if (auto* render = dynamic_cast<CEftEffectElementRenderNode*>(element)) {
        EXPECT_TRUE(render->GetRenderElement()->IsActive()) << sample.name;
        EXPECT_GT(render->GetRenderElement()->GetRenderData()->primitiveCount, 0) << sample.name;
      }
      if (auto* light = dynamic_cast<CEftEffectElementPointLightNode*>(element)) {
        ++lights;
        EXPECT_GT(light->GetLight().range, 0.0f) << sample.name;
        EXPECT_GT(light->GetLight().color[0], 0.0f) << sample.name;
        EXPECT_FLOAT_EQ(light->GetLight().position.x, 3.0f) << sample.name;
      }
    }
    EXPECT_EQ(lights, sample.lights) << sample.name;
    int playing = 0;
    for (size_t i = soundsBefore; i < sound->sounds.size(); ++i) {
      const CSndSoundRecording* s = sound->sounds[i];
      if (!s->plays) continue;
      ++playing;
      EXPECT_EQ(s->GetName(), sample.heard);
      EXPECT_FLOAT_EQ(s->m_position.x, 3.0f);
      EXPECT_FLOAT_EQ(s->m_position.z, 7.0f);
    }
    EXPECT_EQ(playing, sample.sounds) << sample.name;
    running->Update(sample.duration * 0.9f);
    EXPECT_TRUE(running->IsPlaying(true)) << sample.name;
    running->Update(sample.duration * 0.2f);
    EXPECT_FALSE(running->IsPlaying(true)) << sample.name;
  }
  CEftManager::Destroy();
  delete sound;
  CFsFileSystem::Instance().UnmountPak(&pak);
}

// The sample's effects drawn through their render nodes on the recording device: each element one indexed
// draw with the programs the display made, its element's primitives and its atlas found under the ".dds"
// name the file gives, though the archive holds the picture as TGA.
TEST_F(EftLibraryTest, TheSampleEffectsDrawThroughTheirRenderNodesWithTheirAtlases) {
  CFsPak pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
  ASSERT_TRUE(pak.HasSource()) << "the sample archive is built with the tests";
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(&pak));
  // Textures come from the archives, as the game reads them.
  CDspTextures::SetFileAccess(
      [](const std::string& path) { return CFsFileSystem::Instance().FileExists(path); },
      [](const std::string& path, std::vector<uint8_t>* bytes) {
        CFsFileInput in(path, 3);
        if (!in.IsOpen()) return false;
        bytes->resize(in.GetWindowSize());
        return bytes->empty() || in.Read(bytes->data(), uint32_t(bytes->size()));
      });
  ASSERT_TRUE(MakeDisplay());
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 1);
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  view->SetNearFar(1.0f, 1000.0f);
  view->SetCamera(camera, 1.2f);
  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  bridge->AddSearchPath("bin_win32\\effects");
  for (const char* name : {"muzzle_flash.eff", "smoke.eff", "explosion.eff", "tracer.eff", "sparks.eff"}) {
    std::unique_ptr<CEftEffectTemplate> effect(bridge->LoadEffectTemplate(name));
    ASSERT_NE(effect, nullptr) << name;
    CMatMatrix43 at;
    at.translation = CMatVector3(0, 0, -10);
    CScnEffectNode node(effect.get(), at);
    GcxEffect* running = node.GetEffect()->GetEffect();
    ASSERT_NE(running, nullptr);
    running->Start(true, 0.0f);
    ASSERT_TRUE(view->Begin(1, true, true)) << name;
    ASSERT_TRUE(bridge->BeginFrame(view->GetParameters()));
    for (int step = 0; step < 4; ++step) node.Update(0.05f);
    Log().Clear();
    EXPECT_TRUE(DrawEffectNodes(*view, {&node})) << name;
    bridge->EndFrame();
    view->End(nullptr, true);

    // Lights and sounds draw nothing.
    std::vector<CEftEffectElementNode*> elements;
    for (CEftEffectElementNode* element : node.GetEffect()->GetElementNodes())
      if (dynamic_cast<CEftEffectElementRenderNode*>(element)) elements.push_back(element);
    ASSERT_EQ(Log().draws.size(), elements.size()) << name;
    for (size_t i = 0; i < elements.size(); ++i) {
      const D3D9Rec::DrawRecord& draw = Log().draws[i];
      EXPECT_TRUE(draw.indexed) << name;
      EXPECT_NE(draw.vertexShader, nullptr) << name;
      EXPECT_NE(draw.pixelShader, nullptr) << name;
      EXPECT_NE(draw.textures[0], nullptr) << name;
      EXPECT_GT(draw.primitiveCount, 0u) << name;
      const auto* render = dynamic_cast<CEftEffectElementRenderNode*>(elements[i]);
      ASSERT_NE(render, nullptr) << name;
      const GcxRenderSetup* setup = render->GetRenderTemplate()->GetLibraryTemplate()->GetRenderSetup();
      EXPECT_NE(setup->vertexShader, -1) << name;
      EXPECT_NE(setup->pixelShader, -1) << name;
      EXPECT_LE(draw.primitiveCount, uint32_t(setup->primitiveCount)) << name;
      // The atlas is the archive's picture, not the placeholder of a missing file.
      ASSERT_GE(setup->samplerCount, 1) << name;
      CDspStdTexture* atlas = bridge->GetTexture(setup->samplers[0].texture);
      ASSERT_NE(atlas, nullptr) << name;
      EXPECT_GE(atlas->GetHandle(), 0) << name;
      EXPECT_FALSE(CDspTextures::Get()->IsPlaceholder(atlas->GetHandle())) << name;
    }
  }
  view->Release();
  CEftManager::Destroy();
  CFsFileSystem::Instance().UnmountPak(&pak);
}

// The configuration's effect templates name the sample's effect files as the template manager hands them
// to the bridge: each part's file loads from the archive with its elements.
TEST_F(EftLibraryTest, TheConfigurationsEffectTemplatesNameTheSampleEffects) {
  const char* source = std::getenv("EF_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream text(std::string(source) + "/sample/configs/main_templates.txt");
  ASSERT_TRUE(text.good());
  CFsPak pak(std::string(EF_SAMPLE_DATA_DIR) + "/data_win32.pak");
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(&pak));
  ASSERT_TRUE(MakeDisplay());
  CEftManager::Create(false, 10.0f);
  CEftManager::Get()->AddSearchPath("bin_win32");
  std::map<int, std::vector<std::string>> parts;  // template id: its parts' files
  bool inEffects = false;
  int id = -1;
  for (std::string line; std::getline(text, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "group") {
      words >> word;
      inEffects = word == "effect";
    } else if (inEffects && word == "template") {
      words >> id;
    } else if (inEffects && word == "part") {
      std::string name, file;
      int mode = -1;
      words >> name >> mode >> file;
      parts[id].push_back(file);
    }
  }
  // The rifle's shot, the pooled grenade explosion, the smoke plume, the tracer and the sparks.
  for (int wanted : {400, 533, 2690, 401, 402}) {
    ASSERT_TRUE(parts.count(wanted)) << wanted;
    for (const std::string& file : parts[wanted]) {
      std::unique_ptr<CEftEffectTemplate> effect(CEftManager::Get()->LoadEffectTemplate(file));
      ASSERT_NE(effect, nullptr) << file;
      EXPECT_GT(effect->GetLibraryTemplate()->GetElementCount(), 0) << file;
    }
  }
  EXPECT_EQ(parts[400].size(), 2u);  // "default" and "burst"
  CEftManager::Destroy();
  CFsFileSystem::Instance().UnmountPak(&pak);
}

}  // namespace
