/*
 * Covers small system queries and the thread calls. Locale names are mapped to Windows language
 * ids from a table, the processor queries run on the real machine and so check only broad facts,
 * and the thread test uses an event to hold a thread at a known point while its state is examined.
 */
#include "platform/win32/WinSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/WinThread.h"

namespace {

// The encoding after the dot and the modifier after @ are ignored, and so is case. A region can
// change the id, as with fr_FR and fr_CA; plain "pt" counts as Portugal. Unknown, empty and null
// names all give 0x0409, US English.
TEST(WinSystemTest, LocaleNamesToLanguageIds) {
  struct Case {
    const char* name;
    uint16_t id;
  } cases[] = {{"fr_FR.UTF-8", 0x040C}, {"fr_CA", 0x0C0C},       {"de_DE@euro", 0x0407},
               {"de_AT.UTF-8", 0x0C07}, {"en_US.UTF-8", 0x0409}, {"en_GB", 0x0809},
               {"ja_JP.eucJP", 0x0411}, {"es_ES", 0x0C0A},       {"pt_BR", 0x0416},
               {"pt_PT", 0x0816},       {"pt", 0x0816},          {"zh_CN.GB18030", 0x0804},
               {"zh_TW", 0x0404},       {"ko_KR", 0x0412},       {"cs_CZ", 0x0405},
               {"pl_PL", 0x0415},       {"ru_RU", 0x0419},       {"it_IT", 0x0410},
               {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
               {"xx_YY", 0x0409},       {"FR_fr", 0x040C}};
  for (const Case& c : cases) EXPECT_EQ(Win32::LanguageIdFromLocaleName(c.name), c.id) << c.name;
  EXPECT_EQ(Win32::LanguageIdFromLocaleName(nullptr), 0x0409);
}

TEST(WinSystemTest, RealProcessorIdentification) {
  Win32::CpuIdRegisters leaf0;
#if defined(__x86_64__)
  ASSERT_TRUE(Win32::CpuId(0, &leaf0));
  EXPECT_GT(leaf0.eax, 0u);
  EXPECT_TRUE(Win32::ProbeSse());
#else
  EXPECT_FALSE(Win32::CpuId(0, &leaf0));
#endif
}

TEST(WinThreadTest, ThreadWaitAndClose) {
  Win32::Event* go = Win32::CreateEvent(true, false);
  uint64_t id = 0;
  Win32::Thread* thread = Win32::CreateThread(
      [](void* arg) -> uint32_t {
        Win32::WaitForSingleObject(static_cast<Win32::Event*>(arg), Win32::kInfinite);
        return 0;
      },
      go, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, Win32::GetCurrentThreadId());
  EXPECT_FALSE(Win32::IsCurrentThread(thread));
  // The thread is still held by the event, so this wait must run out.
  EXPECT_EQ(Win32::WaitForThread(thread, 10), Win32::kWaitTimeout);
  Win32::SetEvent(go);
  EXPECT_EQ(Win32::WaitForThread(thread, Win32::kInfinite), Win32::kWaitObject0);
  // A finished thread stays signalled: a second wait succeeds at once.
  EXPECT_EQ(Win32::WaitForThread(thread, 0), Win32::kWaitObject0);
  Win32::CloseThread(thread);
  // Closed only after the thread has ended, since the thread waits on it.
  Win32::CloseEvent(go);
  EXPECT_EQ(Win32::WaitForSingleObject(nullptr, 0), Win32::kWaitFailed);
  EXPECT_FALSE(Win32::SetThreadPriority(nullptr, 0));
}

TEST(WinThreadTest, RealAffinityMask) {
  uint32_t mask = 0;
  ASSERT_TRUE(Win32::GetProcessAffinityMask(&mask));
  EXPECT_NE(mask, 0u);
  EXPECT_EQ(mask & 1u, 1u);  // ranks start at 0
}

}  // namespace
