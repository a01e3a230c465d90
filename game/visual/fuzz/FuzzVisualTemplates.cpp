// Fuzz target of template packages: the package is read by a template manager, its templates resolve
// against asset caches over an in-memory archive (a scene resource, a clip, a cooked mesh and an effect
// file), and one instance per template shows every part: effect instances make, place, play and draw
// their nodes on the recording device through the scripted effects library; the other kinds hand out their
// parts' assets and actors. Then everything is released. Each input gets a time budget.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CAnimationTemplate.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResourceTemplate.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/fuzz/VisualFuzzWorld.h"
#include "glowcraft/fake/GcxFake.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

namespace {

constexpr char kSeedList[] =
    "group resource\n"
    "template 1 crate\npart main 0 crate.crf\npart lid 1 crate.crf missing.crf\ntransform lid 0 1 0\n"
    "group shadow\ntemplate 2 crate_shadow\npart main 0 crate.crf\n"
    "group animation\ntemplate 3 clips\npart walk 0 walk.caf\npart run 2 walk.caf ..\\walk.caf\n"
    "group effect\ntemplate 4 sparks\npart a 0 spark.fx\npart b 1 spark.fx gone.fx c:\\spark.fx\n"
    "group physic\ntemplate 5 body\nbody dynamic\nbox wood 0 1 0 1 1 1 0.1 0.2 0.3\nsphere wood 0 2 0 1\n"
    "capsule wood 0 3 0 0.5 1\npart default 0 deck.cpx\npart other 0 deck.CPX deck.Cpx\n"
    "group physic\ntemplate 6 still\nbody static\npart default 0 deck.cpx\n"
    "group 7\ntemplate 8\n";

// Holds an instance of a template whose instance kind is not the effect's.
class PartsInstance : public Visual::CTemplateInstance {
 public:
  explicit PartsInstance(Visual::CTemplate* t) : CTemplateInstance(t) {}
  void SetPartVisible(const std::string&, bool) override {}
  void ShowOnlyPart(const std::string&) override {}
};

struct World {
  VisualFuzzWorld base;
  CPskMainNX* physics = nullptr;
  CDspView* view = nullptr;
  bool ready = false;

  World() {
    if (!base.Start()) return;
    physics = base.physics;
    CDspMain::Get()->BeginFrame();
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 0}, {0, 0, -20}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
    ready = view != nullptr;
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtTemplatePackage package;
  std::string error;
  CFmtTemplatePackageWriter::Parse(kSeedList, package, error);
  seeds.push_back(VisualFuzzBytes(CFmtTemplatePackageWriter::Write(package)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  auto assets = std::make_unique<Visual::CAssetManager>("fuzz\\", world.physics);
  assets->GetEffectCache().SetBridge(CEftManager::Get());
  auto templates = std::make_unique<Visual::CTemplateManager>(false, world.physics);
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  CBaseProgress progress;
  templates->LoadTemplates(in, progress);

  // The instances first make the templates pending; then they resolve and load, and the parts show.
  std::vector<std::unique_ptr<Visual::CEffect>> effects;
  std::vector<std::unique_ptr<PartsInstance>> holders;
  std::vector<Visual::CTemplate*> others;
  for (Visual::CTemplate* t : templates->GetAllTemplates()) {
    if (auto* e = dynamic_cast<Visual::CEffectTemplate*>(t)) {
      effects.push_back(std::make_unique<Visual::CEffect>(e, uint32_t(effects.size())));
    } else {
      others.push_back(t);
      holders.push_back(std::make_unique<PartsInstance>(t));
    }
  }
  templates->ResolvePending(*assets);
  assets->LoadRequested(progress);
  templates->ResolvePending(*assets);

  CMatMatrix43 at;
  at.translation = {1, 2, 3};
  CScnList list(64);
  list.BeginFrame(*world.view, 0, 0);
  volatile size_t seen = 0;
  for (auto& e : effects) {
    if (std::chrono::steady_clock::now() > deadline) break;
    for (const auto& [name, index] : e->GetTemplate()->GetPartIndexByName()) e->ActivatePart(name.c_str());
    e->SetTransform(at);
    e->ShowOnlyPart(e->GetTemplate()->GetPartIndexByName().empty()
                        ? ""
                        : e->GetTemplate()->GetPartIndexByName().begin()->first);
    e->Play(false);
    e->Update(0.016f);
    e->AddToRenderList(list, false, nullptr);
    e->AddShadowCasters(list, true);
    seen = seen + size_t(e->IsPlaying()) + size_t(e->GetBounds().max.x > 0);
    e->Stop();
  }
  list.EndCollect();
  for (Visual::CTemplate* t : others) {
    if (std::chrono::steady_clock::now() > deadline) break;
    for (const auto& [name, index] : t->GetPartIndexByName()) {
      const uint16_t part = t->FindPartIndex(name);
      if (auto* r = dynamic_cast<Visual::CResourceTemplate*>(t)) {
        std::vector<CScnResource*> out;
        CMatMatrix43 local;
        seen = seen + size_t(r->GetPartResources(part, out, local, uint32_t(index)));
      } else if (auto* a = dynamic_cast<Visual::CAnimationTemplate*>(t)) {
        std::vector<CAniAnimation*> out;
        seen = seen + size_t(a->GetPartAnimation(part, out, 7));
      } else if (auto* p = dynamic_cast<Visual::CPhysicTemplate*>(t)) {
        if (CPskActor* actor = p->CreatePartActor(part, at)) actor->Release();
      }
    }
  }
  effects.clear();
  holders.clear();
  templates->ReleaseUnused(*assets);
  templates.reset();
  assets.reset();
  GcxFake::Log().clear();  // the scripted library logs every call it makes
  return 0;
}
