#include "platform/steam/SteamClient.h"

#include <atomic>
#include <mutex>

namespace Steam {
namespace {

std::mutex g_lock;
bool g_failInit = false;
bool g_running = false;
std::string g_language = "english";
std::atomic<WarningHook> g_hook{nullptr};

}  // namespace

bool Init() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_failInit) return false;
  g_running = true;
  return true;
}

void Shutdown() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_running = false;
  g_hook = nullptr;
}

bool IsRunning() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_running;
}

void SetWarningMessageHook(WarningHook hook) { g_hook = hook; }

void RaiseWarning(int severity, const char* text) {
  WarningHook hook = g_hook;
  if (hook != nullptr) hook(severity, text != nullptr ? text : "");
}

std::string GetCurrentGameLanguage() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_language;
}

void SetInitFailure(bool fail) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_failInit = fail;
}

void SetGameLanguage(const std::string& language) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_language = language;
}

}  // namespace Steam
