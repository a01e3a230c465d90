// The file hooks through which the mixer reads: found files, end-of-file rules, and the severities read
// failures are reported with.
#include "engine/sound/fmodex/CSndSoundFMODEx.h"
#include "engine/sound/tests/SndFixture.h"

namespace {

using SndTest::SoundFixture;

struct Report {
  uint32_t code;
  uint32_t severity;
};
// The list is static and outlives each test, so SetUp clears it; otherwise one test would count
// the reports of another.
std::vector<Report>& Reports() {
  static std::vector<Report> reports;
  return reports;
}
// Takes the form the error callback needs; the user pointer and the text are dropped because the
// tests compare just code and severity.
void Collect(void*, uint32_t code, uint32_t severity, const std::string&) {
  Reports().push_back({code, severity});
}

class SoundFileHooksTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    Reports().clear();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, &Collect);
  }
  // The callback is taken out before the base class tears down, so reports raised during that
  // teardown are not collected.
  void TearDown() override {
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    SoundFixture::TearDown();
  }
};

TEST_F(SoundFileHooksTest, ReadsAndSeeksFollowTheEndOfFileRules) {
  Mount({{"sounds\\ten.bin", "0123456789"}});
  unsigned size = 0;
  void* handle = nullptr;
  // Starts non-null so that the null check below proves the open wrote to it.
  void* user = reinterpret_cast<void*>(1);
  EXPECT_EQ(FmodFileOpen("sounds\\missing.bin", 0, &size, &handle, &user), FMOD_ERR_FILE_NOTFOUND);
  EXPECT_EQ(FmodFileOpen("sounds\\ten.bin", 1, &size, &handle, &user), FMOD_ERR_FILE_NOTFOUND);  // unicode
  ASSERT_EQ(FmodFileOpen("SOUNDS/Ten.bin", 0, &size, &handle, &user), FMOD_OK);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(user, nullptr);
  struct Step {
    int seekTo;  // -1: no seek
    FMOD_RESULT seekResult;
    unsigned readSize;
    FMOD_RESULT readResult;
    unsigned got;
    const char* bytes;
  };
  // The steps share one handle, so the position carries over: reads of 4 and 6 bytes end at 10,
  // and the next 1-byte read gets nothing. A short read returns end of file together with the
  // bytes it had (3 of 5 from offset 7), while a read of 0 bytes at the end succeeds.
  const Step steps[] = {
      {-1, FMOD_OK, 4, FMOD_OK, 4, "0123"},
      {-1, FMOD_OK, 6, FMOD_OK, 6, "456789"},  // ends at the end
      {-1, FMOD_OK, 1, FMOD_ERR_FILE_EOF, 0, ""},
      {7, FMOD_OK, 5, FMOD_ERR_FILE_EOF, 3, "789"},  // past it
      {10, FMOD_OK, 0, FMOD_OK, 0, ""},
      {11, FMOD_ERR_FILE_EOF, 2, FMOD_ERR_FILE_EOF, 0, ""},
      {0, FMOD_OK, 10, FMOD_OK, 10, "0123456789"},
  };
  for (const Step& step : steps) {
    if (step.seekTo >= 0) EXPECT_EQ(FmodFileSeek(handle, unsigned(step.seekTo), nullptr), step.seekResult);
    char buffer[16] = {};
    // 99 would show up below if the read left the count unset.
    unsigned got = 99;
    EXPECT_EQ(FmodFileRead(handle, buffer, step.readSize, &got, nullptr), step.readResult) << step.seekTo;
    EXPECT_EQ(got, step.got) << step.seekTo;
    EXPECT_EQ(std::string(buffer, got), step.bytes);
  }
  EXPECT_EQ(FmodFileClose(handle, nullptr), FMOD_OK);
  // Reaching the end of an intact file raises no report.
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SoundFileHooksTest, AFailedReadIsReportedAtTheHooksSeverity) {
  // An archive cut inside its last file: the entry is listed but its bytes are not all there.
  CFmtPakWriter writer;
  writer.AddFile("cut.bin", std::string(400, 'x'));
  std::string bytes = writer.Write(false);
  bytes.resize(bytes.size() - 100);
  CFsPak pak(bytes.data(), bytes.size(), false);
  CFsFileSystem::Instance().MountPak(&pak);
  unsigned size = 0;
  void* handle = nullptr;
  ASSERT_EQ(FmodFileOpen("cut.bin", 0, &size, &handle, nullptr), FMOD_OK);
  EXPECT_EQ(size, 400u);
  char buffer[400];
  unsigned got = 99;
  // The 350 bytes lie within the listed 400, but at most 300 are left. Unlike the short read in
  // the test above, this one gives a count of 0 and raises a report.
  EXPECT_EQ(FmodFileRead(handle, buffer, 350, &got, nullptr), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(got, 0u);
  FmodFileClose(handle, nullptr);
  // The file system was given the address of a local, so the archive is unmounted before it goes
  // out of scope.
  CFsFileSystem::Instance().UnmountPak(&pak);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].code, 2u);
  EXPECT_EQ(Reports()[0].severity, 1u);
}

TEST_F(SoundFileHooksTest, AFileTemplateThatCannotBeReadIsReportedAtSeverityZero) {
  // An archive cut inside its last file: the entry is listed but its bytes are not all there.
  CFmtPakWriter writer;
  writer.AddFile("sounds\\cut.wav", SndTest::Wave(SndTest::Constant(7, 400)));
  std::string bytes = writer.Write(false);
  bytes.resize(bytes.size() - 100);
  CFsPak pak(bytes.data(), bytes.size(), false);
  CFsFileSystem::Instance().MountPak(&pak);
  CSndMainFMODEx* main = Start();
  main->AddSoundDirectory("sounds\\");
  // The load itself succeeds; the failure shows as a null sound and in the reports.
  ASSERT_TRUE(main->LoadSoundTemplates("cut.wav", 1, 1, false, 0));
  EXPECT_EQ(static_cast<CSndSoundTemplateFMODEx*>(main->FindTemplate("cut.wav"))->GetSound(), nullptr);
  DestroySoundMain();
  CFsFileSystem::Instance().UnmountPak(&pak);
  ASSERT_FALSE(Reports().empty());
  EXPECT_EQ(Reports().back().code, 2u);
  EXPECT_EQ(Reports().back().severity, 0u);
}

}  // namespace
