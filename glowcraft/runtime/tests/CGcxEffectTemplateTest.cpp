/*
 * Builds effect files in memory, loads them through a manager and a recording responder, and
 * checks the templates that result. A Header and a list of Records are turned into bytes by
 * WriteFile; Load puts those bytes under a name in the responder and has the manager ask for them.
 * The tests cover the framing of each file version, damaged counts and lengths, the scales, and
 * the text descriptions the writer parses. The element kind is registered for the whole process,
 * so the fixture must register it before a load and remove it afterwards. Loaded templates must be
 * released before their manager.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace glowcraft {
namespace {

constexpr uint32_t kCode = CGcxEffectTemplate::kEmitterCode;  // "ptem"

using TestKind = CGcxTestElementKind;

struct Vec {
  float x = 0, y = 0, z = 0;
};

// One element record as the tests describe it. Placement and delay exist twice, in the record
// itself and in the kind's common block, and the defaults differ (position 0 against 9, delay 0
// against 4), so a test can tell which of the two the reader kept.
struct Record {
  std::string name = "spark";
  Vec position;
  Vec angles;
  float delay = 0.0f;
  uint8_t repeat = 1;
  uint32_t code = kCode;
  int32_t commonVersion = 2;
  Vec commonPosition{9, 9, 9};
  uint32_t commonFlags = 0x11;
  float commonDelay = 4.0f;
  float duration = 2.0f;
  int32_t extra = 0;
};

// The default duration of 5 differs from the 10 a template has when the file gives none, so a
// value that was read cannot be mistaken for the default. The version comes first so that {4}
// alone describes a version 4 file.
struct Header {
  uint8_t version = 8;
  float duration = 5.0f;
  float scale = 1.0f;
  uint32_t flags = 0;
  int32_t reserved = 0;
};

std::string KindRecord(const Record& r) {
  // The length is given explicitly because the second byte is zero, and a plain literal would end
  // in front of it.
  std::string body("\x01\x00", 2);
  CFmtEffectCommonBlock common;
  common.version = r.commonVersion;
  common.position[0] = r.commonPosition.x;
  common.position[1] = r.commonPosition.y;
  common.position[2] = r.commonPosition.z;
  common.flags = r.commonFlags;
  common.startDelay = r.commonDelay;
  body += CFmtEffectWriter::CommonBlock(common);
  // The duration follows the common block directly. A reader that takes too many or too few bytes
  // of the block therefore gets a wrong duration, which is why several tests check for 2.
  CFmtEffectWriter::Float(body, r.duration);
  return body;
}

// count, when given, is written in place of the number of records.
std::string WriteFile(const Header& h, const std::vector<Record>& records,
                      std::optional<int32_t> count = {}) {
  CFmtEffectFile file;
  file.version = h.version;
  file.duration = h.duration;
  file.elementScale = h.scale;
  file.flags = h.flags;
  file.reserved = h.reserved;
  for (const Record& r : records) {
    CFmtEffectRecord& out = file.records.emplace_back();
    out.name = r.name;
    out.position[0] = r.position.x;
    out.position[1] = r.position.y;
    out.position[2] = r.position.z;
    out.angles[0] = r.angles.x;
    out.angles[1] = r.angles.y;
    out.angles[2] = r.angles.z;
    out.startDelay = r.delay;
    out.repeat = r.repeat;
    out.code = r.code;
    // Only the registered kind gets a body. After a record with another code, the file goes
    // straight on with whatever the framing puts next.
    if (r.code == kCode) out.body = KindRecord(r);
    out.extraBlocks = r.extra;
  }
  std::string bytes = CFmtEffectWriter::Write(file);
  if (count) {
    // The count sits behind the header, whose length depends on the version: one version byte, 8
    // bytes for duration and scale from version 2, 4 for the flags from 7 and 4 for the reserved
    // word from 8. That puts it at offset 1 in version 1 and at 17 in version 8.
    const size_t at = 1 + (h.version >= 2 ? 8 : 0) + (h.version >= 7 ? 4 : 0) + (h.version >= 8 ? 4 : 0);
    std::memcpy(&bytes[at], &*count, 4);
  }
  return bytes;
}

// Templates end through Release, not delete, so the smart pointer needs this deleter.
struct TemplateDeleter {
  void operator()(GcxEffectTemplate* t) const {
    if (t) t->Release();
  }
};
using TemplatePtr = std::unique_ptr<GcxEffectTemplate, TemplateDeleter>;
struct EffectManagerDeleter {
  void operator()(GcxManager* m) const {
    if (m) m->Release();
  }
};

class EffectTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGcxEffectTemplate::RegisterKind(kCode, &TestKind::Read);
    MakeManager(0, 1.0f);
  }
  void TearDown() override {
    // Templates first, then the manager that made them, then the registration: nothing that uses
    // the kind is left when its reader is taken away.
    held.clear();
    manager.reset();
    CGcxEffectTemplate::RegisterKind(kCode, nullptr);
  }
  // Replaces the manager. The held templates belong to the old one and are released first, so
  // pointers from earlier Load calls are dead after this.
  void MakeManager(uint32_t flags, float scale) {
    held.clear();
    manager.reset(GcxManager::Create(layer, flags, scale));
  }
  // Stores the bytes under the name, replacing an earlier file of that name, and keeps the
  // template in held. The returned pointer stays good until held is cleared.
  CGcxEffectTemplate* Load(const std::string& bytes, const std::string& name = "fx") {
    responder.files[name] = bytes;
    held.emplace_back(manager->CreateEffectTemplate(name.c_str(), &responder));
    return static_cast<CGcxEffectTemplate*>(held.back().get());
  }
  static TestKind* Element(CGcxEffectTemplate* t, size_t i) {
    // The cast relies on the test kind being the one kind registered here. An index past the end
    // makes at() throw, so a missing element fails the test and is not read.
    return static_cast<TestKind*>(t->GetElementTemplates().at(i));
  }

  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  std::unique_ptr<GcxManager, EffectManagerDeleter> manager;
  std::vector<TemplatePtr> held;
};

TEST_F(EffectTemplateTest, EveryVersionReadsItsHeaderAndRecordFraming) {
  Record r;
  r.position = {1, 2, 3};
  r.angles = {0.1f, 0.2f, 0.3f};
  r.delay = 0.5f;
  struct Case {
    uint8_t version;
    float duration, scale;
    uint32_t flags;
    int32_t reserved;
    bool legacy;  // the record's placement and delay overwrite the common block's
  };
  // Versions 0 and 1 carry no duration or scale, so the defaults 10 and 1 stay. Flags appear from
  // version 7 and the reserved word from version 8, and version 9 is read like 8. Up to version 5
  // the record's own placement wins; from 6 on the common block's does.
  const Case cases[] = {
      {0, 10, 1, 0, 0, true},  {1, 10, 1, 0, 0, true},  {2, 5, 1, 0, 0, true},  {3, 5, 1, 0, 0, true},
      {4, 5, 1, 0, 0, true},   {5, 5, 1, 0, 0, true},   {6, 5, 1, 0, 0, false}, {7, 5, 1, 1, 0, false},
      {8, 5, 1, 1, -3, false}, {9, 5, 1, 1, -3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    Header h{c.version, 5.0f, 1.0f, 1, -3};
    Record second = r;
    second.name = "second";
    second.extra = 3;
    Record first = r;
    // The extra blocks of the first record test the framing: if the reader misjudged where that
    // record ends, the name "second" would not be found.
    first.extra = 2;
    CGcxEffectTemplate* t = Load(WriteFile(h, {first, second}));
    EXPECT_EQ(t->GetDuration(), c.duration);
    EXPECT_EQ(t->GetElementScale(), c.scale);
    EXPECT_EQ(t->GetFlags(), c.flags);
    EXPECT_EQ(t->GetReserved(), c.reserved);
    ASSERT_EQ(t->GetElementCount(), 2);
    EXPECT_EQ(Element(t, 1)->GetName(), "second");
    for (int i = 0; i < 2; ++i) {
      TestKind* e = Element(t, size_t(i));
      EXPECT_EQ(e->GetDuration(), 2.0f);
      const CMatVector3 p = e->GetPosition();
      if (c.legacy) {
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.z, 3.0f);
        EXPECT_FLOAT_EQ(e->GetAngles().y, 0.2f);
        // Versions 0 and 1 have no delay in the record, and the result is 0, not the 4 of the
        // common block; from version 2 the record's 0.5 is used.
        EXPECT_EQ(e->GetStartDelay(), c.version >= 2 ? 0.5f : 0.0f);
      } else {
        EXPECT_EQ(p.x, 9.0f);
        EXPECT_EQ(e->GetStartDelay(), 4.0f);
      }
    }
  }
}

TEST_F(EffectTemplateTest, RepeatByteAndLegacyCodes) {
  Record once;
  once.repeat = 2;
  Record repeats;
  Record unknown;
  unknown.code = 7;
  // Version 4: a repeat byte of 2 clears the flag; 1 keeps it; an int16 other than -255 is no kind.
  CGcxEffectTemplate* t = Load(WriteFile({4}, {once, repeats, unknown, repeats}));
  // Four records go in and the third, with code 7, creates nothing, so the last one moves up to
  // index 2.
  ASSERT_EQ(t->GetElementCount(), 3);
  EXPECT_FALSE(Element(t, 0)->HasFlag(CGcxEffectElementTemplate::kFlagRepeat));
  EXPECT_TRUE(Element(t, 1)->HasFlag(CGcxEffectElementTemplate::kFlagRepeat));
  // The -255 code is the bytes 0x01 0xFF.
  const std::string bytes = WriteFile({4}, {repeats});
  const std::string kind = KindRecord(repeats);
  // Without extra blocks, this file ends with the last kind record, and the code stands just
  // before it. As a little-endian int16, -255 is 0xFF01, which is stored as 01 FF.
  EXPECT_EQ(bytes.substr(bytes.size() - kind.size() - 2, 2), std::string("\x01\xFF", 2));
  // From version 5 the code is four bytes spelling the kind backwards.
  const std::string v5 = WriteFile({5}, {repeats});
  EXPECT_EQ(v5.substr(v5.size() - kind.size() - 4, 4), "metp");
}

TEST_F(EffectTemplateTest, UnknownCodeCreatesNothingAndSkipsNothing) {
  // The unknown record's bytes are followed directly by a record of a known kind.
  Record unknown;
  unknown.code = 0x12345678;
  Record known;
  known.name = "after";
  CGcxEffectTemplate* t = Load(WriteFile({8}, {unknown, known}));
  // The reader has no way to know how long a record of an unknown code is, so it goes on right
  // behind the code. That works here because WriteFile gives such a record no body.
  ASSERT_EQ(t->GetElementCount(), 1);
  EXPECT_EQ(Element(t, 0)->GetName(), "after");
  // Elements are announced as they are created, so the unknown record leads to no call.
  EXPECT_EQ(responder.lightTemplates.size(), 1u);
}

TEST_F(EffectTemplateTest, MissingFileEmptyNameAndTwoTemplatesOfOneName) {
  CGcxEffectTemplate* missing = static_cast<CGcxEffectTemplate*>(
      held.emplace_back(manager->CreateEffectTemplate("Nowhere\\FX.EFF", &responder)).get());
  // The name reaches the responder in lower case, with its backslash kept.
  EXPECT_EQ(responder.requests.back(), "nowhere\\fx.eff");
  EXPECT_EQ(missing->GetDuration(), 10.0f);
  EXPECT_EQ(missing->GetElementScale(), 1.0f);
  EXPECT_EQ(missing->GetFlags(), 0u);
  EXPECT_EQ(missing->GetElementCount(), 0);

  // An empty name is still asked for like any other, and the file stored under it is loaded.
  CGcxEffectTemplate* empty = Load(WriteFile({8}, {Record{}}), "");
  EXPECT_EQ(empty->GetElementCount(), 1);
  CGcxEffectTemplate* a = Load(WriteFile({8}, {Record{}, Record{}}), "same");
  CGcxEffectTemplate* b = Load(WriteFile({8}, {Record{}, Record{}}), "same");
  // Nothing is shared by name: the second load makes a new template with its own elements, and
  // each element points back to the template that made it.
  EXPECT_NE(a, b);
  EXPECT_NE(Element(a, 0), Element(b, 0));
  EXPECT_EQ(Element(a, 0)->GetOwner(), a);
  EXPECT_EQ(Element(b, 0)->GetOwner(), b);
}

// Asks are answered with capacities, and the answers are handed out in order.
struct CountingResponder : CGcxRecordingTemplateResponder {
  std::vector<int32_t> capacities;
  // Starts away from zero so that the indices handed out cannot be confused with a default.
  int32_t next = 40;
  int32_t LoadFile(const char* name, void* buffer, int32_t capacity) override {
    capacities.push_back(capacity);
    return CGcxRecordingTemplateResponder::LoadFile(name, buffer, capacity);
  }
  int32_t OnLightTemplate(GcxEffectLightElementTemplate* t) override {
    // The base still records the template, but its answer is dropped in favour of the counter.
    CGcxRecordingTemplateResponder::OnLightTemplate(t);
    return next++;
  }
};

TEST_F(EffectTemplateTest, ResponderSeesTheFileRequestAndEveryElement) {
  CountingResponder counting;
  counting.files["fx"] = WriteFile({8}, {Record{}, Record{}});
  // Asked for as "FX" and found as "fx", because the name is lowered before the request.
  TemplatePtr t(manager->CreateEffectTemplate("FX", &counting));
  auto* made = static_cast<CGcxEffectTemplate*>(t.get());
  // A small file takes a single request, with the first buffer's 262144 bytes.
  EXPECT_EQ(counting.capacities, std::vector<int32_t>{262144});
  ASSERT_EQ(counting.lightTemplates.size(), 2u);
  EXPECT_EQ(made->GetElementTemplates()[0]->GetResponderIndex(), 40);
  EXPECT_EQ(made->GetElementTemplates()[1]->GetResponderIndex(), 41);
}

TEST_F(EffectTemplateTest, FileLongerThanTheBufferIsAskedForAgain) {
  // Records with long names push the last one past the first buffer.
  std::vector<Record> records(3);
  // Two names of 200000 bytes bring the file to a little over 400000. That is more than the first
  // buffer of 262144 but fits in twice that size, so exactly two requests are expected.
  records[0].name.assign(200000, 'a');
  records[1].name.assign(200000, 'b');
  records[2].name = "last";
  CountingResponder counting;
  counting.files["big"] = WriteFile({8}, records);
  TemplatePtr t(manager->CreateEffectTemplate("big", &counting));
  EXPECT_EQ(counting.capacities, (std::vector<int32_t>{262144, 524288}));
  ASSERT_EQ(t->GetElementCount(), 3);
  EXPECT_EQ(static_cast<CGcxEffectTemplate*>(t.get())->GetElementTemplates()[2]->GetName(), "last");
}

TEST_F(EffectTemplateTest, CountsFromTheFileAreBounded) {
  // A negative, a huge and a too-large element count; a version-1 extra count far past the end.
  for (int32_t count : {-1, int32_t(0x7FFFFFFF), 5}) {
    SCOPED_TRACE(count);
    CGcxEffectTemplate* t = Load(WriteFile({8}, {Record{}}, count));
    // A negative count reads no records. A count of 5 or of 0x7FFFFFFF stops at the end of the
    // data and leaves the one record that is there.
    EXPECT_EQ(t->GetElementCount(), count < 0 ? 0 : 1);
  }
  // The first record's extra count, after its name, old transform, angles, code and kind record.
  Record first;
  std::string bytes = WriteFile({1}, {first, Record{}});
  // Version byte, element count, name length, the name, twelve floats of transform, three of
  // angles, the int16 code and the kind record. For "spark" that is 76 bytes plus the kind record.
  const size_t at = 1 + 4 + 4 + first.name.size() + 48 + 12 + 2 + KindRecord(first).size();
  const int32_t wild = 0x7FFFFFFF;
  std::memcpy(&bytes[at], &wild, 4);
  CGcxEffectTemplate* t = Load(bytes);
  // The first element is complete before its extra count is reached and stays. Skipping that many
  // blocks uses up the rest of the file, so the second record is not found.
  EXPECT_EQ(t->GetElementCount(), 1);
}

TEST_F(EffectTemplateTest, EveryCutOfAFileReadsWhatIsPresent) {
  Record r;
  r.extra = 1;
  // One version for each framing: the old transform, the repeat byte, the four-byte code and the
  // full header.
  for (uint8_t version : {1, 4, 5, 8}) {
    const std::string bytes = WriteFile({version}, {r, r});
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      CBaseMemoryStreamIn in(bytes.data(), int(cut), false, false);
      // The template is built directly, with an empty name and no responder, so that
      // ReadEffectFile can be run on a stream holding just the first cut bytes.
      CGcxEffectTemplate t(static_cast<CGcxManager*>(manager.get()), "", nullptr);
      t.ReadEffectFile(in);
      EXPECT_LE(t.GetElementCount(), 2);
    }
  }
}

TEST_F(EffectTemplateTest, ElementScaleAndTheManagersUnitScaleFlag) {
  Header h{8, 5.0f, 3.0f};
  CGcxEffectTemplate* scaled = Load(WriteFile(h, {Record{}}));
  EXPECT_EQ(Element(scaled, 0)->readScale, 3.0f);
  MakeManager(CGcxEffectTemplate::kManagerFlagUnitElementScale, 1.0f);
  CGcxEffectTemplate* unit = Load(WriteFile(h, {Record{}, Record{}}));
  // The flag leaves the template's own scale at 3 and changes what the elements are read with. The
  // second element is checked as well, so the scale of 1 must hold beyond the first record.
  EXPECT_EQ(unit->GetElementScale(), 3.0f);
  EXPECT_EQ(Element(unit, 0)->readScale, 1.0f);
  EXPECT_EQ(Element(unit, 1)->readScale, 1.0f);
}

TEST_F(EffectTemplateTest, CommonBlockSizesAndPlacementScale) {
  // Version 1 of the common block is its version alone, so the duration follows at once; version 2 carries
  // placement, flags and delay.
  Record v1;
  v1.commonVersion = 1;
  v1.commonFlags = 0x6;
  CGcxEffectTemplate* t = Load(WriteFile({8}, {v1}));
  // The flags 0x6 are not written in a version 1 block, so the element keeps its default 0x11.
  EXPECT_EQ(Element(t, 0)->GetFlags(), 0x11u);
  EXPECT_EQ(Element(t, 0)->GetDuration(), 2.0f);
  Record v2;
  v2.commonFlags = 0x6;
  CGcxEffectTemplate* t2 = Load(WriteFile({8}, {v2}));
  EXPECT_EQ(Element(t2, 0)->GetFlags(), 0x6u);
  EXPECT_EQ(Element(t2, 0)->GetPosition().x, 9.0f);
  EXPECT_EQ(Element(t2, 0)->GetStartDelay(), 4.0f);
  EXPECT_EQ(Element(t2, 0)->GetDuration(), 2.0f);

  // World scale 2, element scale 3, axes converted: (1, 2, 3) -> (6, 18, 12).
  MakeManager(CGcxManager::kFlagConvertAxes, 2.0f);
  Record placed;
  placed.commonPosition = {1, 2, 3};
  CGcxEffectTemplate* converted = Load(WriteFile({8, 5.0f, 3.0f}, {placed}));
  // Both scales multiply to 6, giving (6, 12, 18), and the axis conversion then swaps y and z. The
  // swap and the scaling show in the local transform alone: GetPosition still returns the file's y
  // of 2.
  const CMatVector3 p = Element(converted, 0)->GetLocalTransform().t;
  EXPECT_FLOAT_EQ(p.x, 6.0f);
  EXPECT_FLOAT_EQ(p.y, 18.0f);
  EXPECT_FLOAT_EQ(p.z, 12.0f);
  EXPECT_EQ(Element(converted, 0)->GetPosition().y, 2.0f);
}

TEST_F(EffectTemplateTest, DescriptionsBecomeFiles) {
  CFmtEffectFile file;
  std::string error;
  ASSERT_TRUE(
      CFmtEffectWriter::Parse("version 4  # framing with a repeat byte\nduration 3\n\n"
                              "element b none\nelement a ptem\nposition 1 2 3\nrepeat 2\n",
                              file, error))
      << error;
  CGcxEffectTemplate* t = Load(CFmtEffectWriter::Write(file));
  EXPECT_EQ(t->GetDuration(), 3.0f);
  // b has no kind; a's kind record, which the description leaves empty, reads as the kind's defaults.
  ASSERT_EQ(t->GetElementCount(), 1);
  EXPECT_EQ(Element(t, 0)->GetName(), "a");
  EXPECT_EQ(Element(t, 0)->GetPosition().z, 3.0f);
  EXPECT_FALSE(Element(t, 0)->HasFlag(CGcxEffectElementTemplate::kFlagRepeat));

  // The kind's record from its lines, in their order.
  CFmtEffectFile described;
  ASSERT_TRUE(
      CFmtEffectWriter::Parse("element a ptem\nkind 1\ncommon flags 9 delay 0.5 position 0 4 0\n"
                              "float 2.5\n",
                              described, error))
      << error;
  CGcxEffectTemplate* kinded = Load(CFmtEffectWriter::Write(described));
  ASSERT_EQ(kinded->GetElementCount(), 1);
  EXPECT_EQ(Element(kinded, 0)->GetFlags(), 9u);
  EXPECT_EQ(Element(kinded, 0)->GetStartDelay(), 0.5f);
  EXPECT_EQ(Element(kinded, 0)->GetPosition().y, 4.0f);
  EXPECT_EQ(Element(kinded, 0)->GetDuration(), 2.5f);

  // The parser names the line, counted from 1, and the word it stopped at. Among the values
  // refused are a code of fewer than four letters, a version that does not fit in a byte and a
  // negative extra count.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"version 8\nposition 1 2 3\n", "line 2: 'position' before any element, or not a key"},
      {"element a ptem\nspin 3\n", "line 2: unknown key 'spin'"},
      {"element a pt\n", "line 1: bad value for 'element'"},
      {"version 300\n", "line 1: bad value for 'version'"},
      {"element a ptem\nextra -1\n", "line 2: bad value for 'extra'"},
      {"element a ptem\ncommon spin 1\n", "line 2: unknown key 'spin' of the common block"},
      {"element a ptem\nfloat 1 x\n", "line 2: bad value for 'float'"},
      {"element a ptem\nmaterial blend x\n", "line 2: bad value for 'blend'"},
      {"element a ptem\ncurves zoom 2\n", "line 2: unknown key 'zoom'"},
  };
  for (const auto& c : bad) {
    // Each case gets a fresh file, while error is shared, so every failed parse has to replace the
    // text of the one before.
    CFmtEffectFile ignored;
    EXPECT_FALSE(CFmtEffectWriter::Parse(c.text, ignored, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace glowcraft
