/*
 * Answers processor queries from the machine or from an installed hook, and turns the user's
 * locale into a Windows language identifier. Hooks are loaded atomically on each query, and their
 * setters hand back the previous hook so that a test can restore it. The language path takes one
 * environment variable, splits the locale name into language and territory, and searches a table
 * whose row order decides the result.
 */
#include "platform/win32/WinSystem.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define EF_HAVE_CPUID 1
#endif

namespace Win32 {

namespace {

std::atomic<CpuIdHook> g_cpuIdHook{nullptr};
std::atomic<SseProbeHook> g_sseHook{nullptr};

constexpr uint16_t kEnglishUnitedStates = 0x0409;

// The primary language takes the low 10 bits: primary 0x09 with sub-language 2 gives 0x0800 | 0x09
// = 0x0809.
constexpr uint16_t MakeLangId(uint16_t primary, uint16_t sub) {
  return static_cast<uint16_t>(sub << 10 | primary);
}

struct LocaleEntry {
  const char* language;   // ISO 639-1
  const char* territory;  // ISO 3166 alpha-2, or null for the language's default
  uint16_t id;
};

// Per language, the territories with their own identifier first, then the default.
constexpr LocaleEntry kLocales[] = {
    {"en", "GB", MakeLangId(0x09, 2)},    {"en", "AU", MakeLangId(0x09, 3)},
    {"en", "CA", MakeLangId(0x09, 4)},    {"en", nullptr, MakeLangId(0x09, 1)},
    {"ja", nullptr, MakeLangId(0x11, 1)}, {"de", "CH", MakeLangId(0x07, 2)},
    {"de", "AT", MakeLangId(0x07, 3)},    {"de", nullptr, MakeLangId(0x07, 1)},
    {"fr", "BE", MakeLangId(0x0C, 2)},    {"fr", "CA", MakeLangId(0x0C, 3)},
    {"fr", "CH", MakeLangId(0x0C, 4)},    {"fr", nullptr, MakeLangId(0x0C, 1)},
    {"es", "MX", MakeLangId(0x0A, 2)},    {"es", nullptr, MakeLangId(0x0A, 3)},
    {"pt", "BR", MakeLangId(0x16, 1)},    {"pt", nullptr, MakeLangId(0x16, 2)},
    {"it", nullptr, MakeLangId(0x10, 1)}, {"pl", nullptr, MakeLangId(0x15, 1)},
    {"ru", nullptr, MakeLangId(0x19, 1)}, {"zh", "TW", MakeLangId(0x04, 1)},
    {"zh", "HK", MakeLangId(0x04, 3)},    {"zh", "SG", MakeLangId(0x04, 4)},
    {"zh", nullptr, MakeLangId(0x04, 2)}, {"ko", nullptr, MakeLangId(0x12, 1)},
    {"cs", nullptr, MakeLangId(0x05, 1)}, {"nl", nullptr, MakeLangId(0x13, 1)},
    {"sv", nullptr, MakeLangId(0x1D, 1)}, {"da", nullptr, MakeLangId(0x06, 1)},
    {"fi", nullptr, MakeLangId(0x0B, 1)}, {"nb", nullptr, MakeLangId(0x14, 1)},
    {"no", nullptr, MakeLangId(0x14, 1)}, {"hu", nullptr, MakeLangId(0x0E, 1)},
    {"tr", nullptr, MakeLangId(0x1F, 1)}, {"el", nullptr, MakeLangId(0x08, 1)},
    {"uk", nullptr, MakeLangId(0x22, 1)}, {"sk", nullptr, MakeLangId(0x1B, 1)},
    {"ro", nullptr, MakeLangId(0x18, 1)},
};

std::string LowerLanguage(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool CpuId(uint32_t leaf, CpuIdRegisters* registers) {
  if (!registers) return false;
  *registers = {};
  // The registers were zeroed first, so a hook that answers false without writing leaves them 0.
  if (CpuIdHook hook = g_cpuIdHook.load()) return hook(leaf, registers);
#ifdef EF_HAVE_CPUID
  __cpuid(leaf, registers->eax, registers->ebx, registers->ecx, registers->edx);
  return true;
#else
  return false;
#endif
}

CpuIdHook SetCpuIdHook(CpuIdHook hook) { return g_cpuIdHook.exchange(hook); }

// Without a hook, targets other than x86-64 answer false and execute no probe.
bool ProbeSse() {
  if (SseProbeHook hook = g_sseHook.load()) return hook();
#if defined(__x86_64__)
  // SSE is part of the 64-bit instruction set: the instruction cannot fault here.
  float value = 1.0f;
  // Adds the register to itself, 1 + 1, which a float holds exactly; volatile keeps the compiler
  // from removing the instruction.
  __asm__ volatile("addss %0, %0" : "+x"(value));
  return value == 2.0f;
#else
  return false;
#endif
}

SseProbeHook SetSseProbeHook(SseProbeHook hook) { return g_sseHook.exchange(hook); }

uint16_t LanguageIdFromLocaleName(const char* name) {
  if (!name) return kEnglishUnitedStates;
  std::string locale(name);
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  // Both separators are accepted: "pt-br.UTF-8" is cut to "pt-br", then split into "pt" and "BR",
  // which gives 0x0416. With no separator the whole name is the language and the territory stays
  // empty.
  const size_t underscore = locale.find_first_of("_-");
  const std::string language = LowerLanguage(locale.substr(0, underscore));
  std::string territory = underscore == std::string::npos ? std::string() : locale.substr(underscore + 1);
  for (char& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const LocaleEntry& entry : kLocales) {
    if (language != entry.language) continue;
    // The first fitting row wins, so a row without a territory must follow its language's others
    // or it would hide them: "fr_CA" gives 0x0C0C, while "fr_LU" falls through to 0x040C.
    if (!entry.territory || territory == entry.territory) return entry.id;
  }
  return kEnglishUnitedStates;
}

uint16_t GetUserDefaultUILanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, but the first non-empty one decides even if unknown:
    // LC_ALL=C with LANG=de_DE gives 0x0409.
    if (value && *value) return LanguageIdFromLocaleName(value);
  }
  return kEnglishUnitedStates;
}

}  // namespace Win32
