// A GL-face display of a chosen size with its frame begun and the screen view cleared to black, and
// readers of the finished picture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/display/CDspTexture.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDisplay.h"

class UIGLTest : public ::testing::Test {
 protected:
  void SetUp() override { EF_REQUIRE_GL_FACE(); }
  void TearDown() override {
    m_textures.clear();
    StopDisplayOnGLFace();
  }
  // A display of width x height with the frame begun and the screen view cleared to black.
  void Start(int width, int height) {
    m_width = width;
    m_height = height;
    m_display = StartDisplayOnGLFace(width, height);
    ASSERT_NE(m_display, nullptr);
    ASSERT_TRUE(m_display->BeginFrame());
    m_view = m_display->CreateScreenView(0, 1);
    ASSERT_TRUE(m_view->Begin(1, true, true));
    m_view->Clear(3, 0xFF000000);
  }
  std::vector<uint32_t> Finish(CUIDisplay& ui) {
    ui.Flush(float(m_width), float(m_height));
    std::vector<uint32_t> pixels = FinishTestPicture(m_display, m_view, m_width, m_height);
    m_view->Release();
    m_display->EndFrame();
    return pixels;
  }
  // A texture of w x h whose texel (x, y) is colour(x, y) as 0xAARRGGBB.
  template <class F>
  CDspStdTexture* Texture(uint32_t w, uint32_t h, F colour) {
    auto texture = std::make_unique<CDspStdTexture>(w, h, 0, 1);
    CDspTextureLock lock;
    EXPECT_TRUE(texture->Lock(&lock, false));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t c = colour(x, y);
        std::memcpy(lock.bits + size_t(y) * lock.pitch + x * 4, &c, 4);
      }
    texture->Unlock();
    m_textures.push_back(std::move(texture));
    return m_textures.back().get();
  }
  uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const {
    return pixels[size_t(y) * m_width + x] & 0xFFFFFF;
  }
  static uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

  CDspMainDX9* m_display = nullptr;
  CDspView* m_view = nullptr;
  int m_width = 0, m_height = 0;
  std::vector<std::unique_ptr<CDspStdTexture>> m_textures;
};
