/*
 * Checks the processor feature bytes and the language choice of the system information record. The
 * feature tests replace the CPUID query and the SSE probe with fakes that answer from g_cpu and
 * g_sseWorks, so a case sets these globals before it builds a record. The language tests map
 * language ids to numbers and codes, then drive the process-wide record through environment
 * variables.
 */
#include "code_shared/base/CBaseSystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/WinSystem.h"

namespace {

// The cases fill this struct by position, so the order of the fields must stay in step with the
// initializer in FeatureBits.
struct FakeCpu {
  uint32_t maxLeaf = 1;
  uint32_t maxExtended = 0x80000001u;
  uint32_t edx1 = 0, ecx1 = 0, edxExt = 0;
} g_cpu;
bool g_sseWorks = true;

// The vendor text is spread over ebx, edx and ecx in that order, as CPUID does it. Joined, the
// pieces read "GenuineTestX".
bool FakeCpuId(uint32_t leaf, Win32::CpuIdRegisters* r) {
  if (leaf == 0) {
    r->eax = g_cpu.maxLeaf;
    std::memcpy(&r->ebx, "Genu", 4);
    std::memcpy(&r->edx, "ineT", 4);
    std::memcpy(&r->ecx, "estX", 4);
  } else if (leaf == 1) {
    r->edx = g_cpu.edx1;
    r->ecx = g_cpu.ecx1;
  } else if (leaf == 0x80000000u) {
    r->eax = g_cpu.maxExtended;
  } else if (leaf == 0x80000001u) {
    r->edx = g_cpu.edxExt;
  }
  return true;
}
bool FakeSse() { return g_sseWorks; }

class SystemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Win32::SetCpuIdHook(FakeCpuId);
    Win32::SetSseProbeHook(FakeSse);
    g_cpu = {};
    g_sseWorks = true;
  }
  void TearDown() override {
    // The hooks are global, so they are cleared to keep the fakes out of later tests.
    Win32::SetCpuIdHook(nullptr);
    Win32::SetSseProbeHook(nullptr);
  }
};

// A failed SSE probe drops some bits but not others. With edx bit 25 set, features A is 0x60 when
// the probe works and 0x40 when it fails; in features B, bits 19 and 26 no longer give 0x06, while
// ecx bit 0 still gives 0x01.
TEST_F(SystemInfoTest, FeatureBits) {
  struct Case {
    uint32_t maxLeaf, maxExtended, edx1, ecx1, edxExt;
    bool sseWorks;
    uint8_t a, b;
  } cases[] = {
      {1, 0, 1u << 0, 0, 0, true, 0x01, 0},
      {1, 0, 1u << 4 | 1u << 23 | 1u << 15, 0, 0, true, 0x02 | 0x04 | 0x08, 0},
      {1, 0, 1u << 25, 0, 0, true, 0x60, 0},
      {1, 0x80000001u, 0, 0, 1u << 31 | 1u << 30 | 1u << 22, true, 0x10 | 0x80 | 0x40, 0},
      {1, 0, 1u << 19 | 1u << 26, 1u << 0, 0, true, 0, 0x07},
      {1, 0, 1u << 25 | 1u << 26 | 1u << 19, 1u, 0, false, 0x40, 0x01},  // failed probe
      {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, true, 0, 0},                   // leaf 1 not offered
      {1, 0x80000000u, 0, 0, 0xFFFFFFFFu, true, 0, 0},                   // leaf 0x80000001 not offered
  };
  for (const Case& c : cases) {
    g_cpu = {c.maxLeaf, c.maxExtended, c.edx1, c.ecx1, c.edxExt};
    g_sseWorks = c.sseWorks;
    CBaseSystemInfo info;
    EXPECT_STREQ(info.GetVendor(), "GenuineTestX");
    EXPECT_EQ(info.GetFeaturesA(), c.a) << std::hex << c.edx1 << " " << c.edxExt;
    EXPECT_EQ(info.GetFeaturesB(), c.b) << std::hex << c.edx1;
  }
}

// The region part of an id doesn't matter for English: 0x0409 and 0x0809 both give 0. An id
// without a number of its own, such as 0x041D, also gives 0.
TEST(SystemInfoLanguageTest, LanguageNumbers) {
  struct Case {
    uint16_t id;
    int number;
  } cases[] = {{0x0409, 0}, {0x0809, 0},  {0x0411, 1}, {0x0407, 2},  {0x040C, 3},
               {0x0C0A, 4}, {0x0416, 5},  {0x0410, 6}, {0x0415, 7},  {0x0419, 8},
               {0x0804, 9}, {0x0400, 10}, {0x0412, 0}, {0x0405, 12}, {0x041D, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CBaseSystemInfo::LanguageNumberFromLanguageId(c.id), c.number) << c.id;
  EXPECT_STREQ(GetLanguageCode(2, false), "GER");
  EXPECT_STREQ(GetLanguageCode(11, true), "kor");
  EXPECT_STREQ(GetLanguageCode(13, true), "eng");
  EXPECT_STREQ(GetLanguageCode(-1, false), "ENG");
}

TEST(SystemInfoLanguageTest, ProcessRecordTakesTheUserLanguage) {
  const char* saved[3];
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string keep[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = std::getenv(names[i]);
    // The text is copied because later setenv and unsetenv calls may invalidate the pointer from
    // getenv. After that, the pointer just tells whether the variable was set.
    if (saved[i]) keep[i] = saved[i];
  }
  // LC_ALL would take precedence over the other two. With it gone, French from LC_MESSAGES (number
  // 3) must win over German from LANG (number 2).
  unsetenv("LC_ALL");
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  // Create keeps an existing record, so one made earlier would hide the new environment.
  CBaseSystemInfo::Destroy();
  EXPECT_EQ(CBaseSystemInfo::Instance(), nullptr);
  CBaseSystemInfo* info = CBaseSystemInfo::Create();
  EXPECT_EQ(info->GetLanguageIndex(), 3);
  EXPECT_EQ(CBaseSystemInfo::Create(), info);  // exists: nothing happens
  info->SetLanguageIndex(40);
  EXPECT_EQ(CBaseSystemInfo::Instance()->GetLanguageIndex(), 40);
  CBaseSystemInfo::Destroy();
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], keep[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
