// Render-texture slots on the recording device: the zero texture of slot 0, which slots hold render
// targets and cubes, borrowed and owned textures, the id map and its fallback, and the reflection.
#include <gtest/gtest.h>

#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CScnRenderTextures.h"

namespace {

// A lent texture that tells whether it was deleted.
class RenderTexturesLent : public CDspTexture {
 public:
  // The flag is written from the destructor, so it has to outlive the texture.
  explicit RenderTexturesLent(bool* deleted) : m_deleted(deleted) {}
  ~RenderTexturesLent() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

// Marks a matrix with one recognisable element, so a test can tell which call stored it in a slot.
CMatMatrix44 RenderTexturesMatrix(float v) {
  CMatMatrix44 m;
  m.m[3][0] = v;
  return m;
}

class RenderTexturesTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // display.
    ASSERT_TRUE(MakeDisplay());
  }
};

TEST_F(RenderTexturesTest, SlotZeroIsAZeroTextureAndTheOthersStartEmpty) {
  CScnRenderTextures set;
  CDspTexture* black = set.GetSlot(0).record.texture;
  ASSERT_NE(black, nullptr);
  CDspTextureLock lock;
  ASSERT_TRUE(black->Lock(&lock, true));
  EXPECT_EQ(lock.width, 16u);
  EXPECT_EQ(lock.height, 16u);
  bool zero = true;
  // Compares whole rows up to the pitch, so the check needs no knowledge of the pixel format. The
  // result is gathered in one flag and tested after Unlock, giving one message instead of one for
  // each byte.
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < lock.pitch; ++x) zero = zero && lock.bits[y * lock.pitch + x] == 0;
  black->Unlock();
  EXPECT_TRUE(zero);
  for (int s = 1; s < CScnRenderTextures::kSlotCount; ++s) {
    EXPECT_EQ(set.GetSlot(s).record.texture, nullptr) << s;
    EXPECT_EQ(set.GetSlot(s).record.matrix, CMatMatrix44()) << s;
  }
  // The record is handed out by address, not as a copy. Slot 11 is the highest used in these
  // tests; 12 and -1 lie outside and give null.
  EXPECT_EQ(set.GetRecord(0), &set.GetSlot(0).record);
  EXPECT_EQ(set.GetRecord(12), nullptr);
  EXPECT_EQ(set.GetRecord(-1), nullptr);
  EXPECT_EQ(set.GetLightMapSetSelector(), 0);
  // Until it is loaded, the black texture stays the zero one; loading replaces it.
  set.LoadTexture(0, "black_c.dds", CMatMatrix44());
  EXPECT_NE(set.GetSlot(0).record.texture, nullptr);
}

TEST_F(RenderTexturesTest, RenderTargetsOnlyInSlotsTwoAndThreeCubesInFourTenEleven) {
  CScnRenderTextures set;
  // Slots 5 and 7 stand for those that refuse a render target: they get neither texture nor view,
  // yet the matrix is stored all the same.
  for (int s : {2, 3, 5, 7}) {
    set.CreateRenderTarget(s, 64, 32, nullptr, RenderTexturesMatrix(float(s)));
    const bool target = s == 2 || s == 3;
    EXPECT_EQ(set.GetSlot(s).record.texture != nullptr, target) << s;
    EXPECT_EQ(set.GetSlot(s).view != nullptr, target) << s;
    EXPECT_EQ(set.GetSlot(s).record.matrix.m[3][0], float(s)) << s;
  }
  // A view sharing the depth of slot 2's.
  set.CreateRenderTarget(3, 64, 32, set.GetSlot(2).view, CMatMatrix44());
  EXPECT_NE(set.GetSlot(3).view, nullptr);
  for (int s : {1, 4, 6, 10, 11}) {
    set.LoadTexture(s, "missing_texture", RenderTexturesMatrix(1));
    const bool cube = s == 4 || s == 10 || s == 11;
    // dynamic_cast gives null for an empty slot as well as for the wrong type. Together the two
    // checks demand that each slot holds a texture object of exactly one of the two kinds, chosen
    // by slot number and not by the file.
    EXPECT_EQ(dynamic_cast<CDspStdCubeTexture*>(set.GetSlot(s).record.texture) != nullptr, cube) << s;
    EXPECT_EQ(dynamic_cast<CDspStdTexture*>(set.GetSlot(s).record.texture) != nullptr, !cube) << s;
  }
}

TEST_F(RenderTexturesTest, BorrowedTexturesAreNeverDeleted) {
  bool deleted = false;
  auto* lent = new RenderTexturesLent(&deleted);
  {
    // The inner scope destroys the set while slots 6 and 7 both still point to the lent texture.
    // Deleting it there would set the flag, and would happen twice.
    CScnRenderTextures set;
    set.SetTexture(5, lent, RenderTexturesMatrix(3));
    EXPECT_EQ(set.GetSlot(5).record.matrix.m[3][0], 3.0f);
    set.SetTexture(5, nullptr, CMatMatrix44());
    EXPECT_FALSE(deleted);
    set.SetTexture(6, lent, CMatMatrix44());
    // An owned texture replaced by a borrowed one is deleted (the leak check would see it otherwise).
    set.LoadTexture(7, "missing_texture", CMatMatrix44());
    set.SetTexture(7, lent, CMatMatrix44());
  }
  EXPECT_FALSE(deleted);
  delete lent;
  // Shows that the flag does work; without this the earlier checks for false would prove little.
  EXPECT_TRUE(deleted);
}

TEST_F(RenderTexturesTest, IdLookupFallsBackToSlotOne) {
  CScnRenderTextures set;
  // These live on the stack, so the set may only borrow them, both in slots and in the id map.
  CDspTexture grey, page, other;
  EXPECT_EQ(set.FindById(7), nullptr);
  // With no entry for the id and slot 1 empty, FindLightMap returns the texture passed in, where
  // FindById returns null.
  EXPECT_EQ(set.FindLightMap(7, &other), &other);
  set.SetTexture(1, &grey, CMatMatrix44());
  EXPECT_EQ(set.FindById(7), &grey);
  set.SetId(7, &page);
  EXPECT_EQ(set.FindById(7), &page);
  // An entry for the id wins over the texture passed in.
  EXPECT_EQ(set.FindLightMap(7, &other), &page);
  set.SetId(7, &other);
  EXPECT_EQ(set.FindById(7), &other);
  set.ClearIds();
  // Clearing the ids leaves slot 1 alone, so it is again what a lookup falls back to.
  EXPECT_EQ(set.FindLightMap(7, nullptr), &grey);
}

TEST_F(RenderTexturesTest, ReflectionMirrorsTheCameraAndClipsAboveTheClipHeight) {
  const CMatMatrix43 mirrored = CScnRenderTextures::ReflectCamera(CMatMatrix43(), 3.0f);
  EXPECT_EQ(mirrored.translation, CMatVector3(0, 6, 0));  // row 3 (0, 2h, 0, 1)
  EXPECT_EQ(mirrored.rotation.Transform({0, 1, 0}), CMatVector3(0, -1, 0));
  CMatMatrix43 camera;
  camera.translation = {1, 10, 2};
  // Mirroring at height h turns y into 2h - y: 2 * 3 - 10 = -4. x and z stay.
  EXPECT_EQ(CScnRenderTextures::ReflectCamera(camera, 3.0f).translation, CMatVector3(1, -4, 2));

  CScnRenderTextures set;
  set.CreateRenderTarget(3, 64, 64, nullptr, RenderTexturesMatrix(9));
  CMatMatrix44 projection;
  // Two different scales, so storing them the wrong way round would be noticed.
  projection.m[0][0] = 1.5f;
  projection.m[1][1] = 2.5f;
  // The mirror height 3 and the clip height 4 differ on purpose: the first shows up in the
  // camera's y of -4, the second in the plane's d, which is the negated clip height. That both
  // come out as -4 is chance.
  set.BuildReflectionMatrix(3, camera, projection, 3.0f, 4.0f);
  const CDspView* view = set.GetSlot(3).view;
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GetFlags() & CDspView::kClipPlane);
  EXPECT_EQ(view->GetClipPlane().normal, CMatVector3(0, 1, 0));
  EXPECT_EQ(view->GetClipPlane().d, -4.0f);
  EXPECT_EQ(view->GetParameters().camera.translation, CMatVector3(1, -4, 2));
  EXPECT_EQ(set.GetSlot(3).projectionScaleX, 1.5f);
  EXPECT_EQ(set.GetSlot(3).projectionScaleY, 2.5f);
  EXPECT_EQ(set.GetSlot(3).record.matrix.m[3][0], 9.0f);  // the texture matrix stays
  // Without a view only the scales are stored.
  set.BuildReflectionMatrix(5, camera, projection, 3.0f, 4.0f);
  EXPECT_EQ(set.GetSlot(5).projectionScaleY, 2.5f);
}

}  // namespace
