// Fuzz target of a level's whole visual section: the first byte picks the day/night variant, the rest is
// read into a new level of a visual system (over an in-memory archive with a water template, on the
// recording device, Bullet and the scripted effects library) that holds two entities the groups can name.
// Then three updates, the main and reflection passes added to render lists and drawn in passes 1 to 8,
// the terrain prepared, the building groups prepared, and ten physics steps.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CLevel.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/bk/CSystem.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/visualwriter/CFmtGroupsWriter.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace {

void IgnoreFileError(void*, uint32_t, uint32_t, const std::string&) {}

// Built once and shared by all inputs: device, archive, physics and visual system. Each failing
// step returns early and leaves the views null.
struct VisualSectionFuzzWorld {
  // The archive is opened over this string's bytes. Members are destroyed in reverse order, so
  // declaring the string first makes it outlive the archive.
  std::string archiveBytes;
  std::unique_ptr<CFsPak> archive;
  CPskMainNX* physics = nullptr;
  std::unique_ptr<Visual::BK::CSystem> system;
  CDspView* views[2] = {};
  // Goes up by one for each update and carries over between inputs: the first input updates with
  // 101, 102 and 103, the next starts at 104.
  uint32_t stamp = 100;

  VisualSectionFuzzWorld() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;  // the call log would grow with every input
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return;
    CFmtPakWriter pak;
    // The paths are the system's base path "fuzz\" plus the water folder, which is where the Load
    // call below looks. The list gives id 1 to sea.txt.
    pak.AddFile("fuzz\\configs\\water\\fuzz.txt", "1 'sea' 'sea.txt'\n");
    pak.AddFile("fuzz\\configs\\water\\sea.txt", "Wave 0.3 42.0 280.0 10.5\nYOffset 0.2\nFlags 0\n");
    archiveBytes = pak.Write(false);
    archive = std::make_unique<CFsPak>(archiveBytes.data(), archiveBytes.size(), false);
    CFsFileSystem& files = CFsFileSystem::Instance();
    files.SetErrorCallback(nullptr, IgnoreFileError);
    // Mounting has to come before the water list is loaded, since both the list and the template
    // file it names exist only in this archive.
    if (!files.MountPak(archive.get())) return;
    physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    if (!physics->IsInitialized()) return;
    GcxFake::Reset();
    system = std::make_unique<Visual::BK::CSystem>("fuzz\\", false, physics);
    system->GetWaterTemplates().Load("fuzz.txt", nullptr);
    if (!CDspMain::Get()->BeginFrame()) return;
    for (CDspView*& v : views) {
      v = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
      v->SetNearFar(1.0f, 2000.0f);
    }
    // SetLookAt takes the target first, then the eye. The first camera stands at height 120, the
    // second at -120 with the same target, so it is the first one mirrored in the plane y = 0, as
    // a reflection view needs.
    CMatMatrix43 camera;
    camera.SetLookAt({150, 0, 50}, {150, 120, -150}, {0, 1, 0});
    views[0]->SetCamera(camera, 1.2f);
    camera.SetLookAt({150, 0, 50}, {150, -120, -150}, {0, 1, 0});
    views[1]->SetCamera(camera, 1.2f);
  }
  // The second view is the last one made, after every early return, so it being set shows that the
  // whole constructor ran.
  bool Ready() const { return views[1] != nullptr; }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  // Text form of the level's first part. If it does not build, no seeds are added at all.
  const char* const first =
      "heightfield 5 5 0 0 100 100 0\nvariant 0 1 0.5 -0.5 0.5\nvariant 1 3 -0.3 -0.8 0.5\n"
      "lampkind post 1 1 3 1 0.2  1 1 1 1 1 1  1 1 1 1 1 1  1 1 1 1 1 1\nlamp a post 1 0 10 6 10 20 1\n"
      "lightmaps 0 3\npage 1 0 -5 0 100 10 100 0 0\nsize 4 4\nfill 200 190 170 255\nendpage\n"
      "water 3\ninstance 1 1 2 2 10 5 10 -1 -30\n";
  std::vector<uint8_t> bytes;
  std::string error;
  if (!BuildVisualLevel(first, bytes, error)) return;
  CFmtTerrainWorld world;
  world.patterns.patterns.resize(1);
  for (uint32_t id : {1u, 2u}) {
    CFmtTerrainPatch p;
    p.id = id;
    p.columns = p.rows = 4;
    // Patch 1 starts at 0 and patch 2 at 20 along the first axis. Each has 4 by 4 cells, hence 16
    // layer and link entries, and 5 by 5 corner heights, hence 25.
    p.origin[0] = 20.0f * float(id - 1);
    p.heights.assign(25, 0);
    p.cellLayers.assign(16, 0);
    p.links.assign(16, {255, 0, 255, 0});
    p.FitBox();
    world.patches.push_back(p);
  }
  CFmtVolumeFXSection volumes;
  CFmtVolumeFXWriter::Build(
      "template haze color 3 12 3\nvector 0 0.6 0.5 0.4\nscalar 0 0.05\n"
      "instance haze 2 h -3 -3 -3 30 6 6 6\n",
      volumes, error);
  CFmtGroups groups;
  groups.groups.resize(2);
  groups.groups[0].name = "building_a";
  // Ids 1 and 2 are those of the two entities the target creates. The name begins with "building",
  // so PrepareBuildingGroups picks this group up.
  groups.groups[0].entityIds = {1, 2};
  groups.groups[0].patchIds = {1};
  groups.groups[1].name = "roof";
  // Patch 9 is not among the patches made above, so the seed also covers a group that names an
  // absent patch. "roof" lacks the prefix and is passed over by the building preparation.
  groups.groups[1].patchIds = {2, 9};
  // Sections carry on directly behind the level bytes, in the order ambient, terrain, volume
  // effects, groups.
  for (const std::vector<uint8_t>& part :
       {CFmtAmbientSectionWriter::Write(CFmtAmbientSection()), CFmtTerrainWriter::WriteWorld(world),
        CFmtVolumeFXWriter::Write(volumes), CFmtGroupsWriter::Write(groups)})
    bytes.insert(bytes.end(), part.begin(), part.end());
  // The leading byte is the variant, which the target takes off before it reads the section; the
  // two seeds differ only there.
  for (char variant : {char(0), char(1)})
    seeds.push_back(std::string(1, variant) + std::string(bytes.begin(), bytes.end()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VisualSectionFuzzWorld world;
  if (!world.Ready() || size == 0) return 0;
  Visual::CLevel* level = world.system->CreateLevel();
  Visual::CTemplateSet none;
  // The entities stand at x = 10 and x = 20 and are added before Read, so they already exist when
  // a group section naming them is parsed.
  for (uint32_t id : {1u, 2u}) {
    CMatMatrix43 at;
    at.translation = CMatVector3(10.0f * float(id), 0, 10);
    auto* e = new Visual::CStaticEntity(none, at, id, 0, true);
    level->GetEntityScene().AddStaticEntity(e);
    // Gives up the reference held here; the pointer is not used after this.
    e->Release();
  }
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
  // The modulo limits the variant to 0 to 7, so a first byte of 9 selects 1. A one-byte input is
  // valid and leaves an empty stream to read.
  level->Read(in, CMatVector3(50, 0, 50), 200.0f, data[0] % 8u, nullptr);
  // Index 0 is the main camera and index 1 the mirrored one; the loop below relies on the same
  // order for views and frustums.
  const std::vector<CDspViewFrustum> cameras = {world.views[0]->GetFrustum(), world.views[1]->GetFrustum()};
  for (int i = 0; i < 3; ++i) world.system->Update(0.016f, ++world.stamp, cameras, true);
  world.system->PrepareBuildingGroups();
  level->PrepareTerrainFrame(cameras[0]);
  for (int reflection = 0; reflection < 2; ++reflection) {
    CDspView& view = *world.views[reflection];
    CScnList list(256);
    list.BeginFrame(view, 1.0f, 1.0f);
    level->AddToRenderList(cameras[size_t(reflection)], reflection != 0, list, nullptr);
    list.EndCollect();
    // Collecting has already run at this point, so a view that cannot begin loses only its
    // drawing. End is called just for a view that did begin.
    if (!view.Begin(1, false, true)) continue;
    for (int pass = 1; pass <= 8; ++pass) {
      view.SetPass(pass, false);
      list.RenderPass(view);
    }
    view.End(nullptr, true);
  }
  // Ten steps of 1/60 s cover a sixth of a second. They come after PrepareBuildingGroups, so the
  // simulation runs with the changed building collision.
  for (int step = 0; step < 10; ++step) world.physics->Simulate(1.0f / 60.0f);
  return 0;
}
