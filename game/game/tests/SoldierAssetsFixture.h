// What the soldier asset tests share: clips of chosen lengths, animation packages whose parts name them,
// the sample ragdolls as the game loads them, and character resources over recording loaders.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/visual/tests/VisualFixture.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace soldier_assets {

inline std::vector<uint8_t> ClipBytes(float seconds) {
  SceneBuildClip clip;
  std::string error;
  EXPECT_TRUE(ParseClipDescription(
      "clip " + std::to_string(seconds) + " clamp\ntrack Bone01_Spine translation\nk 0 0 0 0\nk 1 0 1 0\n",
      clip, error))
      << error;
  return BuildClipFile(clip);
}

// A clip object of that length.
inline CAniAnimation* Clip(float seconds) {
  const std::vector<uint8_t> bytes = ClipBytes(seconds);
  auto* clip = new CAniAnimation;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  EXPECT_TRUE(clip->Read(in));
  return clip;
}

inline std::string SampleText(const std::string& relative) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sample ragdoll as the game reads it: the physics script and its binding file; parents gets the
// binding's skeleton.
inline std::unique_ptr<Game::BK::CRagdollResource> SampleRagdoll(CPskMain& physics, const std::string& name,
                                                                 std::vector<int32_t>* parents = nullptr) {
  auto r = std::make_unique<Game::BK::CRagdollResource>();
  r->layout = std::make_unique<CPskRagdollLayout>(physics, SampleText("configs/" + name + ".txt"), name);
  CFmtRagdollBinding binding;
  std::string error;
  EXPECT_TRUE(CFmtRagdollBindingWriter::Parse(SampleText("configs/" + name + ".bom.txt"), binding, error))
      << error;
  const std::vector<uint8_t> bytes = CFmtRagdollBindingWriter::Write(binding, false);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  r->boneMap = std::make_unique<CPskRagdollBoneMap>(in);
  r->binding = std::make_unique<CPskRagdollAniSkeletonLayout>(in);
  if (parents) {
    parents->clear();
    for (const CFmtBomBone& bone : binding.bones) parents->push_back(bone.parent);
  }
  return r;
}

// Loaders that read nothing: every clip lasts a second, every resource is the same small mesh, and the
// body-part list is the text given.
struct RecordingLoaders {
  std::vector<std::string> resources;
  std::string bodies;
  Game::BK::CCharacterResources::CLoaders Make() {
    Game::BK::CCharacterResources::CLoaders l;
    l.clip = [](const std::string&) { return Clip(1.0f); };
    l.resource = [this](const std::string& path) {
      resources.push_back(path);
      // The test writes "part.crf" into its scratch folder.
      return new CScnResource("part.crf", CScnResource::kDefaultQuality);
    };
    l.ragdoll = [](const std::string&, const std::string&) {
      return std::unique_ptr<Game::BK::CRagdollResource>();
    };
    l.text = [this](const std::string&) { return bodies; };
    return l;
  }
};

}  // namespace soldier_assets
