/*
 * Passes each line to a listener and a file, both held in file-level globals and each working
 * without the other.
 */
#include "code_shared/base/CBaseCheckpointLog.h"

#include <cstdio>

namespace {
std::FILE* g_file = nullptr;
CBaseCheckpointLog::Listener g_listener = nullptr;
}  // namespace

bool CBaseCheckpointLog::Open(const std::string& path) {
  Close();
  g_file = std::fopen(path.c_str(), "w");
  return g_file != nullptr;
}

void CBaseCheckpointLog::Close() {
  if (g_file == nullptr) return;
  std::fclose(g_file);
  g_file = nullptr;
}

bool CBaseCheckpointLog::IsOpen() { return g_file != nullptr || g_listener != nullptr; }

void CBaseCheckpointLog::SetListener(Listener listener) { g_listener = listener; }

void CBaseCheckpointLog::Write(const std::string& line) {
  // The listener runs before the file is written, so during its call the line is not in the file
  // yet.
  if (g_listener != nullptr) g_listener(line);
  if (g_file == nullptr) return;
  std::fputs(line.c_str(), g_file);
  std::fputc('\n', g_file);
  std::fflush(g_file);
}
