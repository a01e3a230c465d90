// The platform client the game starts before anything else: start-up (with a failure tests can switch
// on), the application id, the process's client in the face main() picked, the current game language and
// the warning hook. Runs in process; nothing leaves the machine.
#pragma once

#include <cstdint>
#include <string>

namespace Steam {

class CClient;

// The game's application id (a build setting; its high word is 0).
uint32_t GetAppId();

// headless: statistics in memory; file: kept in a text file under the user's data folder, the login
// name as persona.
enum class EFace { kHeadless, kFile };
void SetFace(EFace face);
EFace GetFace();
// The process's client, made by Init in the face set (a headless one when Init has not run). Each Init
// makes a fresh one; the earlier ones stay valid.
CClient& GetClient();

// False when the client cannot start (or a test asked it to fail).
bool Init();
void Shutdown();
bool IsRunning();

using WarningHook = void (*)(int severity, const char* text);
// The hook receives every warning the client raises.
void SetWarningMessageHook(WarningHook hook);
bool IsWarningHookSet();
// Raises a warning through the installed hook (nothing when none is installed).
void RaiseWarning(int severity, const char* text);

// The language the game is set to, lower case ("english", "german", ...).
std::string GetCurrentGameLanguage();

// The real face's packet transport: binds the first free port of [basePort, basePort + 16) on
// 127.0.0.1 for the file clients Init makes from now on. 0 when no port is free.
constexpr uint16_t kDefaultLoopbackPort = 47310;
uint16_t OpenLoopback(uint16_t basePort);
uint16_t GetLoopbackPort();
// The user id a client on the loopback port has (0 before OpenLoopback).
uint64_t GetLoopbackUserId();

// Test and launch controls.
void SetInitFailure(bool fail);
void SetGameLanguage(const std::string& language);
// Runs on every client Init makes, before anything uses it (tests script its answers here).
void SetClientSetup(void (*setup)(CClient& client));

}  // namespace Steam
