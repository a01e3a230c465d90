/*
 * Checks byte for byte what CGcxStreamWriter and the text methods of CBaseStreamOut put into a
 * memory stream, and the life cycle of the CErrLog singleton. The byte tests are tables: a row
 * holds a callable that writes and the bytes expected, and runs on a fresh stream so that rows
 * cannot influence one another. Two swap flags are in play, one on the writer and one on the
 * stream, and the operand decides which of them counts. The log tests share one process-wide
 * registry, so each must leave a log in its default state for the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/base/CBaseSingleton.h"
#include "glowcraft/base/CErrLog.h"
#include "glowcraft/base/CGcxStreamWriter.h"

namespace glowcraft {
namespace {

std::vector<uint8_t> BytesOf(const CBaseMemoryStreamOut& out) {
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

TEST(CGcxStreamWriterTest, ByteOrderOfEachOperand) {
  struct Case {
    const char* what;
    bool swapBytes;
    bool streamSwap;
    std::function<void(CGcxStreamWriter&)> write;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"uint32 big-endian",
       true,
       false,
       [](CGcxStreamWriter& w) { w << uint32_t{0x01020304}; },
       {1, 2, 3, 4}},
      {"uint32 as is", false, false, [](CGcxStreamWriter& w) { w << uint32_t{0x01020304}; }, {4, 3, 2, 1}},
      {"byte",
       true,
       false,
       [](CGcxStreamWriter& w) { w << uint8_t{0xAB} << int8_t{-1} << true; },
       {0xAB, 0xFF, 1}},
      {"int16", true, false, [](CGcxStreamWriter& w) { w << int16_t{0x0102}; }, {1, 2}},
      {"uint64",
       true,
       false,
       [](CGcxStreamWriter& w) { w << uint64_t{0x0102030405060708}; },
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"float", true, false, [](CGcxStreamWriter& w) { w << 1.0f; }, {0x3F, 0x80, 0, 0}},
      {"three bytes swapped",
       true,
       false,
       [](CGcxStreamWriter& w) {
         // Three bytes keep their order even with swapBytes on, unlike the two, four and eight
         // byte operands above.
         const uint8_t b[3] = {1, 2, 3};
         w.WriteSwapped(b, 3);
       },
       {1, 2, 3}},
      {"raw write",
       true,
       false,
       [](CGcxStreamWriter& w) {
         // Write ignores swapBytes: the value leaves in host order although the flag is on.
         const uint32_t v = 0x01020304;
         w.Write(&v, 4);
       },
       {4, 3, 2, 1}},
      {"text", true, false, [](CGcxStreamWriter& w) { w << "ab"; }, {'a', 'b'}},
      // Strings follow the stream's flag, not swapBytes.
      {"string, stream as is",
       true,
       false,
       [](CGcxStreamWriter& w) { w << std::string("hi"); },
       {2, 0, 0, 0, 'h', 'i'}},
      {"string, stream swaps",
       false,
       true,
       [](CGcxStreamWriter& w) { w << std::string("hi"); },
       {0, 0, 0, 2, 'h', 'i'}},
      {"wide, stream as is",
       true,
       false,
       [](CGcxStreamWriter& w) { w << std::u16string(u"\u0102A"); },
       {2, 0, 0, 0, 2, 1, 'A', 0}},
      {"wide, stream swaps",
       false,
       true,
       [](CGcxStreamWriter& w) { w << std::u16string(u"\u0102"); },
       {0, 0, 0, 1, 1, 2}},
      {"vector3",
       true,
       false,
       [](CGcxStreamWriter& w) {
         // The swap works on each float by itself, so x still comes first: 1.0f is 3F 80 00 00 and
         // 2.0f is 40 00 00 00.
         w << CMatVector3{1, 2, 0};
       },
       {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamOut out(4, c.streamSwap);
    CGcxStreamWriter writer(&out, 7);
    // Tests the default, so it has to come before the row's own flag is stored.
    EXPECT_TRUE(writer.swapBytes);
    EXPECT_EQ(writer.GetContext(), 7);
    writer.swapBytes = c.swapBytes;
    c.write(writer);
    EXPECT_EQ(BytesOf(out), c.bytes) << c.what;
  }
  // Only the sizes are checked here: four floats make 16 bytes and the nine of a 3x3 matrix 36.
  CBaseMemoryStreamOut out(4);
  CGcxStreamWriter writer(&out, 0);
  writer << CMatVector4{1, 2, 3, 4} << CMatMatrix33::Identity;
  EXPECT_EQ(out.GetSize(), 16 + 36);
}

TEST(CGcxStreamWriterTest, AxisModes) {
  struct Case {
    uint32_t mode;
    CMatVector3 vector, angles;
  };
  // Angles follow a sign pattern of their own, not the vector's: mode 3 negates y of the vector
  // but x and z of the angles. Mode 0 changes neither.
  const Case cases[] = {
      {0, {1, 2, 3}, {1, 2, 3}},
      {1, {1, 3, 2}, {-1, -3, -2}},
      {2, {1, 3, -2}, {-1, 3, 2}},
      {3, {1, -2, 3}, {-1, 2, -3}},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamOut out(4);
    CGcxStreamWriter writer(&out, 0);
    writer.SetFlags(c.mode, true);
    CMatVector3 v{1, 2, 3}, a{1, 2, 3};
    writer.ConvertVector(v);
    writer.ConvertAngles(a);
    float x = 1, y = 2, z = 3;
    // The form taking three separate floats must agree with ConvertVector, hence the same expected
    // values below.
    writer.ConvertComponents(x, y, z);
    EXPECT_EQ(v.x, c.vector.x);
    EXPECT_EQ(v.y, c.vector.y);
    EXPECT_EQ(v.z, c.vector.z);
    EXPECT_EQ(a.x, c.angles.x);
    EXPECT_EQ(a.y, c.angles.y);
    EXPECT_EQ(a.z, c.angles.z);
    EXPECT_EQ(x, c.vector.x);
    EXPECT_EQ(y, c.vector.y);
    EXPECT_EQ(z, c.vector.z);
  }
  CBaseMemoryStreamOut out(4);
  CGcxStreamWriter writer(&out, 0);
  writer.SetFlags(2, true);
  CMatVector4 v4{1, 2, 3, 4};
  writer.ConvertVector4(v4);
  EXPECT_EQ(v4.x, 1);
  EXPECT_EQ(v4.y, 3);
  EXPECT_EQ(v4.z, -2);
  EXPECT_EQ(v4.w, 4);
  // Mode 2 stores -y in z, so y = 0 becomes -0.0f. That compares equal to 0, and only the sign bit
  // tells them apart.
  CMatVector3 unitX{1, 0, 0};
  writer.ConvertVector(unitX);
  EXPECT_TRUE(std::signbit(unitX.z));
  // Bit 2 is not part of the mode; clearing bits 0 and 1 selects mode 0.
  writer.SetFlags(4, true);
  // Setting adds to the bits already there: 2 | 4 = 6, whose low two bits are still 2.
  EXPECT_EQ(writer.GetFlags() & 3u, 2u);
  // Clearing 3 from 6 leaves 4, and ConvertVector then returns its input unchanged.
  writer.SetFlags(3, false);
  EXPECT_EQ(writer.GetFlags(), 4u);
  CMatVector3 same{1, 2, 3};
  writer.ConvertVector(same);
  EXPECT_EQ(same.y, 2);
}

TEST(CBaseStreamOutTextTest, TextLinesAndWideStrings) {
  struct Case {
    const char* what;
    std::function<void(CBaseStreamOut&)> write;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"line", [](CBaseStreamOut& s) { s.WriteLine("abc"); }, {'a', 'b', 'c', 0x0D, 0x0A}},
      {"string line", [](CBaseStreamOut& s) { s.WriteLine(std::string("x")); }, {'x', 0x0D, 0x0A}},
      {"terminated", [](CBaseStreamOut& s) { s.WriteText("abc", true); }, {'a', 'b', 'c', 0}},
      {"empty", [](CBaseStreamOut& s) { s.WriteText("", false); }, {}},
      {"empty terminated", [](CBaseStreamOut& s) { s.WriteText(std::string(), true); }, {0}},
      {"null text", [](CBaseStreamOut& s) { s.WriteText(nullptr, false); }, {}},
      {"wide", [](CBaseStreamOut& s) { s.WriteWideString(u"\u0201\u0403"); }, {2, 0, 0, 0, 1, 2, 3, 4}},
      {"wide empty", [](CBaseStreamOut& s) { s.WriteWideString(u""); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CBaseMemoryStreamOut out(4);
    c.write(out);
    EXPECT_EQ(BytesOf(out), c.bytes) << c.what;
  }
}

TEST(CErrLogTest, SilentSingleton) {
  CErrLog* log = CErrLog::GetInstance();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(CErrLog::GetInstance(), log);
  // Expects a log in its default state, so a test run earlier in the process must not leave a
  // changed one behind.
  EXPECT_EQ(log->GetLevel(), 1);
  EXPECT_FALSE(log->IsSuppressed());
  EXPECT_TRUE(CBaseSingletonRegistry::Instance().Contains(log));
  // Both settings are moved off their defaults so that the checks on the second instance can show
  // they were not carried over.
  log->SetLevel(5);
  log->EnableOutput(false);
  EXPECT_TRUE(log->IsSuppressed());
  // With output disabled the calls only have to return, the one with null text included.
  log->Write(3, "nothing comes of this");
  log->Write(3, nullptr);
  log->DestroyInstance();
  // PeekInstance reports the instance without creating one; GetInstance here would make a new log
  // and hide the result. From here on log dangles and must not be dereferenced.
  EXPECT_EQ(CErrLog::PeekInstance(), nullptr);
  CErrLog* again = CErrLog::GetInstance();
  EXPECT_EQ(again->GetLevel(), 1);
  EXPECT_FALSE(again->IsSuppressed());
  // The registry destroys the live log at exit (the sanitizer checks it is freed once).
}

TEST(CErrLogTest, RegistryDestroysTheLiveLogOnce) {
  // Creating the log first makes sure the registry holds at least one entry, without which the
  // count could not fall.
  CErrLog* log = CErrLog::GetInstance();
  const size_t before = CBaseSingletonRegistry::Instance().GetCount();
  CBaseSingletonRegistry::Instance().DestroyAll();
  EXPECT_EQ(CErrLog::PeekInstance(), nullptr);
  // After DestroyAll the pointer serves only as an address to look up, never to reach the object.
  EXPECT_FALSE(CBaseSingletonRegistry::Instance().Contains(log));
  EXPECT_LT(CBaseSingletonRegistry::Instance().GetCount(), before);
  // The registry stays usable after DestroyAll: a new log can be made and starts at level 1.
  EXPECT_EQ(CErrLog::GetInstance()->GetLevel(), 1);
}

}  // namespace
}  // namespace glowcraft
