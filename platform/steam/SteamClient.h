// The platform client the game starts before anything else: start-up (with a failure tests can switch
// on), the current game language and the warning hook. Runs in process; nothing leaves the machine.
#pragma once

#include <string>

namespace Steam {

// False when the client cannot start (or a test asked it to fail).
bool Init();
void Shutdown();
bool IsRunning();

using WarningHook = void (*)(int severity, const char* text);
// The hook receives every warning the client raises.
void SetWarningMessageHook(WarningHook hook);
// Raises a warning through the installed hook (nothing when none is installed).
void RaiseWarning(int severity, const char* text);

// The language the game is set to, lower case ("english", "german", ...).
std::string GetCurrentGameLanguage();

// Test and launch controls.
void SetInitFailure(bool fail);
void SetGameLanguage(const std::string& language);

}  // namespace Steam
