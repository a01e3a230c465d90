/*
 * Holds the parts of the input state that depend on no device: the single instance, the key code
 * table, the counter rule and the lookup by code. Constructing an object registers it, so
 * CreateInputMain only has to allocate one and Get answers from then on.
 */
#include "engine/input/CCntrlMain.h"

#include "engine/input/CCntrlDirectXMain.h"

CCntrlMain* CCntrlMain::s_instance = nullptr;

// Digits, letters (the last two rows hold the codes of Z and Y), F1-F12, then the named keys.
const uint8_t kCntrlKeyCodes[kCntrlKeyCount] = {
    11,  2,   3,   4,   5,   6,   7,   8,  9,  10,                                        // 0-9
    30,  48,  46,  32,  18,  33,  34,  35, 23, 36,  37,  38,  50,  49,  24,  25, 16, 19,  // 10-27
    31,  20,  22,  47,  17,  45,  44,  21,                                                // 28-35
    59,  60,  61,  62,  63,  64,  65,  66, 67, 68,  87,  88,                              // 36-47
    1,   15,  57,  14,  51,  52,  86,  53, 28, 221, 211, 210, 197, 199, 207, 12,          // 48-63
    78,  13,  39,  40,  41,  43,  26,  27,                                                // 64-71
    157, 29,  184, 56,  54,  42,                                                          // 72-77
    200, 208, 203, 205, 201, 209,                                                         // 78-83
    82,  79,  80,  81,  75,  76,  77,  71, 72, 73,                                        // 84-93
    78,  74,  55,  181, 69,  156, 179,                                                    // 94-100
};

CCntrlMain::CCntrlMain() { s_instance = this; }

CCntrlMain::~CCntrlMain() {
  for (CCntrlKeyListener*& listener : m_listeners) {
    delete listener;
    listener = nullptr;
  }
  // Another object may have registered itself since; its registration has to stay.
  if (s_instance == this) s_instance = nullptr;
}

// The object has to come from new, and pointers to it are dead afterwards.
void CCntrlMain::DestroyInstance() { delete this; }

// From 0, the states down, down, up, up give 1, 2, -1, 0; a press right after -1 starts at 1
// again.
int32_t CCntrlMain::AdvanceCounter(int32_t counter, bool down) {
  if (down) return counter > 0 ? counter + 1 : 1;
  return counter > 0 ? -1 : 0;
}

void CreateInputMain(void* instance, void* window, int32_t width, int32_t height, uint32_t flags) {
  if (CCntrlMain::Get() != nullptr) return;
  new CCntrlDirectXMain(instance, window, width, height, flags);
}

// The first code of a range is subtracted to index its array: 103 reads m_buttons[1] and 130 reads
// m_padButtons[1].
int32_t CCntrlMain::GetCounter(int code) const {
  if (code >= 0 && code < kCntrlKeyCount) return m_keys[code];
  if (code >= 102 && code < 102 + kCntrlButtonCount) return m_buttons[code - 102];
  if (code >= 129 && code < 129 + kCntrlPadButtonCount) return m_padButtons[code - 129];
  return 0;
}
