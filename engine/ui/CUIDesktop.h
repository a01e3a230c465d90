// The interface's desktop: the screen-sized root of the windows, ticked and drawn once per frame, with
// the display its drawing is collected in.
#pragma once

#include <cstdint>

#include "engine/ui/CUIDisplay.h"

class CUIDesktop {
 public:
  CUIDesktop(int width, int height) : m_width(width), m_height(height) {}
  virtual ~CUIDesktop() = default;

  virtual void Tick(float seconds) { m_time += seconds; }
  // viewA, viewB: the two view values the post render hands over.
  virtual void RenderAll(uint32_t /*viewA*/, uint32_t /*viewB*/) { ++m_renders; }

  CUIDisplay& GetDisplay() { return m_display; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  float GetTime() const { return m_time; }
  int GetRenderCount() const { return m_renders; }

 private:
  int m_width;
  int m_height;
  float m_time = 0.0f;
  int m_renders = 0;
  CUIDisplay m_display;
};
