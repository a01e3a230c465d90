// What the material pictures on the GL face share: a display of width x height on the face, its textures
// from the material tests' in-memory files, and a screen view begun in a frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"

class GLViewTest : public ::testing::Test {
 protected:
  GLViewTest(int width, int height) : width(width), height(height) {}
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    mtl_test::Files().clear();
    CDspTextures::SetFileAccess(&mtl_test::FileExists, &mtl_test::FileRead);
    display = StartDisplayOnGLFace(width, height);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
  }
  void TearDown() override {
    if (view) view->Release();
    StopDisplayOnGLFace();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  // The picture's pixels, once saved; the view is ended.
  std::vector<uint32_t> Finish() { return FinishTestPicture(display, view, width, height); }

  const int width, height;
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
};
