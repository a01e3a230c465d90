// The display started with a frame begun and a screen view whose camera stands at the origin looking down
// -z (near 1, far 1000), for the scene tests that draw or collect in front of it. The view goes in TearDown.
#pragma once

#include <gtest/gtest.h>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"

class SceneViewTest : public DisplayTest {
 protected:
  // Derived set-ups return when this one failed: HasFatalFailure().
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 0}, {0, 0, -20}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
  }
  void TearDown() override {
    if (view) view->Release();
    DisplayTest::TearDown();
  }

  CDspView* view = nullptr;
};
