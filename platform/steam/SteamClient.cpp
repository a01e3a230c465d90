/*
 * Keeps the process-wide client state behind one mutex: the universe of clients, an optional
 * loopback transport, the chosen face, the language and the test switches. Init, and GetClient
 * when no universe exists yet, go through MakeClient, which builds a client in the current face;
 * GetClient hands out the newest one. A file client is joined to the transport when it is made, so
 * SetFace and OpenLoopback have to come before Init.
 */
#include "platform/steam/SteamClient.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/steam/SteamLobbyLoopback.h"
#include "platform/steam/SteamLoopback.h"
#include "platform/steam/SteamUniverse.h"

#ifndef EF_STEAM_APP_ID
#error "EF_STEAM_APP_ID must be defined by the build"
#endif

namespace Steam {
namespace {

std::mutex g_lock;
bool g_failInit = false;
bool g_running = false;
std::string g_language = "english";
// Atomic rather than guarded by g_lock, so RaiseWarning can also be called while that lock is
// held.
std::atomic<WarningHook> g_hook{nullptr};
EFace g_face = EFace::kHeadless;
// The transport outlives the clients that use it (objects go in the reverse order of these lines).
std::unique_ptr<CLoopbackTransport> g_loopback;
std::unique_ptr<CUniverse> g_universe;
void (*g_setup)(CClient&) = nullptr;

// Each Init adds a fresh client; the earlier ones stay alive, as objects made over them may still refer
// to them.
void MakeClient() {
  if (!g_universe) g_universe = std::make_unique<CUniverse>(GetAppId());
  if (g_face == EFace::kFile) {
    CClient& client = g_universe->AddFileClient(GetLoginName(), GetStatsFilePath(GetAppId()));
    client.UserStats().Load();
    if (g_loopback) {
      // The newest client takes the port over; its user id is the port's.
      client.SetSteamID(g_loopback->GetUserId());
      client.Networking().SetTransport(g_loopback.get());
      g_loopback->Attach(&client.Networking());
      // The matchmaking constructor makes itself the transport's lobby sink, so lobby traffic
      // moves to the newest client as well.
      client.SetMatchmaking(std::make_unique<CMatchmakingLoopback>(client, *g_loopback));
    }
  } else {
    g_universe->AddClient("Player");
  }
  // Runs with g_lock held, so a setup function must not call anything here that locks it,
  // GetClient included; it works on the client passed to it.
  if (g_setup != nullptr) g_setup(g_universe->GetClient(g_universe->GetClientCount() - 1));
}

}  // namespace

bool Init() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_failInit) return false;
  g_running = true;
  MakeClient();
  return true;
}

void Shutdown() {
  std::lock_guard<std::mutex> guard(g_lock);
  // The clients are flushed but kept, so references taken from GetClient outlive Shutdown.
  if (g_universe)
    for (size_t i = 0; i < g_universe->GetClientCount(); ++i)
      g_universe->GetClient(i).UserStats().Flush(true);
  g_running = false;
  g_hook = nullptr;
}

bool IsRunning() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_running;
}

uint32_t GetAppId() { return EF_STEAM_APP_ID; }

uint16_t OpenLoopback(uint16_t basePort) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto transport = std::make_unique<CLoopbackTransport>();
  // The new transport binds while the old one is still open: with 47310 held by the old one, the
  // same base goes on to 47311. A failure leaves the old transport in place.
  if (!transport->Open(basePort)) return 0;
  g_loopback = std::move(transport);
  return g_loopback->GetPort();
}

uint16_t GetLoopbackPort() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_loopback ? g_loopback->GetPort() : 0;
}

uint64_t GetLoopbackUserId() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_loopback ? g_loopback->GetUserId() : 0;
}

void SetFace(EFace face) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_face = face;
}

EFace GetFace() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_face;
}

CClient& GetClient() {
  std::lock_guard<std::mutex> guard(g_lock);
  // Uses the face set at this moment and leaves g_running alone, so IsRunning stays false until
  // Init.
  if (!g_universe) MakeClient();
  return g_universe->GetClient(g_universe->GetClientCount() - 1);
}

void SetWarningMessageHook(WarningHook hook) { g_hook = hook; }
bool IsWarningHookSet() { return g_hook != nullptr; }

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

void SetClientSetup(void (*setup)(CClient& client)) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_setup = setup;
}

void SetGameLanguage(const std::string& language) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_language = language;
}

}  // namespace Steam
