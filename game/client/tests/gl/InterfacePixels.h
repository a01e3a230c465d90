// Reading the interface's pictures on the GL face.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CUITemplatesLookup.h"

namespace InterfacePixels {

// The interface shader doubles texel times colour (0x80 is one): a white element shows its texels twice.
inline uint32_t Doubled(uint32_t rgb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= std::min<uint32_t>(255, ((rgb >> shift) & 0xFF) * 2) << shift;
  return out;
}

// The colour (no alpha) of a pixel of a picture width wide.
inline uint32_t At(const std::vector<uint32_t>& pixels, int width, int x, int y) {
  return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
}

// Begins the device's frame and a screen view cleared to black, for a picture FinishInterfacePicture ends.
inline CDspView* BeginInterfacePicture(CDspMainDX9* display) {
  EXPECT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 1);
  EXPECT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF000000);
  return view;
}

// A picture of the library across the screen at half brightness, as the screens stand over the world.
inline void DrawBackdrop(CUIDisplay& ui, const CUITemplates& templates, int32_t image, int width,
                         int height) {
  if (const CUIStyleImage* picture = Client::Interface::CUITemplatesLookup::GetImage(image, templates))
    ui.DrawImage(CUIRect{0, 0, int16_t(width), int16_t(height)}, picture->texture, picture->source,
                 0xFF808080u, 1, 0);
}

// Ends the interface's drawing into the view and the device's frame: the picture's pixels.
inline std::vector<uint32_t> FinishInterfacePicture(CUIDisplay& ui, CDspMainDX9* display, CDspView* view,
                                                    int width, int height) {
  ui.EndDrawing();
  ui.Flush(float(width), float(height));
  std::vector<uint32_t> pixels = FinishTestPicture(display, view, width, height);
  view->Release();
  display->EndFrame();
  return pixels;
}

// A picture of a desktop's screens as the program draws them.
template <class TDesktop>
std::vector<uint32_t> DesktopPicture(CDspMainDX9* display, TDesktop& desktop, int width, int height) {
  CDspView* view = BeginInterfacePicture(display);
  CUIDisplay& ui = desktop.GetDisplay();
  ui.BeginFrame();
  desktop.Render(ui, 0);
  return FinishInterfacePicture(ui, display, view, width, height);
}

}  // namespace InterfacePixels
