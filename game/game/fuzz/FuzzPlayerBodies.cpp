// Fuzz target of the body-part list ("configs\playerbodies.txt"): the input is the text, read by the
// character resources with every "Resource" line loading one small skinned part from an in-memory
// archive; then a body display of each parsed part, of both body types its key allows, goes to a render
// list on the recording device with and without the occlusion modifier.
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CPlayerDisplay.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace {

// Two bones and two one-triangle submeshes, each vertex weighted wholly to root or to spine, so
// both bones carry geometry. If the parser rejects this text, World stays not ready and no input
// is run.
constexpr char kPart[] =
    "skeleton\nbone root - 0 0 0\nbone spine root 0 5 0\nmeshfile 0\n"
    "submesh 1 0 0\nv 0 0 0\nw root 1\nv 1 0 0\nw spine 1\nv 0 1 0\nw spine 1\nt 0 1 2\n"
    "submesh 0 1 0\nv 0 0 0\nw root 1\nv 1 0 0\nw root 1\nv 0 0 1\nw spine 1\nt 0 1 2\n"
    "group 0 1 m_skin_sh\ngroup 1 1 m_eyes_sh\n";

void Ignore(void*, uint32_t, uint32_t, const std::string&) {}

// Set up once and kept for all inputs. ready turns true only after the last step, so an early
// return leaves it false and the target skips every input. pak is built over the bytes of archive
// and declared after it, so it is destroyed first.
struct World {
  std::string archive;
  std::unique_ptr<CFsPak> pak;
  bool ready = false;
  World() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return;
    SceneBuildDescription d;
    std::string error;
    if (!ParseSceneDescription(kPart, d, error)) return;
    CFmtPakWriter writer;
    const std::vector<uint8_t> part = BuildSceneResource(d);
    writer.AddFile("fuzz\\part.crf", std::string(part.begin(), part.end()));
    archive = writer.Write(false);
    pak = std::make_unique<CFsPak>(archive.data(), archive.size(), false);
    CFsFileSystem::Instance().SetErrorCallback(nullptr, Ignore);
    ready = CFsFileSystem::Instance().MountPak(pak.get());
  }
};

}  // namespace

// The first seed names the part kinds with plain and "f" keys. The second holds a block comment,
// an unknown word, lines with fewer strings and the largest 32-bit number with an "f".
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(
      "// parts\nResource 1 \"a.crf\"\nResource 2 \"b.crf\"\nHead 0 1 \"c\" \"n\" \"x\" \"o\"\n"
      "Head 0f 2 \"c\" \"n\" \"x\" \"\"\nCap 501 1 \"c\" \"n\" \"x\"\nTorso 12f 2 \"c\" \"n\" \"x\"\n"
      "Vest 502 2 \"c\" \"n\" \"x\"\nAttachment 7 1 \"c\" \"n\" \"x\"\nLegs 3 1 \"c\" \"n\" \"x\"\n"
      "Feet 4 2 \"c\" \"n\" \"x\"\nGlasses 9 1 \"c\" \"n\" \"x\"\n");
  seeds.push_back(
      "Resource 5 \"x\"\n/* note */ Cap 1 5 \"a\" \"b\" \"c\"\nUnknown 3\nCap 2147483647f 5 \"a\"\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size > 1 << 16) return 0;
  Game::BK::CCharacterResources::CLoaders loaders;
  loaders.clip = [](const std::string&) { return new CAniAnimation; };
  // The name on the "Resource" line is ignored, so whatever the input calls a resource, the load
  // reaches the one part in the mounted archive.
  loaders.resource = [](const std::string&) {
    return new CScnResource("fuzz\\part.crf", CScnResource::kDefaultQuality);
  };
  loaders.ragdoll = [](const std::string&, const std::string&) {
    return std::unique_ptr<Game::BK::CRagdollResource>();
  };
  // Built anew for each input, so parts read from one text can't show up in the next.
  Game::BK::CCharacterResources resources(loaders);
  resources.LoadBodies("fuzz\\");
  resources.ReadBodyParts("fuzz\\", std::string(reinterpret_cast<const char*>(data), size));
  CScnList list(64);
  CScnObjectRecord record;
  for (int slot = 0; slot < Game::BK::CCharacterResources::kSlots; ++slot) {
    for (const auto& [key, part] : resources.GetParts(slot)) {
      // A female key -id - 2 is found by body type 1 with the id.
      const bool female = key <= -2;
      Game::BK::CPlayerLook look;
      look.bodyType = female ? 1 : 0;
      // Undoes the female key: "Head 0f" has key -2 and gives item 0, "Vest 502f" would have -504
      // and give 502. A key of -1 or above passes unchanged as body type 0.
      const int32_t item = female ? -(key + 2) : key;
      // Slots below 7 index items directly; a later slot puts the same item in both attachments.
      if (slot < 7)
        look.items[slot] = item;
      else
        look.attachments = {item, item};
      Game::BK::CPlayerDisplay display(&resources, look);
      display.SetMaterialOverride(&resources.GetOcclusionParams());
      display.AddToRenderList(list, nullptr, &record);
      display.SetMaterialOverride(nullptr);
      // The second pass clears the override and sets the part again through SetPart, so replacing
      // a part on a display that has already been drawn is exercised too.
      display.SetPart(slot, item);
      display.AddToRenderList(list, nullptr, &record);
    }
  }
  return 0;
}
