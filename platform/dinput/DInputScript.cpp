/*
 * Turns a text of steps into scripted input. Load reads the file and hands it to Parse, which
 * checks every line before anything runs. After that, each call of OnIdlePump plays the steps up
 * to the next pause, and Apply writes them into the shared headless devices, the cursor and the
 * window's message queue. Mouse motion adds up there until the mouse is read, and a button press
 * is also kept for TakePress.
 */
#include "platform/dinput/DInputScript.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dinput/DInput.h"
#include "platform/win32/WinWindow.h"

namespace DInput {
namespace {

// The table is searched both ways, by name while parsing and by code when a window message needs
// its virtual key.
struct KeyName {
  const char* name;
  uint8_t code;
};
// The names follow the device layout's own key names.
const KeyName kKeyNames[] = {
    {"ESCAPE", 1},     {"1", 2},         {"2", 3},          {"3", 4},          {"4", 5},
    {"5", 6},          {"6", 7},         {"7", 8},          {"8", 9},          {"9", 10},
    {"0", 11},         {"MINUS", 12},    {"EQUALS", 13},    {"BACK", 14},      {"TAB", 15},
    {"Q", 16},         {"W", 17},        {"E", 18},         {"R", 19},         {"T", 20},
    {"Y", 21},         {"U", 22},        {"I", 23},         {"O", 24},         {"P", 25},
    {"LBRACKET", 26},  {"RBRACKET", 27}, {"RETURN", 28},    {"LCONTROL", 29},  {"A", 30},
    {"S", 31},         {"D", 32},        {"F", 33},         {"G", 34},         {"H", 35},
    {"J", 36},         {"K", 37},        {"L", 38},         {"SEMICOLON", 39}, {"APOSTROPHE", 40},
    {"GRAVE", 41},     {"LSHIFT", 42},   {"BACKSLASH", 43}, {"Z", 44},         {"X", 45},
    {"C", 46},         {"V", 47},        {"B", 48},         {"N", 49},         {"M", 50},
    {"COMMA", 51},     {"PERIOD", 52},   {"SLASH", 53},     {"RSHIFT", 54},    {"MULTIPLY", 55},
    {"LMENU", 56},     {"SPACE", 57},    {"F1", 59},        {"F2", 60},        {"F3", 61},
    {"F4", 62},        {"F5", 63},       {"F6", 64},        {"F7", 65},        {"F8", 66},
    {"F9", 67},        {"F10", 68},      {"F11", 87},       {"F12", 88},       {"NUMPADENTER", 156},
    {"RCONTROL", 157}, {"RMENU", 184},   {"PAUSE", 197},    {"HOME", 199},     {"UP", 200},
    {"PRIOR", 201},    {"LEFT", 203},    {"RIGHT", 205},    {"END", 207},      {"DOWN", 208},
    {"NEXT", 209},     {"INSERT", 210},  {"DELETE", 211},
};

// Takes a word only if all of it is a decimal number that fits 32 bits. The explicit range check
// matters where long has 64 bits: 99999999999 converts there without an error. On failure *value
// is left alone.
bool ParseInt(const std::string& word, int32_t* value) {
  if (word.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old error would spoil a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseButton(const std::string& word, int32_t* index) {
  if (word == "L")
    *index = 0;
  else if (word == "R")
    *index = 1;
  else if (word == "M")
    *index = 2;
  else
    return false;
  return true;
}

}  // namespace

// The match is exact and in capitals: "A" gives 30, "a" gives -1.
int KeyCodeOfName(const std::string& name) {
  for (const KeyName& key : kKeyNames) {
    if (name == key.name) return key.code;
  }
  return -1;
}

// Code 30 is named "A", and the character's value 65 is also its virtual key. Longer names leave
// the loop for the switch, and those without a case there, such as F1, give 0.
uint32_t VirtualKeyOfCode(int code) {
  for (const KeyName& key : kKeyNames) {
    if (key.code != code) continue;
    const std::string name = key.name;
    if (name.size() == 1) return static_cast<uint32_t>(name[0]);  // letters and digits are their own keys
    break;
  }
  switch (code) {
    case 1:
      return Win32::VK_ESCAPE;
    case 14:
      return Win32::VK_BACK;
    case 15:
      return Win32::VK_TAB;
    case 28:
    case 156:
      return Win32::VK_RETURN;
    case 199:
      return Win32::VK_HOME;
    case 200:
      return Win32::VK_UP;
    case 203:
      return Win32::VK_LEFT;
    case 205:
      return Win32::VK_RIGHT;
    case 207:
      return Win32::VK_END;
    case 208:
      return Win32::VK_DOWN;
    case 210:
      return Win32::VK_INSERT;
    case 211:
      return Win32::VK_DELETE;
    default:
      return 0;
  }
}

// The old script is dropped before the new text is looked at, so after any failure here there are
// no steps to run.
bool CInputScript::Parse(const std::string& text, std::string* error) {
  m_steps.clear();
  m_next = 0;
  m_pumpsLeft = 0;
  m_pressed = false;
  if (text.size() > kMaxBytes) {
    if (error) *error = "input script larger than 1 MiB";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // getline leaves the carriage return of a CRLF line ending in place, and it would otherwise
    // show up in the error message.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    // Lines are skipped after they were counted, so the numbers in messages and presses match the
    // file. An indented '#' counts as a comment as well.
    if (words.empty() || words[0][0] == '#') continue;
    Step step;
    step.line = number;
    bool ok = false;
    if (words[0] == "PUMP") {
      // The step's default op is already kPump, so PUMP is stored as a wait of 1.
      step.x = 1;
      ok = words.size() == 1;
    } else if (words[0] == "wait") {
      // The order matters: the word count guards words[1], and the range is tested only once
      // ParseInt has filled step.x.
      ok = words.size() == 2 && ParseInt(words[1], &step.x) && step.x >= 1 && step.x <= kMaxWait;
    } else if (words[0] == "move") {
      step.op = EOp::kMove;
      ok = words.size() == 3 && ParseInt(words[1], &step.x) && ParseInt(words[2], &step.y);
    } else if (words[0] == "down" || words[0] == "up") {
      step.op = EOp::kButton;
      step.down = words[0] == "down";
      ok = words.size() == 2 && ParseButton(words[1], &step.x);
    } else if (words[0] == "wheel") {
      // Notches, as the wheel reports them in steps of 120; a notch count beyond a few thousand is a typo.
      step.op = EOp::kWheel;
      // At the limit one step moves the wheel axis by 10000 * 120 = 1200000, well within 32 bits.
      ok = words.size() == 2 && ParseInt(words[1], &step.x) && step.x >= -10000 && step.x <= 10000 &&
           step.x != 0;
    } else if (words[0] == "key") {
      step.op = EOp::kKey;
      ok = words.size() == 3 && (words[2] == "down" || words[2] == "up");
      if (ok) {
        step.x = KeyCodeOfName(words[1]);
        step.down = words[2] == "down";
        // An unknown key name came back as -1 and is refused here, so Apply sees only codes from
        // the table.
        ok = step.x >= 0;
      }
    }
    // An unknown first word also ends up here, because no branch set ok.
    if (!ok) {
      if (error) *error = "input script line " + std::to_string(number) + ": cannot read '" + line + "'";
      m_steps.clear();
      return false;
    }
    m_steps.push_back(step);
  }
  return true;
}

bool CInputScript::Load(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot open the input script " + path;
    return false;
  }
  std::string text;
  char buffer[4096];
  // The last block is usually short, which makes read report failure although bytes arrived.
  // gcount keeps that tail, and the following pass gets 0 and ends the loop.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxBytes) break;  // Parse refuses it without reading the rest
  }
  return Parse(text, error);
}

// The call that reaches a wait counts as its first pump. With "wait 3", that call leaves 2 to go,
// the next two calls only count down, and the fourth applies the steps that follow.
void CInputScript::OnIdlePump() {
  if (m_pumpsLeft > 0) {
    --m_pumpsLeft;
    return;
  }
  while (m_next < m_steps.size()) {
    // The index moves on before the step is looked at, so the call after a pause resumes behind
    // it. If no PUMP follows, all remaining steps are applied in this call.
    const Step& step = m_steps[m_next++];
    if (step.op == EOp::kPump) {
      m_pumpsLeft = step.x - 1;
      return;
    }
    Apply(step);
  }
}

// There is one slot, so of two presses made before it is taken only the later one is told.
bool CInputScript::TakePress(Press* press) {
  if (!m_pressed) return false;
  m_pressed = false;
  *press = m_press;
  return true;
}

void CInputScript::Apply(const Step& step) {
  HeadlessDevices& devices = Headless();
  switch (step.op) {
    case EOp::kPump:
      break;
    case EOp::kMove: {
      // Script positions are relative to the client area, while the cursor is set in screen
      // coordinates. With no window yet, the numbers are used as screen coordinates unchanged.
      Win32::POINT point{step.x, step.y};
      Win32::HWND window = Win32::WindowScript::GetFirstWindow();
      if (window != nullptr) Win32::ClientToScreen(window, &point);
      // The mouse device reads motion; the first move only places the cursor.
      if (m_moved) {
        // Added rather than assigned, so several moves before one mouse read sum up. Going from
        // (10, 20) to (15, 18) adds 5 and -2.
        devices.mouse.x += step.x - m_lastX;
        devices.mouse.y += step.y - m_lastY;
      }
      m_moved = true;
      // The client position is kept, not the converted point, so motion does not depend on where
      // the window is and a press reports the script's own numbers.
      m_lastX = step.x;
      m_lastY = step.y;
      Win32::WindowScript::SetCursorScreenPos(point.x, point.y);
      break;
    }
    case EOp::kButton:
      devices.SetButton(step.x, step.down);
      if (step.down) {
        m_pressed = true;
        m_press = Press{step.line, m_lastX, m_lastY};
      }
      break;
    case EOp::kWheel:
      devices.mouse.z += step.x * 120;
      break;
    case EOp::kKey: {
      devices.SetKey(static_cast<uint8_t>(step.x), step.down);
      const uint32_t vk = VirtualKeyOfCode(step.x);
      Win32::HWND window = Win32::WindowScript::GetFirstWindow();
      // Posted rather than sent, so the program meets it in its message pump. Releases and keys
      // without a virtual key change only the device state.
      if (step.down && vk != 0 && window != nullptr) Win32::PostMessageA(window, Win32::WM_KEYDOWN, vk, 0);
      break;
    }
  }
}

}  // namespace DInput
