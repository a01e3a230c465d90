#include "glowcraft/base/CErrLog.h"

namespace glowcraft {

CErrLog* CErrLog::s_instance = nullptr;

CErrLog* CErrLog::GetInstance() {
  if (s_instance == nullptr) s_instance = new CErrLog();
  return s_instance;
}

void CErrLog::DestroyInstance() {
  delete s_instance;
  s_instance = nullptr;
}

CErrLog::~CErrLog() {
  // The registry may destroy the log directly; the pointer must not outlive it.
  if (s_instance == this) s_instance = nullptr;
}

void CErrLog::Write(int32_t level, const char* text) {
  (void)level;
  Output(text);
}

void CErrLog::Output(const char* text) { (void)text; }

}  // namespace glowcraft
