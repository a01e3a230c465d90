/*
 * Plays whole effects made from files built in memory and checks their clocks, elements, lights,
 * bounds and saved state. File turns a list of elements into version 8 bytes; Make loads them as a
 * template and creates an effect from it, whose elements are test objects that count starts and
 * stops and remember what they were last given. Tests then call Start, Update and Stop by hand, so
 * time moves only by the steps they pass in. Effects must be released before their templates, and
 * templates before the manager.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectElement.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "glowcraft/testing/CGcxTestElementKind.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace glowcraft {
namespace effect_test {

// One element of the test kind: where it sits, its flag word, cycle and delay.
struct Element {
  float position[3] = {0, 0, 0};
  // Bit 0x1 makes the element repeat its cycle, and 0x10 makes its box travel with the effect.
  // Tests add 0x2 for an element that is lit and 0x8 for one that joins the depth group.
  uint32_t flags = 0x11;
  float duration = 2.0f;
  float delay = 0.0f;
};

std::string File(float duration, const std::vector<Element>& elements, uint32_t templateFlags = 0) {
  CFmtEffectFile file;
  file.version = 8;
  file.duration = duration;
  file.flags = templateFlags;
  for (const Element& e : elements) {
    CFmtEffectRecord& record = file.records.emplace_back();
    record.name = "e";
    record.code = CFmtEffectWriter::kEmitterCode;
    CFmtEffectCommonBlock common;
    std::memcpy(common.position, e.position, sizeof(common.position));
    common.flags = e.flags;
    common.startDelay = e.delay;
    // The record's own placement stays unset, because version 8 takes placement and delay from the
    // common block. The two leading bytes need the explicit length, since one of them is zero.
    record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(common);
    CFmtEffectWriter::Float(record.body, e.duration);
  }
  return CFmtEffectWriter::Write(file);
}

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &CGcxTestElementKind::Read);
    manager.reset(new CGcxManager(layer, 0x13, 1.0f));
  }
  void TearDown() override {
    // Effects go before templates and templates before the manager; the kind is unregistered once
    // nothing uses it any more.
    effects.clear();
    templates.clear();
    manager.reset();
    CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, nullptr);
  }
  // Each call loads a new template, even for the same bytes. Both template and effect are kept
  // until TearDown, so a test can hold several effects at once and their pointers stay good.
  CGcxEffect* Make(const std::string& bytes) {
    responder.files["fx"] = bytes;
    templates.emplace_back(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("fx", &responder)));
    effects.emplace_back(static_cast<CGcxEffect*>(templates.back()->CreateEffect(&effectResponder)));
    return effects.back().get();
  }
  static CGcxTestElement* At(CGcxEffect* effect, size_t i) {
    return static_cast<CGcxTestElement*>(effect->GetElements().at(i));
  }

  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  CGcxRecordingEffectResponder effectResponder;
  // One deleter serves all three smart pointers; the overload for the interface type calls that
  // object's own Release.
  struct Deleter {
    void operator()(GcxManager* m) const { m->Release(); }
    void operator()(GcxEffectTemplate* t) const { t->Release(); }
    void operator()(GcxEffect* e) const { e->Release(); }
  };
  std::unique_ptr<CGcxManager, Deleter> manager;
  std::vector<std::unique_ptr<CGcxEffectTemplate, Deleter>> templates;
  std::vector<std::unique_ptr<CGcxEffect, Deleter>> effects;
};

TEST_F(EffectTest, AnEffectWithoutElementsKeepsOnlyItsClocks) {
  CGcxEffect* effect = Make(File(4.0f, {}));
  const float p[3] = {1, 2, 3};
  effect->SetPosition(p);
  const float* box = effect->GetBoundingBox();
  EXPECT_EQ(box[0], 1.0f);
  // With no elements the box shrinks to the position, its upper corner 0.00001 further out, so z
  // ends at 3.00001.
  EXPECT_FLOAT_EQ(box[5], 3.00001f);
  effect->Start(false, 0);
  // Start puts the clock at 0.00001 and not at zero, and the total time at that value times the
  // duration of 4.
  EXPECT_EQ(effect->GetTime(), 0.00001f);
  EXPECT_EQ(effect->GetTotalTime(), 4.0f * 0.00001f);
  effect->Update(0.5f);
  // With no element to supply a depth, the sort depth stays at the largest float.
  EXPECT_EQ(effect->GetSortDepth(), FLT_MAX);
  EXPECT_TRUE(effect->IsPlaying(true));
}

TEST_F(EffectTest, ElementsAreReportedAndTheEffectEndsOrLoops) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    // The responder collects elements across effects, so the second pass must begin with an empty
    // list for the count of 2 to hold.
    effectResponder.elements.clear();
    CGcxEffect* effect = Make(File(2.0f, {Element{}, Element{}}));
    ASSERT_EQ(effectResponder.elements.size(), 2u);
    EXPECT_EQ(effectResponder.elements[0].element, static_cast<GcxEffectLightElement*>(At(effect, 0)));
    effect->Start(loop, 0);
    for (int i = 0; i < 20; ++i) effect->Update(0.1f);  // 2.00001 s
    EXPECT_EQ(effect->IsPlaying(true), loop);
    EXPECT_EQ(effect->IsLooping(), loop);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(At(effect, i)->starts, 1);
      // Passing the end of the duration stops each element once in an effect played a single time.
      // A looping effect neither stops nor restarts them: starts remains 1 in both passes.
      EXPECT_EQ(At(effect, i)->stops, loop ? 0 : 1);
      EXPECT_EQ(At(effect, i)->IsActive(), loop);
    }
    // After wrapping round, the effect's time is the remainder of the total time over the duration
    // of 2.
    if (loop) EXPECT_FLOAT_EQ(effect->GetTime(), std::fmod(effect->GetTotalTime(), 2.0f));
  }
}

TEST_F(EffectTest, AFadeOutRunsItsTimeThenStops) {
  CGcxEffect* effect = Make(File(10.0f, {Element{}}));
  effect->Start(true, 0);
  effect->Stop(0.5f);
  // The elements are told to stop as soon as the fade begins, yet the effect keeps running until
  // the fade is over.
  EXPECT_EQ(At(effect, 0)->stops, 1);
  effect->Update(0.25f);
  // A quarter of a second into a fade of half a second leaves 1 - 0.25 / 0.5 = 0.5.
  EXPECT_FLOAT_EQ(At(effect, 0)->lastFade, 0.5f);
  // During a fade the two forms of the question differ: with false a fading effect no longer
  // counts as playing, with true it still does.
  EXPECT_FALSE(effect->IsPlaying(false));
  EXPECT_TRUE(effect->IsPlaying(true));
  effect->Update(0.25f);
  EXPECT_FALSE(effect->IsPlaying(true));
  EXPECT_FALSE(At(effect, 0)->IsActive());
  // Without a fade it stops at once.
  effect->Start(false, 0);
  effect->Stop(0);
  EXPECT_FALSE(effect->IsPlaying(true));
  // An immediate stop also puts the total time back to zero.
  EXPECT_EQ(effect->GetTotalTime(), 0.0f);
}

TEST_F(EffectTest, CyclesDelaysAndTheDepthGroup) {
  // A non-repeating element of duration 0 never plays; a delay of 1 keeps one off for a second; a
  // repeating element of 2 s follows the total time.
  Element never;
  never.flags = 0x10;
  never.duration = 0.0f;
  Element delayed;
  delayed.delay = 1.0f;
  delayed.flags = 0x10;
  delayed.duration = 5.0f;
  Element repeating;
  CGcxEffect* effect = Make(File(10.0f, {never, delayed, repeating}));
  effect->Start(false, 0);
  effect->Update(0.5f);
  EXPECT_FALSE(At(effect, 0)->IsActive());
  EXPECT_FALSE(At(effect, 1)->IsActive());
  // The clock is now at about 1.1, past the delay of 1, so the delayed element comes on; it was
  // still off at 0.5.
  effect->Update(0.6f);
  EXPECT_FALSE(At(effect, 0)->IsActive());
  EXPECT_TRUE(At(effect, 1)->IsActive());
  effect->Update(1.9f);  // total time just past 3: half a cycle
  // The three steps add up to 3 seconds. With a cycle of 2 the element is 1 second into its second
  // round, which is a fraction of 0.5; the tolerance covers the small offset the clock starts
  // with.
  EXPECT_NEAR(At(effect, 2)->lastFraction, 0.5f, 1e-3f);

  // Flagged elements at 7, 5 and 9 from the eye report 5, 4.999, 4.998 in list order.
  std::vector<Element> group(3);
  const float depths[3] = {7, 5, 9};
  for (int i = 0; i < 3; ++i) {
    // Under the camera the manager starts with, an element's z is its distance in depth, so the
    // list is deliberately not in depth order.
    group[size_t(i)].position[2] = depths[i];
    group[size_t(i)].flags = 0x19;
  }
  CGcxEffect* ordered = Make(File(10.0f, group, 1));
  ordered->Start(true, 0);
  ordered->Update(0.1f);
  // The group starts from its nearest depth, 5, and each later element reports 0.001 less. Their
  // order in the list is thus kept when sorted by depth, whatever their real distances are.
  EXPECT_FLOAT_EQ(At(ordered, 0)->GetSortDepth(), 5.0f);
  EXPECT_FLOAT_EQ(At(ordered, 1)->GetSortDepth(), 4.999f);
  EXPECT_FLOAT_EQ(At(ordered, 2)->GetSortDepth(), 4.998f);
  EXPECT_FLOAT_EQ(ordered->GetSortDepth(), 5.0f);
}

TEST_F(EffectTest, LightsAreStoredAndTurnedIntoTheView) {
  CGcxEffect* effect = Make(File(10.0f, {Element{{0, 0, 0}, 0x13}}));
  EXPECT_TRUE(effect->IsLit());
  const float color[3] = {0.5f, 0.5f, 0.5f}, position[3] = {1, 2, 3}, direction[3] = {1, 0, 0};
  // Index 1 is a valid light; index 3 in the next call lies past the three lights and must change
  // nothing.
  effect->SetPointLight(1, color, position, 2.0f);
  effect->SetPointLight(3, color, position, 9.0f);
  effect->SetDirectionalLight(color, direction);
  // A camera turned a quarter about Y, moved to (0, 0, -5).
  const float eye[3] = {0, 0, -5}, turn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  float projection[16] = {};
  manager->SetCamera(eye, turn, projection);
  const CMatMatrix34& camera = manager->GetCamera();
  CMatVector4 lights[3], points[6];
  effect->GetLightConstants(lights);
  effect->GetPointLightConstants(points);
  // Light colours come out doubled, 0.5 becoming 1. The same is checked for the point light
  // further down.
  EXPECT_EQ(lights[1].x, 1.0f);
  // The direction (1, 0, 0) picks out row 0 of the camera's rotation. It is only turned, while the
  // point light's position is also moved by the camera.
  EXPECT_FLOAT_EQ(lights[2].x, camera.r.m[0][0]);
  EXPECT_FLOAT_EQ(lights[2].z, camera.r.m[0][2]);
  CMatVector3 moved;
  camera.TransformPoint(moved, {1, 2, 3});
  EXPECT_FLOAT_EQ(points[2].x, moved.x);
  EXPECT_FLOAT_EQ(points[2].z, moved.z);
  // The fourth component holds one over the squared range: for a range of 2, 1 / (2 * 2) = 0.25.
  EXPECT_EQ(points[2].w, 0.25f);
  EXPECT_EQ(points[3].x, 1.0f);
  EXPECT_EQ(points[3].w, 1.0f);
  EXPECT_EQ(points[4].w, 1.0f);  // index 3 is past the lights
  // Light 0 was never set, so its colour is black.
  EXPECT_EQ(points[1].x, 0.0f);
}

TEST_F(EffectTest, TheBoxFollowsTheTransformAndMovingElements) {
  // Flag 0x10: the element's box travels with the transform.
  CGcxEffect* effect = Make(File(10.0f, {Element{}}));
  const float p[3] = {10, 0, 0};
  effect->SetPosition(p);
  // The element's half size is 1 by default, so around x = 10 the box runs from 9 to 11.
  EXPECT_FLOAT_EQ(effect->GetBoundingBox()[0], 9.0f);
  EXPECT_FLOAT_EQ(effect->GetBoundingBox()[3], 11.0f);
  At(effect, 0)->drift = 1.0f;
  effect->Start(true, 0);
  effect->Update(0.1f);
  effect->Update(0.1f);
  // The drift moves the box by 1 in each step, so two updates take its upper x from 11 to 13.
  EXPECT_FLOAT_EQ(At(effect, 0)->GetBoundingBox()[3], 13.0f);
  // The element moved its box while stepping; the box the game culls by went with it.
  EXPECT_FLOAT_EQ(effect->GetBoundingBox()[3], 13.0f);
}

// Copies the bytes because the fields are packed: the first float lies at offset 2, where a float
// pointer would be misaligned.
float FloatAt(const std::vector<uint8_t>& b, size_t at) {
  float v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::vector<uint8_t> Save(CGcxEffect* effect) {
  uint32_t size = 0;
  // With no buffer, SaveState fails but reports the size it needs; the second call then fills a
  // buffer of exactly that size.
  EXPECT_FALSE(effect->SaveState(nullptr, 0, &size));
  std::vector<uint8_t> blob(size);
  EXPECT_TRUE(effect->SaveState(blob.data(), size, &size));
  return blob;
}

TEST_F(EffectTest, StateBlobLayoutAndRoundTrip) {
  for (bool lit : {false, true}) {
    SCOPED_TRACE(lit);
    CGcxEffect* effect = Make(File(10.0f, {Element{{0, 0, 0}, lit ? 0x13u : 0x11u}, Element{}}));
    const float p[3] = {1, 2, 3};
    effect->SetPosition(p);
    effect->Start(true, 0);
    effect->Update(0.5f);
    At(effect, 0)->halfSize = 4.0f;
    effect->UpdateBounds();  // the element's box follows its size, as a loaded copy's does
    const std::vector<uint8_t> blob = Save(effect);
    const size_t n = lit ? 186 : 66;
    // The effect's own fields take 66 bytes, or 186 when it is lit. Then come the element count
    // and the byte length of the records, 8 bytes together, and two records of 14: 102 bytes in
    // all for the unlit effect.
    ASSERT_EQ(blob.size(), n + 8 + 2 * 14);
    EXPECT_EQ(blob[0] | (blob[1] << 8), 1);
    EXPECT_EQ(FloatAt(blob, 2), 1.0f);
    // The position fills bytes 2 to 13, the nine rotation floats run from 14 to 49, and the time
    // follows at 50.
    EXPECT_EQ(FloatAt(blob, 14), 1.0f);  // rotation row 0
    EXPECT_EQ(FloatAt(blob, 50), effect->GetTime());
    EXPECT_EQ(FloatAt(blob, 54), effect->GetTotalTime());
    EXPECT_EQ(uint32_t(IntAt(blob, 62)), effect->GetFlags());
    EXPECT_EQ(IntAt(blob, n), 2);
    // The length covers the two records alone, 2 * 14 = 28, without the count and length in front
    // of them.
    EXPECT_EQ(IntAt(blob, n + 4), 28);

    CGcxEffect* copy = Make(File(10.0f, {Element{{0, 0, 0}, lit ? 0x13u : 0x11u}, Element{}}));
    // The copy was never started, so that it plays afterwards is due to the loaded state.
    copy->LoadState(blob.data(), uint32_t(blob.size()));
    EXPECT_TRUE(copy->IsPlaying(true));
    EXPECT_EQ(copy->GetPosition()[2], 3.0f);
    EXPECT_EQ(copy->GetTime(), effect->GetTime());
    EXPECT_EQ(At(copy, 0)->halfSize, 4.0f);
    EXPECT_EQ(copy->GetBoundingBox()[3], effect->GetBoundingBox()[3]);
  }
}

TEST_F(EffectTest, StateFromElsewhereIsCheckedBeforeItIsUsed) {
  CGcxEffect* effect = Make(File(10.0f, {Element{}, Element{}}));
  effect->Start(true, 0);
  At(effect, 0)->halfSize = 4.0f;
  At(effect, 1)->halfSize = 5.0f;
  const std::vector<uint8_t> blob = Save(effect);

  // Another element count: the effect's own fields, no records.
  CGcxEffect* single = Make(File(10.0f, {Element{}}));
  single->LoadState(blob.data(), uint32_t(blob.size()));
  EXPECT_TRUE(single->IsPlaying(true));
  // The blob holds two records and this effect has one element, so none is applied and the half
  // size stays at its default.
  EXPECT_EQ(At(single, 0)->halfSize, 1.0f);

  // A record of another code skips its state; the next still loads.
  std::vector<uint8_t> mixed = blob;
  // The first record starts at 66 + 8 = 74, with its code at offset 2 and the length of its state
  // at offset 6. Flipping one byte of the code makes it a different one, while the length still
  // leads to the next record.
  mixed[74 + 2] ^= 0xFF;
  CGcxEffect* other = Make(File(10.0f, {Element{}, Element{}}));
  other->LoadState(mixed.data(), uint32_t(mixed.size()));
  EXPECT_EQ(At(other, 0)->halfSize, 1.0f);
  EXPECT_EQ(At(other, 1)->halfSize, 5.0f);

  // A record whose count reaches past the records, and counts past the blob, read nothing wild.
  for (size_t at : {size_t(74 + 6), size_t(70), size_t(66)}) {
    std::vector<uint8_t> wild = blob;
    // So close to the largest int32 that adding an offset such as 84 would overflow it; the loader
    // has to compare it with the bytes that remain.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(&wild[at], &huge, 4);
    CGcxEffect* target = Make(File(10.0f, {Element{}, Element{}}));
    target->LoadState(wild.data(), uint32_t(wild.size()));
    // Offset 70 holds the records' total length, and with that damaged the second record still
    // loads. A wrong length in the first record (80) or a wrong element count (66) leaves the
    // second element at its default.
    EXPECT_EQ(At(target, 1)->halfSize, at == 70 ? 5.0f : 1.0f) << at;
  }

  // Version 2 changes nothing; every cut restores what is present.
  std::vector<uint8_t> later = blob;
  later[0] = 2;
  CGcxEffect* untouched = Make(File(10.0f, {Element{}, Element{}}));
  untouched->LoadState(later.data(), uint32_t(later.size()));
  EXPECT_FALSE(untouched->IsPlaying(true));
  for (size_t cut = 0; cut <= blob.size(); ++cut) {
    CGcxEffect* target = Make(File(10.0f, {Element{}, Element{}}));
    target->LoadState(blob.data(), uint32_t(cut));
    // The effect's own fields end at byte 66, and anything shorter does not start the effect.
    EXPECT_EQ(target->IsPlaying(true), cut >= 66);
    // The second element's state ends with the last byte of the blob, so a single missing byte
    // leaves it at its default. The first record is complete from 74 + 14 = 88 bytes on.
    EXPECT_EQ(At(target, 1)->halfSize, cut == blob.size() ? 5.0f : 1.0f);
    if (cut >= 74 + 14) EXPECT_EQ(At(target, 0)->halfSize, 4.0f);
  }
}

}  // namespace effect_test
}  // namespace glowcraft
