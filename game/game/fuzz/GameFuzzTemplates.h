// What the game's entity fuzz targets share: the in-memory archive of the visual targets and a template
// manager over a package of the sample kinds (mesh with "default" and "damaged", clip, effect, static body,
// shadow mesh), with its asset manager and the effects bridge.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/fuzz/VisualFuzzWorld.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

// Descriptions 1 to 5 over the package: a wall, a swaying kind with an effect, a body alone, an effect
// alone, and one naming templates the package lacks.
inline std::vector<CFmtEntityDescription> GameFuzzKinds() {
  const uint32_t none = Visual::CTemplateSet::kNone;
  return {{1, 0, "wall", 7, {1, none, none, 4, 5}},
          {2, 3, "swaying", 0, {1, 2, 3, 4, none}},
          {3, 0, "body only", 0, {none, none, none, 4, none}},
          {4, 1, "effect only", 0, {none, none, 3, none, none}},
          {5, 0, "unknown templates", 0, {9, 2, none, 77, 1}}};
}

class GameFuzzTemplates {
 public:
  // False (and nothing to fuzz) when a step fails.
  bool Start() {
    if (!base.Start()) return false;
    CFmtTemplatePackage p;
    std::string error;
    if (!CFmtTemplatePackageWriter::Parse(
            "group resource\ntemplate 1 crate\npart default 0 crate.crf\npart damaged 0 crate.crf\n"
            "group animation\ntemplate 2 sway\npart idle 0 walk.caf\n"
            "group effect\ntemplate 3 glow\npart default 0 spark.fx\n"
            "group physic\ntemplate 4 body\nbody static\nbox wood 0 1 0 1 1 1 0 0 0\npart default 0 "
            "deck.cpx\n"
            "group shadow\ntemplate 5 crate_shadow\npart default 0 crate.crf\n",
            p, error))
      return false;
    const std::vector<uint8_t> package = CFmtTemplatePackageWriter::Write(p);
    Visual::CTemplateSet::SetEffectMaker(&Visual::CEffect::Make);
    assets = std::make_unique<Visual::CAssetManager>("fuzz\\", base.physics);
    assets->GetEffectCache().SetBridge(CEftManager::Get());
    templates = std::make_unique<Visual::CTemplateManager>(false, base.physics);
    CBaseProgress progress;
    CBaseMemoryStreamIn in(package.data(), uint32_t(package.size()), false, false);
    return templates->LoadTemplates(in, progress);
  }
  // What the templates asked for loads, as a level's "Assets" step does.
  void LoadAssets() {
    CBaseProgress progress;
    templates->ResolvePending(*assets);
    assets->LoadRequested(progress);
    templates->ResolvePending(*assets);
  }
  // After each input: what no entity holds any more goes, and the effects' log is emptied.
  void Release() {
    templates->ReleaseUnused(*assets);
    GcxFake::Log().clear();
  }

  VisualFuzzWorld base;
  std::unique_ptr<Visual::CAssetManager> assets;
  std::unique_ptr<Visual::CTemplateManager> templates;
};
