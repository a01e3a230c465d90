// Scripted input for whole-program runs: a text file of steps that feeds the headless keyboard and mouse
// and the cursor, one pump at a time, so that a run clicks through the program the same way every time.
//
//   PUMP                 let one pump pass that found no message (counted as --frames counts)
//   wait N               let N such pumps pass (1 to 1000000), as N lines of PUMP would
//   move X Y             the cursor to (X, Y) in the program window's client area
//   down L|R|M, up L|R|M the left, right or middle mouse button
//   wheel N              N notches of the mouse wheel (negative: towards the user)
//   key NAME down|up     a key by its name (ESCAPE, RETURN, A, F1, LSHIFT, UP ...)
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DInput {

// The key code of the device layout for a key name, or -1.
int KeyCodeOfName(const std::string& name);
// The virtual key a window message carries for that key code, or 0 for keys the text input does not read.
uint32_t VirtualKeyOfCode(int code);

class CInputScript {
 public:
  enum class EOp : uint8_t { kPump, kMove, kButton, kKey, kWheel };
  struct Step {
    EOp op = EOp::kPump;
    int32_t x = 0;  // pump: how many pumps; move: position; button: 0 left, 1 right, 2 middle; key: the key
                    // code; wheel: notches
    int32_t y = 0;
    bool down = false;
    int32_t line = 0;  // of the script file, counted from 1
  };
  // A press of a mouse button the script made: its line and the cursor's point.
  struct Press {
    int32_t line = 0, x = 0, y = 0;
  };

  // Files larger than this are refused: a script is a few thousand lines at most.
  static constexpr size_t kMaxBytes = 1u << 20;
  // The longest single wait: a few hours of frames, so that a slip of the pen cannot stall a run for days.
  static constexpr int32_t kMaxWait = 1000000;

  // False with a message naming the line for anything the grammar above does not allow.
  bool Parse(const std::string& text, std::string* error);
  bool Load(const std::string& path, std::string* error);

  // Called once per pump that found no message: applies the steps up to and including the next PUMP.
  void OnIdlePump();
  bool Finished() const { return m_next >= m_steps.size() && m_pumpsLeft == 0; }
  const std::vector<Step>& Steps() const { return m_steps; }
  // The press the last pump made, once: false when it made none.
  bool TakePress(Press* press);

 private:
  void Apply(const Step& step);

  std::vector<Step> m_steps;
  size_t m_next = 0;
  int32_t m_pumpsLeft = 0;  // of the wait under way
  bool m_moved = false;
  int32_t m_lastX = 0, m_lastY = 0;
  bool m_pressed = false;
  Press m_press;
};

}  // namespace DInput
