// The system-information record filled once at start-up: the processor's vendor and feature bits, and
// the language number derived from the user's interface language.
#pragma once

#include <cstdint>

class CBaseSystemInfo {
 public:
  // Feature byte A.
  static constexpr uint8_t kFeatureFpu = 0x01;
  static constexpr uint8_t kFeatureTsc = 0x02;
  static constexpr uint8_t kFeatureMmx = 0x04;
  static constexpr uint8_t kFeatureCmov = 0x08;
  static constexpr uint8_t kFeature3DNow = 0x10;
  static constexpr uint8_t kFeatureSse = 0x20;
  static constexpr uint8_t kFeatureMmxExt = 0x40;  // also set with SSE
  static constexpr uint8_t kFeature3DNowExt = 0x80;
  // Feature byte B.
  static constexpr uint8_t kFeatureClflush = 0x01;
  static constexpr uint8_t kFeatureSse2 = 0x02;
  static constexpr uint8_t kFeatureSse3 = 0x04;

  static constexpr int kLanguageCount = 13;

  // Fills the record from processor identification and the user's interface language.
  CBaseSystemInfo();

  // The process-wide record: Create makes and fills it when none exists; Instance is null before.
  static CBaseSystemInfo* Create();
  static CBaseSystemInfo* Instance();
  static void Destroy();

  // The first table entry whose primary language equals the identifier's low 8 bits; 0 when none.
  static int LanguageNumberFromLanguageId(uint16_t languageId);

  int GetLanguageIndex() const { return m_languageIndex; }
  void SetLanguageIndex(int number) { m_languageIndex = number; }  // stored without a range test
  const char* GetVendor() const { return m_vendor; }
  uint8_t GetFeaturesA() const { return m_featuresA; }
  uint8_t GetFeaturesB() const { return m_featuresB; }

 private:
  uint32_t m_reserved = 0;
  int32_t m_languageIndex = 0;
  uint8_t m_reserved2[4] = {};
  char m_vendor[16] = {};
  uint8_t m_featuresA = 0;
  uint8_t m_featuresB = 0;

  static CBaseSystemInfo* s_instance;
};

// The three-letter code of a language number ("ENG" or "eng" ...). Numbers outside 0..12 give English.
const char* GetLanguageCode(int number, bool lowerCase);
