// How the input layer reaches the operating system's cursor; the application implements it.
#pragma once

class CCntrlSystemCursor {
 public:
  virtual void ShowSystemCursor(bool show) = 0;
  virtual void SetCursorLocked(bool lock) = 0;
  virtual ~CCntrlSystemCursor() = default;
};
