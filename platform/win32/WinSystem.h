// What the system information reads from the machine: processor identification, the SSE probe, and
// the user's interface language as a Windows language identifier. Tests can hook each of them.
#pragma once

#include <cstdint>

namespace Win32 {

struct CpuIdRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Processor identification of one leaf. False (registers 0) where the processor has none.
bool CpuId(uint32_t leaf, CpuIdRegisters* registers);
using CpuIdHook = bool (*)(uint32_t leaf, CpuIdRegisters* registers);
CpuIdHook SetCpuIdHook(CpuIdHook hook);  // null restores the real instruction

// Executes one SSE instruction; false when it cannot run.
bool ProbeSse();
using SseProbeHook = bool (*)();
SseProbeHook SetSseProbeHook(SseProbeHook hook);

// The user's interface language (primary language in the low 10 bits, sub-language above), from
// LC_ALL, LC_MESSAGES or LANG, in that order. English (United States) when none names a language.
uint16_t GetUserDefaultUILanguage();
// The identifier of a locale name such as "fr_FR.UTF-8" or "pt_BR"; 0x0409 for "C", "POSIX", empty
// or unknown names.
uint16_t LanguageIdFromLocaleName(const char* name);

}  // namespace Win32
