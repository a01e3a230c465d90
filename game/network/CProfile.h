// A local user of the online services, and the manager of the four profiles: lookups by index, user id
// and controller index, the primary profile, sign-in and profile-event listener lists.
#pragma once

#include <cstdint>
#include <string>

#include "game/network/CEvent.h"
#include "game/network/statistic/CValue.h"

namespace Network {

class CProfile {
 public:
  virtual ~CProfile() = default;
  virtual int32_t GetLocalIndex() const = 0;
  virtual bool IsSignedIn() = 0;
  virtual bool IsControllerConnected() = 0;
  virtual bool IsGuest() = 0;
  virtual bool HasPendingEvent() const = 0;
  virtual bool IsRestricted() = 0;
  virtual bool CanPlayOnline() = 0;
  virtual bool CanCommunicate() = 0;
  virtual bool SetVisible(bool visible) = 0;
  virtual uint8_t* GetPlatformBlock() = 0;
  virtual uint64_t GetUserId() const = 0;
  virtual const std::wstring& GetName() const = 0;
  virtual const std::wstring& GetDisplayName() const = 0;
  virtual int32_t GetControllerIndex() const = 0;
  virtual bool CheckPrivilege(int32_t privilege) = 0;
  virtual bool CanUseContent() = 0;
  // id 25: kind 0 value 1, true; 26..28: 1,000 zero bytes, false; others: value untouched, false.
  virtual bool GetProperty(int32_t id, Statistic::CValue& value) = 0;
  virtual bool QueryContext(int32_t first, int32_t second) = 0;
  // The event fires one second later (each call restarts the second).
  virtual bool RaiseEvent() = 0;
  virtual bool IsChatBlocked() = 0;
  virtual bool QueryContextFor(int32_t first, int32_t second) = 0;

  // Also the manager's: the profile's own per-frame step.
  virtual void Update(float seconds) = 0;
  virtual void SetControllerIndex(int32_t index) = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
};

class CProfileManager {
 public:
  static constexpr uint32_t kProfileCount = 4;

  virtual CProfile* GetProfile(uint32_t index) = 0;
  virtual CProfile* FindProfileByUserId(uint64_t userId) = 0;
  virtual CProfile* FindProfileByLocalIndex(int32_t controllerIndex) = 0;
  virtual bool IsProfileBusy(CProfile* profile) = 0;
  virtual bool SetPrimaryLocalIndex(uint32_t index) = 0;
  virtual int32_t GetPrimaryLocalIndex() = 0;
  virtual CProfile* GetPrimaryProfile() = 0;
  virtual ~CProfileManager() = default;

  // Sender: the manager; argument: the profile.
  CListenerList& GetSignInListeners() { return m_signIn; }
  CListenerList& GetSignOutListeners() { return m_signOut; }
  CListenerList& GetChangeListeners() { return m_changes; }
  // Sender: the manager; argument: the address of a SProfileEvent.
  CListenerList& GetEventListeners() { return m_events; }

 protected:
  CListenerList m_signIn;
  CListenerList m_signOut;
  CListenerList m_changes;
  CListenerList m_events;
};

// What profile-event listeners get: the profile (referenced while they run) and two words, both 0.
struct SProfileEvent {
  explicit SProfileEvent(CProfile* p) : profile(p) { profile->AddRef(); }
  ~SProfileEvent() { profile->Release(); }
  SProfileEvent(const SProfileEvent&) = delete;
  SProfileEvent& operator=(const SProfileEvent&) = delete;
  CProfile* profile;
  uint32_t words[2] = {0, 0};
};

}  // namespace Network
