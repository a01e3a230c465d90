// The weapon library's prototypes and the weapon and attachment nodes: parts and flags, the variant, the
// placement in the hands of a posed skeleton, and the five muzzle flashes over the fake effects library.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnResource.h"
#include "game/game/CEquipmentBase.h"
#include "game/game/tactical/CWeapon.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/visual/CEffect.h"
#include "game/visual/CResource.h"
#include "game/visual/CTemplate.h"
#include "game/visual/tests/VisualFixture.h"
#include "glowcraft/fake/GcxFake.h"

using Game::BK::CWeapon;
using Game::BK::CWeaponAttachment;
using Game::BK::CWeaponLibrary;

namespace {

// Each block feeds one case: 202 has a model, a flash and an anchor point, 204 has a model but no
// flash, 205 has no model and unusable numbers, and 250 is an attachment. The ids 2, 3, 7 and 10
// must match the template records built in SetUp.
constexpr const char* kWeapons =
    "Weapon(202, Rifle)\n{\n  ResourceId 2\n  ShotEffectId 7\n  AnchorPoint 0 0.5 -3\n}\n"
    "Weapon(204, Launcher)\n{\n  ResourceId 3\n}\n"
    "Weapon(205, Rifle)\n{\n  BestRange 1e99\n  Spread nan\n  StanceFactor 1 1e39\n}\n"
    "Attachment(250, Rifle)\n{\n  ResourceId 10\n  ShotEffectId 7\n}\n";

// Absolute tolerance per component. A NaN in either vector makes a comparison false, so it can
// never pass as near.
bool Near(const CMatVector3& a, const CMatVector3& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

class SoldierAssetsWeapons : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(StartEffects());
    // The sources only have to exist under the names the templates use; the fake effects library
    // stands in for the real one.
    for (const char* name : {"flash.fx", "burst.fx"}) WriteFile(name, "effect");
    WriteFile("gun.crf", TetrahedronFile());
    // Skeleton: a root and the two finger bones the weapon looks for.
    SceneBuildDescription d;
    std::string error;
    ASSERT_TRUE(
        ParseSceneDescription("skeleton\nbone root - 0 0 0\nbone Bone01_R_Finger1 root 1 2 3\n"
                              "bone Bone01_L_Finger1 root -1 2 3\nbone other root 0 1 0\nmeshfile 0\n"
                              "submesh 1 0 0\nv 0 0 0\nw root 1\nv 1 0 0\nw root 1\nv 0 1 0\nw root 1\n"
                              "t 0 1 2\n",
                              d, error))
        << error;
    const std::vector<uint8_t> bytes = BuildSceneResource(d);
    WriteFile("hands.crf", std::string(bytes.begin(), bytes.end()));
    hands = std::make_unique<CScnResource>("hands.crf", CScnResource::kDefaultQuality);
    // The pose is built from this skeleton on the next line, so a null one has to stop the test
    // here.
    ASSERT_NE(hands->GetSkeleton(), nullptr);
    pose = std::make_unique<CAniSkeletonPose>(*hands->GetSkeleton());
    pose->Evaluate();

    // Group 0 holds the models and group 2 the flash. Only the launcher has an "upgradable" part
    // and the scope has no "shadow", which the variant checks rely on.
    CFmtTemplatePackage package;
    package.groups = {
        CFmtTemplateGroup{
            0,
            {Record(2, "rifle", {{"default", 0, {"gun.crf"}}, {"shadow", 0, {"gun.crf"}}}),
             Record(
                 3, "launcher",
                 {{"default", 0, {"gun.crf"}}, {"upgradable", 0, {"gun.crf"}}, {"shadow", 0, {"gun.crf"}}}),
             Record(10, "scope", {{"default", 0, {"gun.crf"}}})}},
        CFmtTemplateGroup{2,
                          {Record(7, "flash", {{"default", 0, {"flash.fx"}}, {"burst", 0, {"burst.fx"}}})}}};
    ASSERT_TRUE(Load(package));
    // The order matters: the library is built against the loaded templates, then these are
    // resolved and loaded, and only then are the prototypes' resources prepared.
    library = std::make_unique<CWeaponLibrary>(&database, kWeapons, templates.get());
    ResolveAndLoad();
    library->PrepareResources();
  }
  void TearDown() override {
    // The library goes first because it was given the raw templates pointer; the effects manager
    // is destroyed only after library, templates and assets are released.
    library.reset();
    templates.reset();
    assets.reset();
    CEftManager::Destroy();
    VisualTest::TearDown();
  }
  // Places a finger bone: its model transform rows and translation.
  void Finger(const char* name, const CMatMatrix33& rows, const CMatVector3& at) {
    const int32_t bone = hands->GetSkeleton()->FindBoneByName(name);
    ASSERT_GE(bone, 0);
    // Overwrites what Evaluate computed for this bone. The check above keeps a negative index from
    // turning into a huge unsigned one in the cast.
    pose->SetModelTransform(uint32_t(bone), CMatMatrix43(rows, at));
  }
  // Gives one entry per node of the part, true when hidden, and an empty list when the effect has
  // no nodes for it. Comparing with a one-element vector therefore checks the node count as well
  // as the flag.
  std::vector<bool> Hidden(const Visual::CEffect& e, const char* part) const {
    std::vector<bool> out;
    const uint16_t index = e.GetTemplate()->FindPartIndex(part);
    auto it = e.GetPartNodes().find(int16_t(index));
    if (it != e.GetPartNodes().end())
      for (CScnEffectNode* node : it->second) out.push_back((node->GetFlags() & kScnNodeHidden) != 0);
    return out;
  }

  // Declared before the library, which keeps a pointer to it, so it is destroyed after it.
  Logic::BK::CConfigDatabase database{"configs\\"};
  std::unique_ptr<CWeaponLibrary> library;
  std::unique_ptr<CScnResource> hands;
  // Declared after hands so that it is destroyed first; it was built from the skeleton hands owns.
  std::unique_ptr<CAniSkeletonPose> pose;
};

TEST_F(SoldierAssetsWeapons, PrototypesPartsFlagsAndVariants) {
  EXPECT_EQ(library->weaponPrototypes.size(), 3u);
  EXPECT_EQ(library->attachmentPrototypes.size(), 1u);
  CWeapon* rifle = library->FindWeaponPrototype(202);
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(rifle->GetMainMesh(), nullptr);
  for (int i = 0; i < CWeapon::kEffects; ++i) EXPECT_NE(rifle->GetEffect(i), nullptr);
  EXPECT_EQ(library->FindWeaponPrototype(204)->GetEffect(0), nullptr);
  EXPECT_EQ(library->FindWeaponPrototype(205)->GetMainMesh(), nullptr);
  for (CScnNode* n : rifle->GetMainMesh()->GetAllNodes()) EXPECT_EQ(n->GetFlags() & 0x21u, 0x21u);
  // Without this an empty node list would let the loop below pass without checking anything.
  ASSERT_FALSE(rifle->GetShadowMesh()->GetAllNodes().empty());
  // Of the three masked bits, 0x10 and 0x20 must be set and 0x01 clear, whereas the main mesh
  // needs 0x01 and 0x20 set.
  for (CScnNode* n : rifle->GetShadowMesh()->GetAllNodes()) EXPECT_EQ(n->GetFlags() & 0x31u, 0x30u);
  for (int i = 0; i < CWeapon::kEffects; ++i) {
    // Only the count matters here: a hidden node also yields an entry.
    EXPECT_EQ(Hidden(*rifle->GetEffect(i), "burst").size(), 1u);  // made
  }

  // A fresh node per call; none for an id without a description.
  std::unique_ptr<CWeapon> fresh(library->CreateWeapon(202));
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh.get(), rifle);
  EXPECT_EQ(fresh->GetDescription(), library->FindWeapon(202));
  // Ids are looked up by kind: 250 exists only as an attachment and 202 only as a weapon.
  EXPECT_EQ(library->CreateWeapon(250), nullptr);
  EXPECT_EQ(library->CreateAttachment(202), nullptr);
  std::unique_ptr<CWeaponAttachment> scope(library->CreateAttachment(250));
  ASSERT_NE(scope, nullptr);
  ASSERT_NE(scope->GetMesh(), nullptr);

  // "upgradable" only with an attachment and on a model that has it.
  CWeapon* launcher = library->FindWeaponPrototype(204);
  // False for a missing part as well as a hidden one, and it looks only at the part's first node.
  auto shown = [](CWeapon* w, const char* part) {
    const std::vector<Visual::CResource::CPartNode>* nodes = w->GetMainMesh()->FindPart(part);
    return nodes && !nodes->empty() && !((*nodes)[0].node->GetFlags() & kScnNodeHidden);
  };
  launcher->SelectVariant(true);
  EXPECT_TRUE(shown(launcher, "upgradable"));
  EXPECT_FALSE(shown(launcher, "default"));
  launcher->SelectVariant(false);
  EXPECT_FALSE(shown(launcher, "upgradable"));
  EXPECT_TRUE(shown(launcher, "default"));
  // The rifle's model has no "upgradable" part, so asking for that variant must leave "default"
  // showing.
  rifle->SelectVariant(true);
  EXPECT_TRUE(shown(rifle, "default"));
  library->FindWeaponPrototype(205)->SelectVariant(true);  // no model: nothing to do

  // Numbers that read as infinite keep their defaults.
  const Logic::BK::SWeaponData& plain = database.FindItemDescription(205)->GetWeapon();
  EXPECT_FLOAT_EQ(plain.bestRange, 1.0f);
  EXPECT_FLOAT_EQ(plain.spread, 0.0f);
  // The text sets index 1 to 1e39, above the largest float of about 3.4e38, so the default 0.9
  // must survive.
  EXPECT_FLOAT_EQ(plain.stanceFactors[1], 0.9f);
}

TEST_F(SoldierAssetsWeapons, PlacedInTheHands) {
  // A quarter turn plus an offset, so leaving out either half of the soldier's transform changes
  // the result.
  const CMatMatrix43 soldier(CMatMatrix33::FromAxisRotation(1, 1.5707964f), CMatVector3(10, 0, 5));
  // Rows scaled by 2: the placement normalises them. The right finger's skin moves bind (1, 2, 3) to
  // (3, 5, 7).
  const CMatMatrix33 doubled{CMatVector3(2, 0, 0), CMatVector3(0, 2, 0), CMatVector3(0, 0, 2)};
  Finger("Bone01_R_Finger1", doubled, CMatVector3(4, 7, 10));
  // With these rows and this position the left hand does not enter the one-handed expectations; it
  // counts once twoHanded is set.
  Finger("Bone01_L_Finger1", CMatMatrix33(), CMatVector3(-1, 2, 9));
  const struct {
    int id;
    CMatVector3 rows[3];
  } cases[] = {
      // A quarter about the second row, then back a quarter about the third.
      {202, {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},
      // A launcher turns a further quarter first.
      {204, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
  };
  for (const auto& c : cases) {
    CWeapon* w = library->FindWeaponPrototype(c.id);
    w->AttachToHands(pose.get(), &soldier);
    CMatMatrix43 expected;
    // Rows are directions, so they take the soldier's rotation but not his translation.
    for (int i = 0; i < 3; ++i) expected.rotation.row[i] = soldier.rotation.Transform(c.rows[i]);
    // Skin translation = model - bind x rows = (4, 7, 10) - 2 x (1, 2, 3); then x + 0.1.
    expected.translation = soldier.rotation.Transform(CMatVector3(2.1f, 3, 4)) + soldier.translation;
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Near(w->GetWorldTransform().rotation.row[i], expected.rotation.row[i])) << c.id << i;
    EXPECT_TRUE(Near(w->GetWorldTransform().translation, expected.translation)) << c.id;
    // For 202 the anchor (0, 0.5, -3) becomes 0.5 x (0, 0, -1) - 3 x (-1, 0, 0) = (3, 0, -0.5);
    // adding (2.1, 3, 4) gives (5.1, 3, 3.5) before the soldier's transform.
    EXPECT_TRUE(Near(w->GetMuzzleTransform().translation,
                     expected.TransformPoint(library->FindWeapon(c.id)->anchorPoint)));
    EXPECT_EQ(w->GetMainMesh()->GetAllNodes()[0]->GetTransform().translation,
              w->GetWorldTransform().translation);
  }

  // Two hands: the weapon looks from the left hand through the right one. The left skin moves its bind
  // (-1, 2, 3) to (-1, 2, 9): translation (0, 0, 6).
  CWeapon* rifle = library->FindWeaponPrototype(202);
  rifle->twoHanded = true;
  rifle->AttachToHands(pose.get(), &soldier);
  // Right hand minus left hand: (2.1, 3, 4) - (0, 0, 6) = (2.1, 3, -2).
  const CMatVector3 z = CMatVector3(2.1f, 3, 4 - 6).Normalized();
  // Up x z gives (-2, 0, -2.1) before scaling, so the weapon does not roll sideways. It needs
  // normalising because up and z are not perpendicular; Cross(z, x) below is already of unit
  // length.
  const CMatVector3 x = Cross(CMatVector3(0, 1, 0), z).Normalized();
  EXPECT_TRUE(Near(rifle->GetWorldTransform().rotation.row[2], soldier.rotation.Transform(z)));
  EXPECT_TRUE(Near(rifle->GetWorldTransform().rotation.row[0], soldier.rotation.Transform(x)));
  EXPECT_TRUE(Near(rifle->GetWorldTransform().rotation.row[1], soldier.rotation.Transform(Cross(z, x))));
  // Hands that meet keep the right hand's turn, with no NaN.
  Finger("Bone01_L_Finger1", CMatMatrix33(), CMatVector3(2.1f - 1, 3 + 2, 4 + 3));
  // The left skin translation is now (1.1, 5, 7) - (-1, 2, 3) = (2.1, 3, 4), equal to the right
  // one, so the direction between the hands has no length to normalise.
  rifle->AttachToHands(pose.get(), &soldier);
  EXPECT_TRUE(
      Near(rifle->GetWorldTransform().rotation.row[0], soldier.rotation.Transform(CMatVector3(0, 1, 0))));
  // One sum covers three components, since a NaN or infinity in any of them makes it non-finite.
  for (const CMatVector3& r : rifle->GetWorldTransform().rotation.row)
    EXPECT_TRUE(std::isfinite(r.x + r.y + r.z));

  // A skeleton without the left finger leaves everything where it was.
  const CMatMatrix43 before = rifle->GetWorldTransform();
  CAniSkeleton noLeft(*hands->GetSkeleton(), {"Bone01_R_Finger1"});
  ASSERT_LT(noLeft.FindBoneByName("Bone01_L_Finger1"), 0);
  CAniSkeletonPose onlyRight(noLeft);
  onlyRight.Evaluate();
  const CMatMatrix43 identity;
  // The identity replaces the soldier's transform, so a placement that went ahead would move the
  // weapon and show up below.
  rifle->AttachToHands(&onlyRight, &identity);
  EXPECT_EQ(rifle->GetWorldTransform().translation, before.translation);
  EXPECT_EQ(rifle->GetMainMesh()->GetAllNodes()[0]->GetTransform().translation, before.translation);
}

TEST_F(SoldierAssetsWeapons, FiveMuzzleFlashes) {
  CWeapon* rifle = library->FindWeaponPrototype(202);
  const CMatMatrix43 soldier;
  rifle->AttachToHands(pose.get(), &soldier);
  // Kind 1 comes twice, so the slot must follow the order of shots and not the kind. Kinds 1 and 2
  // show "burst", 0 and 3 show "default".
  const int kinds[] = {0, 1, 2, 3, 1};
  for (int i = 0; i < 5; ++i) {
    rifle->Fire(kinds[i]);
    Visual::CEffect* e = rifle->GetEffect(i);
    EXPECT_TRUE(e->IsPlaying()) << i;
    const bool burst = kinds[i] == 1 || kinds[i] == 2;
    EXPECT_EQ(Hidden(*e, "burst"), std::vector<bool>{!burst}) << i;
    EXPECT_EQ(Hidden(*e, "default"), std::vector<bool>{burst}) << i;
    // The next slot must still be idle, which proves that a shot starts one effect only; the last
    // slot has no successor.
    if (i + 1 < 5) {
      EXPECT_FALSE(rifle->GetEffect(i + 1)->IsPlaying());
    }
  }
  // All five busy: a further shot changes nothing.
  rifle->Fire(0);
  // Slot 1 played kind 1, which hides "default"; a kind 0 shot that took this slot over would show
  // it again.
  EXPECT_EQ(Hidden(*rifle->GetEffect(1), "default"), std::vector<bool>{true});
  // A weapon without a shot effect fires quietly.
  library->FindWeaponPrototype(204)->Fire(1);
  // The attachment's flashes follow its placement.
  CWeaponAttachment* scope = library->FindAttachmentPrototype(250);
  CMatMatrix43 at;
  at.translation = {1, 2, 3};
  scope->SetTransform(at);
  scope->Fire(2);
  EXPECT_TRUE(scope->GetEffect(0)->IsPlaying());
  EXPECT_EQ(Hidden(*scope->GetEffect(0), "burst"), std::vector<bool>{false});
  EXPECT_EQ(scope->GetMesh()->GetAllNodes()[0]->GetTransform().translation, at.translation);
}

}  // namespace
