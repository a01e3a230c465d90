// An input device whose counters and cursor a test sets frame by frame (the interface's tests use it too).
#pragma once

#include "engine/input/CCntrlMain.h"

class CScriptedInput : public CCntrlMain {
 public:
  void Update() override {}
  void SetMouseSensitivity(float) override {}
  void SetClientSize(int32_t, int32_t) override {}
  void SetCursorOffset(int32_t, int32_t) override {}
  void SetFullscreen(bool) override {}
  bool IsCursorInside() override { return true; }
  void SetDoubleClickTime(float) override {}
  void SetDragThreshold(int32_t) override {}
};
