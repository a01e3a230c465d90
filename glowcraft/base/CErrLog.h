// The library's error log: a singleton with a level and an output switch whose output is empty, so it
// formats, stores and writes nothing.
#pragma once

#include <cstdint>

#include "glowcraft/base/CBaseCriticalSection.h"
#include "glowcraft/base/CBaseSingleton.h"

namespace glowcraft {

class CErrLog : public CBaseSingleton {
 public:
  // Creates the instance on the first call; that call must come from one thread.
  static CErrLog* GetInstance();
  // Deletes the instance when there is one and clears the pointer.
  void DestroyInstance() override;
  ~CErrLog() override;

  void SetLevel(int32_t level) { m_level = level; }
  int32_t GetLevel() const { return m_level; }
  void EnableOutput(bool enable) { m_suppressed = !enable; }
  bool IsSuppressed() const { return m_suppressed; }
  // Hands the text to Output.
  void Write(int32_t level, const char* text);
  // Does nothing.
  void Output(const char* text);

  // The live instance, or null; for callers that must not create one.
  static CErrLog* PeekInstance() { return s_instance; }

 private:
  CErrLog() = default;

  static CErrLog* s_instance;

  int32_t m_level = 1;
  uint8_t m_unused = 0;
  bool m_suppressed = false;
  // Kept for the log's layout; nothing is shared, so nothing locks it.
  CBaseCriticalSection m_lock;
};

}  // namespace glowcraft
