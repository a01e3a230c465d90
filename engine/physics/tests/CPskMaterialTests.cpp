/*
 * Checks how a physics object keeps its materials: creation and lookup by name, reference counts,
 * the scene index each material holds, and what a scene reset does to them. The tests create
 * materials through m_main and cast them to CPskMaterialNX to reach the count, the index and the
 * NxMaterial. The link between the two sides is checked both ways: the index leads to the material
 * through GetMaterialByIndex, and the scene's NxMaterial at that index points back through
 * userData. The last two tests follow values from the setters into the NxMaterial.
 */
#include <gtest/gtest.h>

#include "engine/physics/nx/CPskMaterialNX.h"
#include "engine/physics/tests/PskTestScene.h"

namespace {

// The cast is unchecked, so it holds only for materials made by an NX physics object.
CPskMaterialNX* Nx(CPskMaterial* m) { return static_cast<CPskMaterialNX*>(m); }

TEST_F(PskTest, NamesDifferingInCaseShareOneMaterial) {
  CPskMaterial* wood = m_main->CreateMaterial("Wood");
  CPskMaterial* again = m_main->CreateMaterial("wood");
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood, again);
  // Creating an existing name adds a reference, while the lookup below leaves the count at 2, so a
  // caller of GetMaterial owes no Release.
  EXPECT_EQ(Nx(wood)->GetReferenceCount(), 2);
  EXPECT_EQ(m_main->GetMaterial("WOOD"), wood);
  EXPECT_EQ(Nx(wood)->GetReferenceCount(), 2);
  // The spelling of the first creation is kept.
  EXPECT_EQ(wood->GetName(), "Wood");
  EXPECT_EQ(m_main->GetMaterial("stone"), nullptr);
  EXPECT_EQ(m_main->GetMaterialByIndex(Nx(wood)->GetIndex()), wood);
  // Index 0 is the scene's own default material, which has no CPskMaterial.
  EXPECT_EQ(m_main->GetMaterialByIndex(0), nullptr);
}

TEST_F(PskTest, ReleaseFreesAtTheLastReference) {
  CPskMaterial* wood = m_main->CreateMaterial("wood");
  m_main->CreateMaterial("WOOD");
  // The index is read while the material is alive, because the pointer must not be followed after
  // the last Release.
  const uint16_t index = Nx(wood)->GetIndex();
  wood->Release();
  EXPECT_EQ(m_main->GetMaterial("wood"), wood);
  EXPECT_NE(m_main->GetScene()->getMaterialFromIndex(index), nullptr);
  wood->Release();
  EXPECT_EQ(m_main->GetMaterial("wood"), nullptr);
  EXPECT_EQ(m_main->GetScene()->getMaterialFromIndex(index), nullptr);
}

TEST_F(PskTest, MaterialsBelongToTheirOwnPhysicsObject) {
  CPskMaterial* wood = m_main->CreateMaterial("wood");
  CPskMaterial* stone = m_main->CreateMaterial("stone");
  const uint16_t woodIndex = Nx(wood)->GetIndex();
  // A second physics object takes the engine-wide pointer; the first one's materials stay its own.
  CPskMainNX* other = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
  ASSERT_TRUE(other->IsInitialized());
  CPskMaterial* otherWood = other->CreateMaterial("wood");
  // With the global now on the second object, a release that went through it would look for the
  // wood in the wrong scene.
  ASSERT_EQ(g_pPskMainNX, other);
  wood->Release();
  EXPECT_EQ(m_main->GetMaterial("wood"), nullptr);
  EXPECT_EQ(m_main->GetScene()->getMaterialFromIndex(woodIndex), nullptr);
  EXPECT_EQ(other->GetMaterial("wood"), otherWood);
  EXPECT_NE(other->GetScene()->getMaterialFromIndex(Nx(otherWood)->GetIndex()), nullptr);
  // A reset gives the first object's scene materials back to that object's own scene.
  m_main->ResetScene();
  ASSERT_NE(m_main->GetScene()->getMaterialFromIndex(Nx(stone)->GetIndex()), nullptr);
  EXPECT_EQ(m_main->GetScene()->getMaterialFromIndex(Nx(stone)->GetIndex())->userData, stone);
  EXPECT_NE(other->GetScene()->getMaterialFromIndex(Nx(otherWood)->GetIndex()), nullptr);
  other->Release();
}

TEST_F(PskTest, ResetSceneKeepsMaterialsAndTheirIndices) {
  const char* names[] = {"wood", "stone", "metal", "water"};
  std::vector<CPskMaterial*> materials;
  for (const char* n : names) materials.push_back(m_main->CreateMaterial(n));
  materials[2]->SetRestitution(0.5f);
  std::vector<uint16_t> indices;
  for (CPskMaterial* m : materials) indices.push_back(Nx(m)->GetIndex());
  NxScene* before = m_main->GetScene();
  m_main->ResetScene();
  EXPECT_EQ(m_main->GetAccumulator(), 0.0f);
  // The scene count shows that the old scene is gone; its pointer could not, since a new scene may
  // get the same address.
  EXPECT_EQ(m_main->GetSDK()->getNbScenes(), 1u);
  for (size_t i = 0; i < materials.size(); ++i) {
    EXPECT_EQ(Nx(materials[i])->GetIndex(), indices[i]);
    EXPECT_EQ(m_main->GetMaterialByIndex(indices[i]), materials[i]);
    const NxMaterial* nx = m_main->GetScene()->getMaterialFromIndex(indices[i]);
    ASSERT_NE(nx, nullptr);
    EXPECT_EQ(nx->userData, materials[i]);
  }
  EXPECT_FLOAT_EQ(m_main->GetScene()->getMaterialFromIndex(indices[2])->getRestitution(), 0.5f);
  (void)before;
}

TEST_F(PskTest, ResetSceneClosesGapsInAscendingOrder) {
  CPskMaterial* a = m_main->CreateMaterial("a");
  CPskMaterial* b = m_main->CreateMaterial("b");
  CPskMaterial* c = m_main->CreateMaterial("c");
  const uint16_t ia = Nx(a)->GetIndex(), ic = Nx(c)->GetIndex();
  b->Release();
  m_main->ResetScene();
  EXPECT_EQ(Nx(a)->GetIndex(), ia);
  // If a, b and c had indices 1, 2 and 3, releasing b leaves a hole at 2 and the reset moves c
  // down to it. An index stored outside the material is therefore stale after a reset.
  EXPECT_EQ(Nx(c)->GetIndex(), ia + 1);
  EXPECT_LT(Nx(c)->GetIndex(), ic);
}

TEST_F(PskTest, FrictionSecondDirectionAndApply) {
  CPskMaterial* m = m_main->CreateMaterial("ice");
  // A negative second value means "same as the first": 0.6 and -1 give 0.6 both ways, while 0.2 is
  // kept as given.
  m->SetStaticFriction(0.6f, -1.0f);
  EXPECT_FLOAT_EQ(m->GetStaticFriction(), 0.6f);
  EXPECT_FLOAT_EQ(m->GetStaticFrictionV(), 0.6f);
  m->SetStaticFriction(0.6f, 0.2f);
  EXPECT_FLOAT_EQ(m->GetStaticFrictionV(), 0.2f);
  m->SetDynamicFriction(0.3f, -1.0f);
  EXPECT_FLOAT_EQ(m->GetDynamicFrictionV(), 0.3f);
  // The friction setters have already passed their values on, so no Apply is needed before reading
  // the NxMaterial.
  const NxMaterial& nx = *Nx(m)->GetNxMaterial();
  EXPECT_FLOAT_EQ(nx.getStaticFriction(), 0.6f);
  EXPECT_FLOAT_EQ(nx.getDynamicFriction(), 0.3f);
  EXPECT_EQ(nx.getFlags(), uint32_t(NX_MF_SPRING_CONTACT));
}

TEST_F(PskTest, FlagsWordFollowsFrictionAndAnisotropyAtTheNextApply) {
  CPskMaterial* m = m_main->CreateMaterial("cloth");
  const NxMaterial& nx = *Nx(m)->GetNxMaterial();
  m->m_disableFriction = true;
  m->SetAnisotropy(CMatVector3(0, 0, 0));
  EXPECT_EQ(nx.getFlags(), 0u);  // nothing applied yet
  // SetRestitution applies the whole material, so the waiting friction switch goes out with it.
  // The zero anisotropy adds no flag.
  m->SetRestitution(0.1f);
  EXPECT_EQ(nx.getFlags(), uint32_t(NX_MF_SPRING_CONTACT | NX_MF_DISABLE_FRICTION));
  // A non-zero vector asks for the anisotropic flag, but this setter only stores it, hence the
  // Apply.
  m->SetAnisotropy(CMatVector3(0, 0, 1));
  m->Apply();
  EXPECT_EQ(nx.getFlags(), uint32_t(NX_MF_SPRING_CONTACT | NX_MF_DISABLE_FRICTION | NX_MF_ANISOTROPIC));
}

}  // namespace
