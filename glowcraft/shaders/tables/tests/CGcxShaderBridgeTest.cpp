// The generated classes over the game's effects bridge on the recording device: every variant a family is
// asked for is assembled by the display and created, none refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/display/dx9/CDspShaderManagerDX9.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CEftManager.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "glowcraft/testing/CGcxTestShaders.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace glowcraft {
namespace {

class GeneratedShadersOnTheBridge : public DisplayTest {
 protected:
  // The effects manager goes first, then the base fixture, the reverse of the order in which the
  // test sets them up. The test's own shader manager refers to the effects manager, and as a local
  // of the test body it is already gone by now.
  void TearDown() override {
    CEftManager::Destroy();
    DisplayTest::TearDown();
  }
};

template <typename Family>
void ExpectEveryVariantCreated(CGcxManager& manager, const char* name, int& created) {
  // A failed ASSERT leaves this helper but not the calling test, so the remaining families still
  // run and the shortfall shows in the caller's total.
  Family family(manager);
  for (uint32_t i = 0; i < Family::kDescriptorCount; ++i) {
    const uint32_t mask = Family::kVariants[i].mask;
    uint32_t count = 0;
    const GcxShaderConstant* constants = nullptr;
    const int32_t handle = family.GetShaderWithConstants(mask, count, constants);
    ASSERT_NE(handle, -1) << name << " mask " << mask;
    EXPECT_EQ(count, uint32_t(Family::kVariants[i].constantCount));
    // The handle is followed through three steps: the effects manager turns it into a display
    // handle, the display gives the shader object, and the recording device gives the source it
    // kept for that object.
    const int displayHandle = CEftManager::Get()->GetShader(handle);
    ASSERT_GE(displayHandle, 0);
    const std::string* glsl =
        D3D9Rec::ShaderSource(CDspShaderManagerDX9::Get()->GetShaderObject(displayHandle));
    ASSERT_NE(glsl, nullptr);
    // The stored text is shader assembly, so finding a GLSL main function proves that it was
    // translated on the way.
    EXPECT_NE(glsl->find("void main()"), std::string::npos);
    ++created;
  }
}

TEST_F(GeneratedShadersOnTheBridge, EveryVariantIsAssembledAndCreated) {
  ASSERT_TRUE(MakeDisplay());
  CEftManager::Create(false, 1.0f);
  ASSERT_NE(CEftManager::Get(), nullptr);
  // Models 3.0 for both kinds, so the stored texts go to the bridge as they are.
  CGcxTestManager manager(*CEftManager::Get(), 0x48);
  int created = 0;
  ExpectEveryVariantCreated<CShdPS_PtlStandard>(manager, "standard", created);
  ExpectEveryVariantCreated<CShdPS_PtlAdd>(manager, "add", created);
  ExpectEveryVariantCreated<CShdPS_PtlMultiply>(manager, "multiply", created);
  ExpectEveryVariantCreated<CShdVS_Emitter>(manager, "emitter", created);
  ExpectEveryVariantCreated<CShdVS_Orbiter>(manager, "orbiter", created);
  ExpectEveryVariantCreated<CShdVS_EmitterCluster>(manager, "cluster", created);
  ExpectEveryVariantCreated<CShdVS_Trail>(manager, "trail", created);
  ExpectEveryVariantCreated<CShdVS_Lightning>(manager, "lightning", created);
  // Three pixel families of 20 variants and five vertex families of 288 give 60 + 1440.
  EXPECT_EQ(created, 1500);
}

}  // namespace
}  // namespace glowcraft
