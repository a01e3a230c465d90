// View copies, screenshots and the post-effect chain on the recording device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspPostRender.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/postfx/CDspPostEffect.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/d3d9/D3DX9.h"

namespace {

using D3D9Rec::Op;

// Views, their copy textures and post-effect chains are run on a recording Direct3D 9 device,
// which keeps both the calls and the pixels. The tests clear the view to a known colour, trigger a
// copy, a chain or a screenshot, and then read a pixel back or count the logged calls.
// LoggingEffect stands in for real effects and ListPostRender hands them to the view, so the order
// of copy, Prepare, target and Render can be checked. The fixture opens the frame and begins the
// view; a test ends the view itself where End is part of what it checks.
D3D9Rec::Image* ImageOfTexture(CDspTexture* texture) {
  auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
  return D3D9Rec::ImageOf(textures->GetRecord(texture->GetHandle())->texture);
}
// One pixel can speak for the picture because the tests fill whole surfaces with Clear. The four
// bytes compare directly with the colour value given to Clear.
uint32_t FirstPixel(CDspTexture* texture) {
  uint32_t p;
  std::memcpy(&p, ImageOfTexture(texture)->planes[0].bytes.data(), 4);
  return p;
}

// Notes what it is asked, then fills its target with its own colour (the memory face clears pixels).
class LoggingEffect : public CDspPostEffect {
 public:
  // Several effects share one event list, which keeps the order across them. The list is not owned
  // and has to outlive the effect.
  LoggingEffect(std::vector<std::string>* events, uint32_t color)
      : CDspPostEffect(0), m_events(events), m_color(color) {}
  void Prepare(CDspTexture* source, float tw, float th) override {
    m_events->push_back("Prepare");
    // Taken during Prepare, when the source must already hold the previous output.
    seen = FirstPixel(source);
    texel[0] = tw;
    texel[1] = th;
    targetsBefore = D3D9Rec::CurrentLog()->Count(Op::SetRenderTarget);
  }
  void Render(CDspTexture*, float, float) override {
    m_events->push_back("Render");
    // True only if exactly one target was set since this effect's Prepare. The chain therefore has
    // to bind the target between the two calls, neither earlier nor twice.
    targetSet = D3D9Rec::CurrentLog()->Count(Op::SetRenderTarget) == targetsBefore + 1;
    // Clear goes to whatever target is bound, so the colour reaches the next effect only if the
    // chain bound the right one.
    D3D9Rec::CurrentDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, m_color, 1.0f, 0);
  }
  uint32_t GetTypeCode() const override { return 0x74657374; }
  void Write(CBaseStreamOut&) override {}
  uint32_t seen = 0;
  float texel[2] = {};
  size_t targetsBefore = 0;
  bool targetSet = false;

 private:
  std::vector<std::string>* m_events;
  uint32_t m_color;
};

class ListPostRender : public CDspPostRender {
 public:
  // Appends and keeps what the list already holds. The effects stay owned by the test.
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) override {
    list.insert(list.end(), effects.begin(), effects.end());
  }
  void OnFinishPostRender(float w, float h) override {
    width = w;
    height = h;
    ++finished;
  }
  std::vector<CDspPostEffect*> effects;
  float width = 0, height = 0;
  int finished = 0;
};

class PostRenderTest : public DisplayTest {
 protected:
  // The client size is scripted before the display is made, since the display takes its size from
  // it. Width and height differ so that a swap of the two shows up.
  void SetUp() override {
    DisplayTest::SetUp();
    D3D9Rec::CurrentScript().clientWidth = 64;
    D3D9Rec::CurrentScript().clientHeight = 32;
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
  }
  void TearDown() override {
    // The view is still null if SetUp failed early. It came from the display, so it is released
    // before the base class tears that down.
    if (view) view->Release();
    DisplayTest::TearDown();
  }
  CDspView* view = nullptr;
};

TEST_F(PostRenderTest, CopyTextureIsMadeOnFirstUse) {
  EXPECT_EQ(view->GetCopyTexture(), nullptr);
  view->Clear(0, 0xFF336699);
  view->UpdateCopyTexture();
  CDspTexture* copy = view->GetCopyTexture();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetDescription().width, 64u);
  EXPECT_EQ(copy->GetFlags(), 0x28u);
  EXPECT_EQ(FirstPixel(copy), 0xFF336699u);
  // Leaving pass 5 refreshes it.
  view->SetPass(5, true);
  view->Clear(0, 0xFF000011);
  // Clears the log so that the single StretchRect counted below can only come from leaving pass 5.
  // The pointer fetched earlier stays in use, so the refresh has to fill the same texture.
  Log().Clear();
  view->SetPass(1, true);
  EXPECT_EQ(Log().Count(Op::StretchRect), 1u);
  EXPECT_EQ(FirstPixel(copy), 0xFF000011u);
  // Copies into any texture.
  CDspRendertargetTexture other(16, 16, 0, false, false);
  view->CopyToTexture(&other);
  EXPECT_EQ(FirstPixel(&other), 0xFF000011u);
  view->End(nullptr, true);
}

TEST_F(PostRenderTest, EmptyPostRenderTouchesNothing) {
  ListPostRender none;
  Log().Clear();
  view->ApplyPostRender(&none);
  EXPECT_EQ(view->GetCopyTexture(), nullptr);
  // Without effects not even a state change may reach the device, and the copy texture is not
  // created for nothing.
  EXPECT_TRUE(Log().calls.empty());
  view->End(&none, true);
  EXPECT_EQ(view->GetCopyTexture(), nullptr);
  EXPECT_EQ(Log().Count(Op::StretchRect), 0u);
  EXPECT_EQ(Log().Count(Op::CreateResource), 0u);
  // The final step still runs, with the view's size.
  EXPECT_EQ(none.finished, 1);
  EXPECT_EQ(none.width, 64.0f);
  EXPECT_EQ(none.height, 32.0f);
}

TEST_F(PostRenderTest, ChainRunsEachEffectOnThePreviousOutput) {
  std::vector<std::string> events;
  LoggingEffect first(&events, 0xFF0000FF), second(&events, 0xFF00FF00);
  ListPostRender post;
  post.effects = {&first, &second};
  view->Clear(0, 0xFF123456);
  // Leaves blending and alpha testing on, so the states checked below are right only if the chain
  // sets them itself.
  CDspRenderStateDX9::Get()->SetBlendMode(5, 1, 0.25f);
  Log().Clear();
  view->End(&post, true);
  EXPECT_EQ(events, (std::vector<std::string>{"Prepare", "Render", "Prepare", "Render"}));
  EXPECT_EQ(first.seen, 0xFF123456u);   // the picture as drawn
  EXPECT_EQ(second.seen, 0xFF0000FFu);  // what the first drew
  EXPECT_TRUE(first.targetSet);
  EXPECT_TRUE(second.targetSet);
  // One texel of the 64 x 32 picture, as a fraction of each side.
  EXPECT_FLOAT_EQ(first.texel[0], 1.0f / 64);
  EXPECT_FLOAT_EQ(first.texel[1], 1.0f / 32);
  // One copy before the chain and one between the effects, none after the last.
  EXPECT_EQ(Log().Count(Op::StretchRect), 2u);
  const D3D9Rec::DeviceState* s = D3D9Rec::CurrentState();
  EXPECT_EQ(s->renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(s->renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_EQ(s->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(s->renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
  EXPECT_EQ(s->renderStates[D3DRS_ZWRITEENABLE], 0u);
  // All four channels are writable.
  EXPECT_EQ(s->renderStates[D3DRS_COLORWRITEENABLE], 15u);
  // The order on the device: copy, target, copy, target.
  std::vector<Op> order;
  for (const D3D9Rec::Call& c : Log().calls)
    if (c.op == Op::StretchRect || c.op == Op::SetRenderTarget) order.push_back(c.op);
  EXPECT_EQ(order,
            (std::vector<Op>{Op::StretchRect, Op::SetRenderTarget, Op::StretchRect, Op::SetRenderTarget}));
  EXPECT_EQ(post.finished, 1);
}

TEST_F(PostRenderTest, ResizeRemakesTheCopyAtTheNextBegin) {
  view->UpdateCopyTexture();
  ASSERT_EQ(view->GetCopyTexture()->GetDescription().width, 64u);
  view->End(nullptr, true);
  display->EndFrame();
  // The new size must be in place before ResetForWindowSize asks for it.
  D3D9Rec::CurrentScript().clientWidth = 40;
  D3D9Rec::CurrentScript().clientHeight = 20;
  display->ResetForWindowSize();
  // The reset leaves the old copy's description alone, so code that looks at the copy between
  // reset and Begin still sees the old size.
  EXPECT_EQ(view->GetCopyTexture()->GetDescription().width, 64u);  // until the next Begin
  ASSERT_TRUE(display->BeginFrame());
  ASSERT_TRUE(view->Begin(1, true, true));
  EXPECT_EQ(view->GetCopyTexture()->GetDescription().width, 40u);
  EXPECT_EQ(view->GetCopyTexture()->GetDescription().height, 20u);
  view->End(nullptr, true);
}

TEST_F(PostRenderTest, Screenshots) {
  // The game clears with alpha 0: the saved picture keeps its colour and is opaque.
  view->Clear(0, 0x00204080);
  const std::string path = ::testing::TempDir() + "view_screenshot.png";
  // Removes a file left by an earlier run, which could otherwise pass for the new one.
  std::remove(path.c_str());
  ASSERT_TRUE(view->SaveScreenshot(path.c_str(), 3));
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 8u);
  // A PNG file starts with one non-text byte followed by these three letters.
  EXPECT_EQ(std::string(file.data() + 1, 3), "PNG");
  IDirect3DTexture9* loaded = nullptr;
  // Decoded to 32-bit pixels in system memory, with one level, so the texture can be locked and
  // compared directly.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                display->GetDevice(), file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &loaded),
            D3D_OK);
  D3DSURFACE_DESC desc;
  loaded->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(loaded->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  size_t wrong = 0;
  for (UINT y = 0; y < desc.Height; ++y)
    for (UINT x = 0; x < desc.Width; ++x) {
      uint32_t p;
      // Rows are stepped by Pitch, as a locked row may be longer than width * 4 bytes.
      std::memcpy(&p, static_cast<const uint8_t*>(locked.pBits) + y * uint32_t(locked.Pitch) + x * 4, 4);
      // The clear colour 0x00204080 must come back as 0xFF204080. Differences are counted and
      // reported once, not pixel by pixel.
      if (p != 0xFF204080) ++wrong;
    }
  loaded->UnlockRect(0);
  loaded->Release();
  EXPECT_EQ(wrong, 0u) << desc.Width << " x " << desc.Height;
  view->End(nullptr, true);
  // A texture view without a texture has no surface: nothing is written.
  CDspView* empty = display->CreateTextureView(nullptr, 0, nullptr, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->Begin(1, true, true));
  EXPECT_FALSE(empty->SaveScreenshot(path.c_str(), 3));
  empty->UpdateCopyTexture();
  EXPECT_EQ(empty->GetCopyTexture(), nullptr);
  empty->Release();
}

}  // namespace
