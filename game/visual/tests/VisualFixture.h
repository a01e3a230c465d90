// What the visual system's tests share: a scratch folder as the working folder for loose asset files,
// the physics back end, the recording display face, a package written by the tools' writer and read by a
// template manager, and a progress object that records what it is told.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CEftManager.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CTemplateManager.h"
#include "glowcraft/fake/GcxFake.h"
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

// Every notification: the label, the current step's progress, the weight and the total at that moment.
class VisualRecordingProgress : public CBaseProgress {
 public:
  struct Event {
    std::string label;
    float current, weight, total;
  };
  void OnProgress() override { events.push_back({GetLabel(), GetCurrent(), GetWeight(), GetTotal()}); }
  size_t Count(const std::string& label) const {
    size_t n = 0;
    for (const Event& e : events) n += e.label == label;
    return n;
  }
  std::vector<Event> events;
};

// On the recording device's face; the display itself is made by the tests that draw or load textures.
class VisualTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    m_home = std::filesystem::current_path();
    char folder[] = "/tmp/visual_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_scratch = folder;
    std::filesystem::current_path(m_scratch);
    physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    ASSERT_TRUE(physics->IsInitialized());
    assets = std::make_unique<Visual::CAssetManager>("", physics);
  }
  void TearDown() override {
    templates.reset();
    assets.reset();
    if (physics) physics->Release();
    std::filesystem::current_path(m_home);
    std::filesystem::remove_all(m_scratch);
    DisplayTest::TearDown();
  }

  // Reads the package into a new manager; the answer of LoadTemplates.
  bool Load(const std::vector<uint8_t>& bytes, bool keepAll = false) {
    templates = std::make_unique<Visual::CTemplateManager>(keepAll, physics);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    const bool ok = templates->LoadTemplates(in, progress);
    consumed = in.Tell();
    return ok;
  }
  bool Load(const CFmtTemplatePackage& package, bool keepAll = false) {
    return Load(CFmtTemplatePackageWriter::Write(package), keepAll);
  }
  // The display and the effect manager over the fake effect library, whose effects are one emitter each,
  // as the asset cache's bridge: where the tests that play effects start. Their TearDown destroys it.
  bool StartEffects() {
    GcxFake::Reset();
    GcxFake::ElementScript element;
    element.kind = GcxFake::Kind::kEmitter;
    GcxFake::CurrentScript().elements = {element};
    if (!MakeDisplay()) return false;
    CEftManager::Create(false, 10.0f);
    if (!CEftManager::Get()) return false;
    assets->GetEffectCache().SetBridge(CEftManager::Get());
    return true;
  }
  // Resolve, load what was asked for, resolve again: what the asset stage does.
  void ResolveAndLoad() {
    templates->ResolvePending(*assets);
    VisualRecordingProgress unseen;
    assets->LoadRequested(unseen);
    templates->ResolvePending(*assets);
  }

  static CFmtTemplateRecord Record(uint32_t id, const std::string& name,
                                   std::vector<CFmtTemplatePart> parts = {}) {
    CFmtTemplateRecord r;
    r.id = id;
    r.name = name;
    r.parts = std::move(parts);
    return r;
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A scene resource of one tetrahedron with edges of the given length along the axes from the origin, in
  // one red sub-mesh, with the same tetrahedron as its shadow mesh.
  static std::string TetrahedronFile(float size = 1.0f) {
    SceneBuildDescription d;
    std::string error;
    const std::string e = std::to_string(size);
    const std::string v =
        "v 0 0 0\nv " + e + " 0 0\nv 0 " + e + " 0\nv 0 0 " + e + "\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n";
    EXPECT_TRUE(ParseSceneDescription("meshfile 0\nsubmesh 1 0 0\n" + v + "shadow\n" + v, d, error)) << error;
    const std::vector<uint8_t> bytes = BuildSceneResource(d);
    return std::string(bytes.begin(), bytes.end());
  }
  // A clip of one track with two keys.
  static void WriteClip(const std::string& path) {
    SceneBuildClip clip;
    std::string error;
    EXPECT_TRUE(
        ParseClipDescription("clip 1 loop\ntrack root translation\nk 0 0 0 0\nk 1 0 1 0\n", clip, error))
        << error;
    const std::vector<uint8_t> bytes = BuildClipFile(clip);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
  // A cooked square of two triangles.
  static void WriteCookedMesh(const std::string& path) {
    CFmtCookedMesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    const std::vector<uint8_t> bytes = CFmtCookedMeshWriter::Write(mesh);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }

  CPskMainNX* physics = nullptr;
  std::unique_ptr<Visual::CAssetManager> assets;
  std::unique_ptr<Visual::CTemplateManager> templates;
  VisualRecordingProgress progress;
  uint32_t consumed = 0;

 private:
  std::filesystem::path m_home;
  std::filesystem::path m_scratch;
};
