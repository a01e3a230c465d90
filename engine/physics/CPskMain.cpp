/*
 * Picks the back end behind the physics interface and supplies defaults a back end may override: a
 * yes-or-no ray built on the full cast, and a ray revision that changes on every call. It also
 * shows the start-up error box.
 */
#include "engine/physics/CPskMain.h"

#include <atomic>

#include "code_shared/base/CBaseSystemInfo.h"

#include "engine/physics/CPskRaycastHit.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "platform/win32/WinMessageBox.h"

CPskMain* g_pPskMain = nullptr;

namespace {

// The three-letter code of the current language, which picks the block of the start-up texts.
std::string CurrentLanguageCode() {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  return GetLanguageCode(info ? info->GetLanguageIndex() : 0, true);
}

}  // namespace

CPskMain* CPskMain::Create(const CMatVector3& gravity) {
  return new CPskMainNX(gravity, CurrentLanguageCode());
}

bool CPskMain::IsRayBlockedFiltered(const CMatVector3& origin, const CMatVector3& direction,
                                    uint32_t groupMask, float length, bool staticOnly, uint32_t bits,
                                    uint32_t mask, bool expectedMatch, CPskRayFilter* filter) {
  return RaycastFiltered(origin, direction, groupMask, length, staticOnly, bits, mask, expectedMatch, filter)
      .m_hit;
}

uint64_t CPskMain::GetRayRevision(uint32_t) {
  // Counts down from the top of the range: the first call gives 2^64 - 1, the second 2^64 - 2, so
  // results kept under one number are not reused. The atomic gives concurrent callers different
  // numbers.
  static std::atomic<uint64_t> fresh{0};
  return ~uint64_t(0) - fresh++;
}

bool PskReportStartupFailure(const CPskMain& physics) {
  if (physics.IsInitialized()) return false;
  Win32::MessageBoxW(nullptr, physics.GetErrorMessage().c_str(), physics.GetErrorCaption().c_str(),
                     Win32::MB_OK | Win32::MB_ICONERROR);
  return true;
}
