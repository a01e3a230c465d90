// The soldier's body display on the recording device: bounds and flags, the bare-torso skin, which
// material each named group of a part gets, the parts of a slot, the occlusion modifier and what goes to
// the render list.
#include <gtest/gtest.h>

#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "game/game/tactical/CCharacterResources.h"
#include "game/game/tactical/CPlayerDisplay.h"
#include "game/game/tests/SoldierAssetsFixture.h"

using Game::BK::CBodyPartRecord;
using Game::BK::CCharacterResources;
using Game::BK::CPlayerDisplay;
using Game::BK::CPlayerLook;

namespace {

// A figure of two bones with one box per named group; every file shares the skeleton.
std::string PartFile(const std::vector<std::string>& groups) {
  // Each group gets one triangle, lifted to its own index in y: for {"m_skin_sh", "m_torso_sh"}
  // the first lies at y 0 and the second at y 1. Every vertex is bound wholly to one bone, two to
  // spine and one to root, so both bones are in use.
  std::string text = "skeleton\nbone root - 0 0 0\nbone spine root 0 5 0\nmeshfile 0\n";
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string y = std::to_string(i);
    text += "submesh 0.5 0.5 0.5\nv 0 " + y + " 0\nw spine 1\nv 1 " + y + " 0\nw spine 1\nv 0 " + y +
            " 1\nw root 1\nt 0 1 2\n";
  }
  // The group lines reuse the sub-mesh index, so the position of a name in the argument is the
  // index the tests later pass to base->Get and active->Get.
  for (size_t i = 0; i < groups.size(); ++i) text += "group " + std::to_string(i) + " 1 " + groups[i] + "\n";
  SceneBuildDescription d;
  std::string error;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
  // returns a value.
  EXPECT_TRUE(ParseSceneDescription(text, d, error)) << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  // The string is only a byte container for WriteFile. Building it from iterators keeps zero bytes
  // that a C string would end at.
  return std::string(bytes.begin(), bytes.end());
}

class SoldierAssetsBody : public VisualTest {
 protected:
  // The mesh files must be written before the resources are constructed, because the constructor
  // already asks the loaders for meshes and the resource loader below looks for them on disk.
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    WriteFile("m_ref_mesh.crf", PartFile({"m_skin_sh"}));
    WriteFile("torso_naked_01.crf", PartFile({"m_skin_sh", "m_torso_sh"}));
    // The skin group is in capitals here and in small letters in the other files, so the tests
    // also cover matching without regard to case.
    WriteFile("torso_01.crf", PartFile({"M_SKIN_SH", "m_torso_sh"}));
    WriteFile("head_01.crf", PartFile({"m_head_sh", "M_Eyes_Sh"}));
    WriteFile("vest_01.crf", PartFile({"m_vest_sh"}));
    CCharacterResources::CLoaders l;
    l.clip = [](const std::string&) { return soldier_assets::Clip(1.0f); };
    // "D\character\name" is the scratch folder's "name"; meshes the test did not write are the body's.
    l.resource = [this](const std::string& path) {
      // "D\character\vest_01.crf" becomes "vest_01.crf". A path without a backslash stays whole,
      // since npos + 1 wraps to 0.
      std::string name = path.substr(path.rfind('\\') + 1);
      if (!std::filesystem::exists(name)) name = "m_ref_mesh.crf";
      return new CScnResource(name, CScnResource::kDefaultQuality);
    };
    // A null ragdoll is a permitted answer, and these tests need none.
    l.ragdoll = [](const std::string&, const std::string&) {
      return std::unique_ptr<Game::BK::CRagdollResource>();
    };
    // A part line holds the slot keyword, the item id, the resource id and the texture names.
    // Resource lines come first because a part that names a resource not yet read is skipped.
    // Torso 31 therefore uses resource 2, torso_01.crf, and both attachments share the vest's
    // mesh.
    l.text = [](const std::string&) {
      return std::string(
          "Resource 1 \"torso_naked_01.crf\"\nResource 2 \"torso_01.crf\"\nResource 3 \"head_01.crf\"\n"
          "Resource 4 \"vest_01.crf\"\n"
          "Torso 30 1 \"n_c\" \"n_n\" \"n_x\"\nTorso 31 2 \"t_c\" \"t_n\" \"t_x\"\n"
          "Head 5 3 \"h_c\" \"h_n\" \"h_x\" \"h_o\"\nVest 502 4 \"v_c\" \"v_n\" \"v_x\"\n"
          "Attachment 70 4 \"a_c\" \"a_n\" \"a_x\"\nAttachment 71 4 \"a_c\" \"a_n\" \"a_x\"\n");
    };
    resources = std::make_unique<CCharacterResources>("D\\", nullptr, nullptr, l);
  }
  void TearDown() override {
    // Released in the reverse order of SetUp, before the base fixture is taken down.
    resources.reset();
    VisualTest::TearDown();
  }
  std::unique_ptr<CCharacterResources> resources;
};

TEST_F(SoldierAssetsBody, BoundsFlagsAndTheBareTorsoSkin) {
  CPlayerLook look;
  look.bodyType = 0;
  look.skinColour = 2;
  look.items[3] = 31;
  CPlayerDisplay plain(resources.get(), look);
  // The box is not fitted to the mesh, whose triangles are only one unit wide.
  EXPECT_EQ(plain.GetLocalBox().min, CMatVector3(-15, -20, -15));
  EXPECT_EQ(plain.GetLocalBox().max, CMatVector3(15, 20, 15));
  // The mask leaves other flags free; the test demands only that both bits of 0x21 are set.
  EXPECT_EQ(plain.GetFlags() & 0x21u, 0x21u);
  EXPECT_EQ(plain.GetResource(), resources->GetBodyMesh(0));
  // Compared by address: the pose must be built over the body mesh's own skeleton, not over an
  // equal one.
  EXPECT_EQ(&plain.GetSkeletonPose()->GetSkeleton(), resources->GetBodyMesh(0)->GetSkeleton());
  // The diffuse layer depends on body type and skin colour, the other two on body type alone.
  // Torso 31 is clothed, so it does not affect them.
  EXPECT_EQ(plain.GetSkinMaterial()->GetLayer(CMtlSkinLayeredParameter::kDiffuse),
            resources->GetSkinDiffuse(0, 2));
  EXPECT_EQ(plain.GetSkinMaterial()->GetLayer(CMtlSkinLayeredParameter::kNormal),
            resources->GetSkinNormal(0));
  EXPECT_EQ(plain.GetSkinMaterial()->GetLayer(CMtlSkinLayeredParameter::kTranslucencySpecular),
            resources->GetSkinThird(0));
  // Item 30 is the torso on torso_naked_01.crf. With it the body's skin takes all three layers
  // from the part's record, and the skin colour of 2 no longer chooses the diffuse texture.
  look.items[3] = 30;
  CPlayerDisplay bare(resources.get(), look);
  const CBodyPartRecord* torso = resources->FindPart(3, 30, 0);
  EXPECT_EQ(bare.GetSkinMaterial()->GetLayer(CMtlSkinLayeredParameter::kDiffuse), torso->diffuse.get());
  EXPECT_EQ(bare.GetSkinMaterial()->GetLayer(CMtlSkinLayeredParameter::kNormal), torso->normal.get());
  EXPECT_EQ(bare.GetSkinMaterial()->GetLayer(CMtlSkinLayeredParameter::kTranslucencySpecular),
            torso->third.get());
}

TEST_F(SoldierAssetsBody, NamedGroupsPickTheirMaterials) {
  CPlayerLook look;
  look.items[1] = 5;
  look.items[3] = 31;
  CPlayerDisplay d(resources.get(), look);
  // Head: the eyes keep the mesh's material, the rest a skin of the part's textures.
  ASSERT_EQ(d.GetParts(1).size(), 1u);
  const CPlayerDisplay::CPart* head = d.GetParts(1)[0];
  // A fresh set of overrides from the same mesh file yields the mesh's own materials, so an equal
  // pointer at index 1 shows that the eyes group was left untouched.
  const CDspMaterialOverrides fromMesh(*head->record->resource->GetMeshFile());
  EXPECT_EQ(head->base->Get(1), fromMesh.Get(1));
  auto* headSkin = dynamic_cast<CMtlSkinLayered*>(head->base->Get(0));
  ASSERT_NE(headSkin, nullptr);
  // The material is the one the part itself holds in own, unlike the torso's skin group below,
  // which points at a material shared with the body.
  EXPECT_EQ(headSkin, head->own.get());
  EXPECT_EQ(headSkin->GetLayer(CMtlSkinLayeredParameter::kDiffuse), head->record->diffuse.get());
  EXPECT_EQ(headSkin->GetLayer(CMtlSkinLayeredParameter::kOverlayA), head->record->fourth.get());
  // Torso: "m_skin_sh" (any case) takes the body's skin, the rest a layered material of its own.
  const CPlayerDisplay::CPart* torso = d.GetParts(3)[0];
  EXPECT_EQ(torso->base->Get(0), d.GetSkinMaterial());
  auto* cloth = dynamic_cast<CMtlTangentNormalLayered*>(torso->base->Get(1));
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->GetLayerTexture(CMtlTangentNormalLayered::kDiffuse), torso->record->diffuse.get());
  EXPECT_EQ(cloth->GetLayerTexture(CMtlTangentNormalLayered::kNormal), torso->record->normal.get());
  EXPECT_EQ(cloth->GetLayerTexture(CMtlTangentNormalLayered::kSpecular), torso->record->third.get());
  // With no override set, the active materials are the base ones themselves, not copies.
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(torso->active->Get(i), torso->base->Get(i));
  EXPECT_EQ(torso->bindings.size(), 2u);
  EXPECT_TRUE(torso->bindings[0].valid);

  // Slot 7 adds, other slots replace, -1 and unknown items empty.
  d.SetPart(7, 70);
  // Items 70 and 71 have the same mesh and texture names, so two parts here show that the slot
  // appends even when the contents are alike.
  d.SetPart(7, 71);
  EXPECT_EQ(d.GetParts(7).size(), 2u);
  d.SetPart(3, 30);
  ASSERT_EQ(d.GetParts(3).size(), 1u);
  EXPECT_EQ(d.GetParts(3)[0]->record, resources->FindPart(3, 30, 0));
  // An unknown item does not leave the old part in place: torso 30 is removed as well.
  d.SetPart(3, 999);
  EXPECT_TRUE(d.GetParts(3).empty());
  d.SetPart(1, -1);
  EXPECT_TRUE(d.GetParts(1).empty());
  // No expectation follows; the call only has to return without harm.
  d.SetPart(9, 5);  // no such slot
}

TEST_F(SoldierAssetsBody, OcclusionModifierAndRenderList) {
  CPlayerLook look;
  // The torso has two named groups and the vest one. With the attachment added further down, that
  // makes the four sub-meshes counted at the end.
  look.items[3] = 31;
  look.items[4] = 502;
  CPlayerDisplay d(resources.get(), look);
  const CMtlMaterialModifierParams& occlusion = resources->GetOcclusionParams();
  d.SetMaterialOverride(&occlusion);
  const CPlayerDisplay::CPart* torso = d.GetParts(3)[0];
  // Index 1 is the cloth group, whose base material the modifier must wrap rather than replace.
  auto* wrapped = dynamic_cast<CMtlMaterialModifier*>(torso->active->Get(1));
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->GetWrapped(), torso->base->Get(1));
  EXPECT_EQ(wrapped->GetParams().flags, 0x3Du);
  // The same parameters again rebuild nothing.
  d.SetMaterialOverride(&occlusion);
  // An equal pointer proves that the wrapper was kept, since a rebuild would have made a new
  // object.
  EXPECT_EQ(torso->active->Get(1), wrapped);
  // A part set later is wrapped too; null unwraps.
  d.SetPart(7, 70);
  // The override is remembered by the display, so SetPart applies it to parts that did not exist
  // when it was set.
  EXPECT_NE(dynamic_cast<CMtlMaterialModifier*>(d.GetParts(7)[0]->active->Get(0)), nullptr);
  d.SetMaterialOverride(nullptr);
  EXPECT_EQ(torso->active->Get(1), torso->base->Get(1));
  // The wrappers are gone from the part once the override is cleared, so wrapped is not read after
  // this point.
  EXPECT_TRUE(torso->modifiers.empty());

  // Four sub-meshes in all: the extra pass lists each before the normal draw.
  const float black[3] = {0, 0, 0};
  // The address of this material serves as a tag for finding the extra pass in the lists.
  CDspMonoColorMaterial extra(black, 1.0f);
  d.extraPassMaterial = &extra;
  CScnList list(16);
  CScnObjectRecord record;
  record.flags = 0;
  d.AddToRenderList(list, nullptr, &record);
  // Gathers the extra items from all lists. Four here and four in list 0 together mean that none
  // went to another list.
  std::vector<const CDspMaterial*> order;
  for (int i = 0; i < CScnList::kListCount; ++i)
    for (const CScnRenderItem& item : list.GetList(i))
      if (item.material == &extra) order.push_back(item.material);
  size_t total = 0, extras = 0;
  for (const CScnRenderItem& item : list.GetList(0)) {
    ++total;
    if (item.material == &extra) {
      // total already counts this item, so total - 1 is the number before it, which equals extras
      // only if all of those were extra too. For extra, normal, extra the third item would compare
      // 1 with 2 and fail.
      EXPECT_EQ(extras, total - 1);  // every extra item comes before any normal one
      ++extras;
    }
  }
  EXPECT_EQ(order.size(), 4u);
  EXPECT_EQ(extras, 4u);
  // Each of the four sub-meshes appears twice, once with the extra material and once with its own.
  EXPECT_EQ(total, 8u);
  ASSERT_FALSE(list.GetList(0).empty());
  EXPECT_NE(list.GetList(0)[0].data.palette, nullptr);
  // A replacement draws every part with itself.
  d.extraPassMaterial = nullptr;
  CDspMonoColorMaterial replacement(black, 1.0f);
  d.replacementMaterial = &replacement;
  // A new list, so that the eight items of the first pass don't add to the count.
  CScnList again(16);
  d.AddToRenderList(again, nullptr, &record);
  // Four and not eight: with the extra pass off, each sub-mesh is listed once.
  ASSERT_EQ(again.GetList(0).size(), 4u);
  for (const CScnRenderItem& item : again.GetList(0)) EXPECT_EQ(item.material, &replacement);
}

}  // namespace
