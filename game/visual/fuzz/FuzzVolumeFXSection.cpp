// Fuzz target of the volume-effect section: the bytes are read as a section for day/night variant 0, then
// the scene is added to a render list and every render pass drawn, from three cameras (outside, inside a
// box, looking straight down), on the recording device.
#include <memory>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CScnList.h"
#include "game/visual/volumefx/CDefaultMaterialFactory.h"
#include "game/visual/volumefx/CScene.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"

namespace {

// Device, view and material factory shared by all inputs. The view stays null if a step of the
// set-up fails, and the target then returns at once.
struct VolumeFXFuzzWorld {
  CDspView* view = nullptr;
  Visual::VolumeFX::CDefaultMaterialFactory factory;
  VolumeFXFuzzWorld() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;  // the call log would grow with every input
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return;
    // The view is made only after the frame has begun; a refusal leaves it null.
    if (!CDspMain::Get()->BeginFrame()) return;
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    view->SetNearFar(1.0f, 1000.0f);
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::string error;
  // The first text has one template of each kind plus an instance of "nothing", a name no template
  // defines. The second varies the numbers after the kind and turns its boxes by 45, 90 and 10.
  const char* const texts[] = {
      "template bank fog 0 1 3\nvector 0 0.5 0.6 0.5\nscalar 0 2\nscalar 1 6\n"
      "template haze color 3 12 3\nvector 0 0.6 0.5 0.4\nscalar 0 0.05\n"
      "template steam texture 1 8 1\nvector 1 6 0 6\nvector 2 0 6 0\nscalar 0 0.6\ntexture 0 a.tga\n"
      "instance bank 1 b -10 -5 -10 0 20 10 20\ninstance haze 2 h -3 -3 -3 30 6 6 6\n"
      "instance steam 3 s 0 0 5 0 2 8 2\ninstance nothing 4 n 0 0 0 0 1 1 1\n",
      "template x color 0 3 255\ntemplate y color 1 1 255\ntemplate z texture 2 2 255\n"
      "instance x 1 a -1 -1 -1 45 2 2 2\ninstance y 1 b 0 0 0 90 1 3 1\ninstance z 2 c 2 0 2 10 1 1 4\n",
  };
  for (const char* text : texts) {
    CFmtVolumeFXSection section;
    // A text that does not build is left out without stopping the other.
    if (!CFmtVolumeFXWriter::Build(text, section, error)) continue;
    const std::vector<uint8_t> bytes = CFmtVolumeFXWriter::Write(section);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VolumeFXFuzzWorld world;
  if (!world.view) return 0;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  // The scene is new for each input, while the factory it points to belongs to the static world
  // and outlives it.
  Visual::VolumeFX::CScene scene(&world.factory);
  // The variant is fixed at 0, so no input byte is spent on it and the section starts at the first
  // byte.
  scene.Read(in, 0);
  struct Camera {
    CMatVector3 eye, at;
  };
  // Each entry is eye, then target. The third looks down from height 60 with its target 0.1
  // further along z: exactly vertical, the view direction would be parallel to the up vector (0,
  // 1, 0) and define no sideways axis.
  const Camera cameras[] = {
      {{0, 5, -40}, {0, 0, 0}}, {{0, 0, 0}, {1, 0.2f, 3}}, {{0.5f, 60, 0.5f}, {0.5f, 0, 0.6f}}};
  for (const Camera& c : cameras) {
    CMatMatrix43 camera;
    // The target goes first here, the reverse of the struct's order.
    camera.SetLookAt(c.at, c.eye, {0, 1, 0});
    world.view->SetCamera(camera, 1.2f);
    // Each camera collects into a list of its own, closed by EndCollect before the eight passes
    // draw from it.
    CScnList list(64);
    list.BeginFrame(*world.view, 1.0f, 1.0f);
    scene.AddToRenderList(nullptr, list);
    list.EndCollect();
    if (!world.view->Begin(1, false, true)) continue;
    for (int pass = 1; pass <= 8; ++pass) {
      world.view->SetPass(pass, false);
      list.RenderPass(*world.view);
    }
    world.view->End(nullptr, true);
  }
  return 0;
}
