/*
 * Checks the physics main object from startup to shutdown: how frame times become fixed steps, how
 * bodies fall and collide by group, which parameters startup sets, and what a failed startup tells
 * the user. The scene tests use the main object that the shared fixture provides, while the
 * startup tests create and release their own. Those inject a creation error before construction
 * and clear it right after, since the setting is global and would otherwise reach later tests. The
 * globals g_pPskMain and g_pPskMainNX are checked as part of that life cycle.
 */
#include <gtest/gtest.h>

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/physics/tests/PskTestScene.h"
#include "platform/win32/WinMessageBox.h"

namespace {

struct StepCase {
  std::vector<float> frames;
  uint64_t steps;     // fixed steps after the last frame
  float accumulator;  // left after the last frame
};

// Serves both the parameterised test and a plain TEST_F. GetParam may be called only in the
// former, as gtest aborts when no parameter is set.
class PskSimulateTest : public PskTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PskSimulateTest, FixedStepsAndRemainder) {
  const StepCase& c = GetParam();
  for (float dt : c.frames) m_main->Simulate(dt);
  EXPECT_EQ(m_main->GetScene()->getStepCount(), c.steps);
  // Time that doesn't fill a step is carried to the next frame: 0.01 runs nothing, and a second
  // 0.01 makes 0.02, one step of 1/60 with 0.0033333 left over.
  EXPECT_NEAR(m_main->GetAccumulator(), c.accumulator, 1e-7f);
}

// Single precision decides: after two steps of 0.05 the remainder 0.0166666638 is just below the step.
INSTANTIATE_TEST_SUITE_P(Frames, PskSimulateTest,
                         ::testing::Values(StepCase{{0.01f}, 0, 0.01f},
                                           StepCase{{0.01f, 0.01f}, 1, 0.0033333f},
                                           StepCase{{0.05f}, 2, 0.0166666638f}, StepCase{{0.1f}, 6, 0.0f},
                                           StepCase{{0.0f}, 0, 0.0f}));

TEST_F(PskSimulateTest, ZeroFrameIsOneZeroLengthStep) {
  // Leaves a remainder of 0.01, so the test can see that the zero frame neither uses it up nor
  // clears it. Such a frame still makes one simulate call, though the step count in the cases
  // above stays 0.
  m_main->Simulate(0.01f);
  const uint64_t calls = m_main->GetScene()->getSimulateCount();
  m_main->Simulate(0.0f);
  EXPECT_EQ(m_main->GetScene()->getSimulateCount(), calls + 1);
  EXPECT_FLOAT_EQ(m_main->GetAccumulator(), 0.01f);
}

TEST_F(PskTest, DynamicBodyFallsOntoThePlaneAndCachesItsPose) {
  m_main->CreateStaticActor(0, 0, 1, 0, nullptr);
  CPskActor* crate = Box(CMatVector3(1, 1, 1), CMatVector3(0, 10, 0), nullptr, false);
  ASSERT_NE(crate, nullptr);
  // The cached pose is already valid before the first step.
  EXPECT_FLOAT_EQ(crate->m_pose.translation.y, 10.0f);
  for (int i = 0; i < 120; ++i) m_main->Simulate(1.0f / 60.0f);
  // A box with half extent 1 rests with its centre one unit above the plane. 120 frames of 1/60
  // also make up the 2 seconds of total time checked below.
  EXPECT_NEAR(crate->m_pose.translation.y, 1.0f, 0.1f);
  EXPECT_NEAR(m_main->GetTotalTime(), 2.0f, 1e-4f);
}

TEST_F(PskTest, GroupCollisionFlagsAreSymmetric) {
  EXPECT_TRUE(m_main->GetGroupCollision(1, 2));
  // Set as (2, 1) and read in both orders, to show that a pair has one shared state. The pair (1,
  // 1) must stay on, and group numbers out of range answer false.
  m_main->SetGroupCollision(2, 1, false);
  EXPECT_FALSE(m_main->GetGroupCollision(1, 2));
  EXPECT_FALSE(m_main->GetGroupCollision(2, 1));
  EXPECT_TRUE(m_main->GetGroupCollision(1, 1));
  m_main->SetGroupCollision(1, 2, true);
  EXPECT_TRUE(m_main->GetGroupCollision(2, 1));
  EXPECT_FALSE(m_main->GetGroupCollision(-1, 40));
}

// A crate dropped onto the ground plane falls through it when its group pair or its own collision is off.
TEST_F(PskTest, CollisionSwitchesLetBodiesPassThrough) {
  m_main->CreateStaticActor(0, 0, 1, 0, nullptr);
  // Way 0 is the control with everything on, way 1 turns off the group pair, way 2 the crate's own
  // collision. The pair is set again in each round, so way 2 doesn't inherit the setting of way 1.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    m_main->SetGroupCollision(0, 1, way != 1);
    CPskActor* crate = Box(CMatVector3(1, 1, 1), CMatVector3(float(way) * 10, 5, 0), nullptr, false);
    if (way == 2) crate->SetCollision(false);
    for (int i = 0; i < 60; ++i) m_main->Simulate(1.0f / 60.0f);
    if (way == 0)
      EXPECT_NEAR(crate->m_pose.translation.y, 1.0f, 0.1f);
    else
      EXPECT_LT(crate->m_pose.translation.y, -10.0f);
    crate->Release();
  }
}

TEST_F(PskTest, StartupSetsTheParameters) {
  const NxPhysicsSDK& sdk = *m_main->GetSDK();
  EXPECT_FLOAT_EQ(sdk.getParameter(NX_SKIN_WIDTH), 0.1f);
  EXPECT_FLOAT_EQ(sdk.getParameter(NX_DEFAULT_SLEEP_ENERGY), 0.2f);
  EXPECT_FLOAT_EQ(sdk.getParameter(NX_BOUNCE_THRESHOLD), -3.0f);
  // The single argument is the bounce threshold; it replaces the -3 set at startup.
  m_main->SetParameter(-1.5f);
  EXPECT_FLOAT_EQ(sdk.getParameter(NX_BOUNCE_THRESHOLD), -1.5f);
  EXPECT_EQ(g_pPskMainNX, m_main);
}

struct FailureCase {
  const char* language;
  const char16_t* caption;
  const char16_t* messageStart;
};

class PskStartupFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PskStartupFailureTest, ShowsTheTextsOfTheLanguageWithTheCode) {
  const FailureCase& c = GetParam();
  NxScriptCreateFailure(NXCE_RUNTIME_NOT_FOUND);
  CPskMainNX* main = new CPskMainNX(CMatVector3(0, -92, 0), c.language);
  // Cleared at once, so that only the constructor above sees the failure.
  NxScriptCreateFailure(NXCE_NO_ERROR);
  EXPECT_FALSE(main->IsInitialized());
  EXPECT_EQ(g_pPskMainNX, nullptr);
  EXPECT_EQ(main->GetErrorCaption(), c.caption);
  const std::u16string& message = main->GetErrorMessage();
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(message.rfind(c.messageStart, 0), 0u);
  // Nine characters: two for the line break and seven for "Code: 1".
  EXPECT_EQ(message.substr(message.size() - 9), u"\r\nCode: 1");

  Win32::SetMessageEcho(false);
  // Drops boxes recorded earlier, so the count of one below belongs to this report alone.
  Win32::ClearMessageSinks();
  EXPECT_TRUE(PskReportStartupFailure(*main));
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  // The message box log holds UTF-8 while the main object keeps UTF-16, hence the conversion
  // before comparing.
  EXPECT_EQ(Win32::GetMessageBoxes()[0].caption, Win32::Utf16ToUtf8(c.caption));
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text, Win32::Utf16ToUtf8(message));
  Win32::ClearMessageSinks();
  main->Release();
}

// "jap" has no block of its own and falls back to English; the Russian caption has Latin letters at its ends.
INSTANTIATE_TEST_SUITE_P(
    Languages, PskStartupFailureTest,
    ::testing::Values(FailureCase{"eng", u"Error", u"Failed to initialize NVIDIA PhysX SDK. Please ensure"},
                      FailureCase{"jap", u"Error", u"Failed to initialize NVIDIA PhysX SDK."},
                      FailureCase{"rus", u"O\u0448\u0438\u0431\u043Aa",
                                  u"\u041E\u0448\u0438\u0431\u043A\u0430 \u0438\u043D\u0438\u0446\u0438\u0430"
                                  u"\u043B\u0438\u0437\u0430\u0446\u0438\u0438\u00A0NVIDIA"},
                      FailureCase{"spa", u"Error", u"Fallo al inicializar\u00A0NVIDIA PhysX SDK.\u00A0Aseg"},
                      FailureCase{"cze", u"Z\u00E1vada", u"Inicializace NVIDIA PhysX SDK selhala."}));

TEST(PskStartup, FactoryTakesTheLanguageOfTheSystem) {
  // Has to be set before Create, which takes the language from the system info. Index 8 selects
  // the Russian texts.
  CBaseSystemInfo::Create()->SetLanguageIndex(8);
  NxScriptCreateFailure(NXCE_RUNTIME_NOT_FOUND);
  CPskMain* main = CPskMain::Create(CMatVector3(0, -92, 0));
  NxScriptCreateFailure(NXCE_NO_ERROR);
  // The caption is read after this, so the main object must hold its texts independently of the
  // system info.
  CBaseSystemInfo::Destroy();
  EXPECT_FALSE(main->IsInitialized());
  EXPECT_EQ(main->GetErrorCaption(), u"O\u0448\u0438\u0431\u043Aa");
  main->Release();
}

TEST(PskStartup, SuccessfulStartupReportsNothing) {
  CPskMain* main = CPskMain::Create(CMatVector3(0, -92, 0));
  ASSERT_TRUE(main->IsInitialized());
  // The caption is filled even on success; only IsInitialized and the empty message tell the two
  // outcomes apart.
  EXPECT_EQ(main->GetErrorCaption(), u"Error");
  EXPECT_TRUE(main->GetErrorMessage().empty());
  EXPECT_FALSE(PskReportStartupFailure(*main));
  // Assigned by hand so that the test can see Release reset this global along with g_pPskMainNX.
  g_pPskMain = main;
  main->Release();
  EXPECT_EQ(g_pPskMain, nullptr);
  EXPECT_EQ(g_pPskMainNX, nullptr);
}

}  // namespace
