/*
 * Detects the processor's features and the user's interface language in the constructor, then
 * answers from the stored result. CPUID leaves are read into two feature bytes, which a run-time
 * SSE probe may cut back, and the language identifier becomes a position in kLanguages. Instance
 * gives null until Create has run; GetLanguageCode needs only the table, not the record.
 */
#include "code_shared/base/CBaseSystemInfo.h"

#include <cstring>

#include "platform/win32/WinSystem.h"

CBaseSystemInfo* CBaseSystemInfo::s_instance = nullptr;

namespace {

struct Language {
  uint8_t primary;
  const char* upper;
  const char* lower;
};

// Entries 10 and 11 hold 0: an identifier whose low byte is 0 maps to 10, and Korean matches nothing.
constexpr Language kLanguages[CBaseSystemInfo::kLanguageCount] = {
    {0x09, "ENG", "eng"}, {0x11, "JAP", "jap"}, {0x07, "GER", "ger"}, {0x0C, "FRA", "fra"},
    {0x0A, "SPA", "spa"}, {0x16, "POR", "por"}, {0x10, "ITA", "ita"}, {0x15, "POL", "pol"},
    {0x19, "RUS", "rus"}, {0x04, "CHN", "chn"}, {0x00, "CHN", "chn"}, {0x00, "KOR", "kor"},
    {0x05, "CZE", "cze"},
};

constexpr bool Bit(uint32_t value, int bit) { return (value >> bit) & 1u; }

}  // namespace

CBaseSystemInfo::CBaseSystemInfo() {
  Win32::CpuIdRegisters leaf0;
  Win32::CpuId(0, &leaf0);
  // CPUID leaf 0 spreads the twelve vendor letters over ebx, edx and ecx in that order, so copying
  // by register name order would scramble them.
  std::memcpy(m_vendor, &leaf0.ebx, 4);
  std::memcpy(m_vendor + 4, &leaf0.edx, 4);
  std::memcpy(m_vendor + 8, &leaf0.ecx, 4);
  m_vendor[12] = '\0';

  uint8_t a = 0, b = 0;
  if (leaf0.eax > 0) {
    Win32::CpuIdRegisters leaf1;
    Win32::CpuId(1, &leaf1);
    if (Bit(leaf1.edx, 0)) a |= kFeatureFpu;
    if (Bit(leaf1.edx, 4)) a |= kFeatureTsc;
    if (Bit(leaf1.edx, 23)) a |= kFeatureMmx;
    if (Bit(leaf1.edx, 15)) a |= kFeatureCmov;
    if (Bit(leaf1.edx, 25)) a |= kFeatureSse | kFeatureMmxExt;
    if (Bit(leaf1.edx, 19)) b |= kFeatureClflush;
    if (Bit(leaf1.edx, 26)) b |= kFeatureSse2;
    if (Bit(leaf1.ecx, 0)) b |= kFeatureSse3;
  }
  Win32::CpuIdRegisters extended;
  Win32::CpuId(0x80000000u, &extended);
  // eax answers the highest extended leaf, so 0x80000001 is asked only where the processor reports
  // it.
  if (extended.eax > 0x80000000u) {
    Win32::CpuIdRegisters leaf;
    Win32::CpuId(0x80000001u, &leaf);
    if (Bit(leaf.edx, 31)) a |= kFeature3DNow;
    if (Bit(leaf.edx, 30)) a |= kFeature3DNowExt;
    if (Bit(leaf.edx, 22)) a |= kFeatureMmxExt;
  }
  // The processor may report SSE while the probe fails; SSE2 and SSE3 then go too, as they build
  // on the same registers, but kFeatureMmxExt stays.
  if ((a & kFeatureSse) && !Win32::ProbeSse()) {
    a &= static_cast<uint8_t>(~kFeatureSse);
    b &= static_cast<uint8_t>(~(kFeatureSse2 | kFeatureSse3));
  }
  m_featuresA = a;
  m_featuresB = b;
  m_languageIndex = LanguageNumberFromLanguageId(Win32::GetUserDefaultUILanguage());
}

CBaseSystemInfo* CBaseSystemInfo::Create() {
  if (!s_instance) s_instance = new CBaseSystemInfo;
  return s_instance;
}

CBaseSystemInfo* CBaseSystemInfo::Instance() { return s_instance; }

void CBaseSystemInfo::Destroy() {
  delete s_instance;
  s_instance = nullptr;
}

int CBaseSystemInfo::LanguageNumberFromLanguageId(uint16_t languageId) {
  const uint8_t primary = static_cast<uint8_t>(languageId & 0xFF);
  // 0x0407 keeps 0x07 and gives 2; 0x041D keeps 0x1D, matches no entry and gives 0, the same
  // number as English.
  for (int i = 0; i < kLanguageCount; ++i) {
    if (kLanguages[i].primary == primary) return i;
  }
  return 0;
}

const char* GetLanguageCode(int number, bool lowerCase) {
  // SetLanguageIndex stores any number, so the range is enforced here before the table is indexed.
  if (number < 0 || number >= CBaseSystemInfo::kLanguageCount) number = 0;
  return lowerCase ? kLanguages[number].lower : kLanguages[number].upper;
}
