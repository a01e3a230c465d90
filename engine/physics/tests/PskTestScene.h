// A physics object for tests, released with the fixture.
#pragma once

#include <gtest/gtest.h>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/nx/CPskActorNX.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/physics/nx/CPskMaterialNX.h"

// GoogleTest builds a new fixture for each test, so materials and actors made in one test are not
// seen by the next.
class PskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_main = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    // A fatal failure here skips the test body, but TearDown still runs and releases the object.
    ASSERT_TRUE(m_main->IsInitialized());
  }
  void TearDown() override {
    if (m_main) m_main->Release();
  }

  // A pose without rotation at the given point.
  static CMatMatrix43 At(float x, float y, float z) {
    return CMatMatrix43(CMatMatrix33(), CMatVector3(x, y, z));
  }

  // A body with one box of half extents half at pos.
  CPskActor* Box(const CMatVector3& half, const CMatVector3& pos, CPskMaterial* material, bool isStatic,
                 int32_t userId = 0, int group = 10) {
    CPskActorLayout* layout = m_main->CreateActorLayout("box", isStatic, false, group);
    layout->AddBox(material, half, CMatMatrix43());
    layout->SetMass(1);
    CPskActor* actor = m_main->CreateActor(layout, At(pos.x, pos.y, pos.z));
    // The layout is only needed to create the actor, so it is released even if that failed; the
    // caller then gets null.
    layout->Release();
    if (actor) actor->m_userId = userId;
    return actor;
  }

  CPskMainNX* m_main = nullptr;
};
