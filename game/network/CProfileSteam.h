// A profile on this platform: profile 0 is the platform's user (the persona name, signed in from the
// first update); profiles 1..3 are placeholders that never sign in.
#pragma once

#include "code_shared/base/CBaseReferenceable.h"
#include "game/network/CProfile.h"

namespace Network {

class CProfileManagerSteam;

// The count lives in CBaseReferenceable, while holders such as the variable manager know only
// CProfile; the AddRef and Release overrides below join the two.
class CProfileSteam : public CProfile, public CBaseReferenceable {
 public:
  // Seconds from RaiseEvent to delivery. With frames of 0.25 s the timer reads 0 after the fourth
  // update, and the event goes out on the fifth, at -0.25.
  static constexpr float kEventDelay = 1.0f;

  CProfileSteam(CProfileManagerSteam& manager, int32_t localIndex, std::wstring name);

  int32_t GetLocalIndex() const override { return m_localIndex; }
  bool IsSignedIn() override { return m_signedIn && !IsGuest(); }
  bool IsControllerConnected() override;
  bool IsGuest() override { return false; }
  bool HasPendingEvent() const override { return m_pendingEvent; }
  bool IsRestricted() override { return false; }
  bool CanPlayOnline() override { return true; }
  bool CanCommunicate() override { return true; }
  bool SetVisible(bool visible) override { return visible; }
  // Points into the profile itself, so it is valid only while the profile lives.
  uint8_t* GetPlatformBlock() override { return m_block; }
  uint64_t GetUserId() const override { return m_userId; }
  const std::wstring& GetName() const override { return m_name; }
  const std::wstring& GetDisplayName() const override { return m_name; }
  int32_t GetControllerIndex() const override { return m_controllerIndex; }
  bool CheckPrivilege(int32_t privilege) override { return privilege == 5 || privilege == 6; }
  bool CanUseContent() override { return true; }
  bool GetProperty(int32_t id, Statistic::CValue& value) override;
  bool QueryContext(int32_t first, int32_t second) override { return QueryContextFor(first, second); }
  bool RaiseEvent() override;
  bool IsChatBlocked() override { return false; }
  bool QueryContextFor(int32_t, int32_t) override { return false; }

  void Update(float seconds) override;
  void SetControllerIndex(int32_t index) override { m_controllerIndex = index; }
  void AddRef() override { CBaseReferenceable::AddRef(); }
  void Release() override { CBaseReferenceable::Release(); }
  float GetEventTimer() const { return m_eventTimer; }

 private:
  // Update reaches the event listeners through this reference, so the manager must still exist
  // whenever Update runs.
  CProfileManagerSteam& m_manager;
  // Fixed at construction; it decides which profile signs in, whatever controller that profile
  // uses later.
  int32_t m_localIndex;
  uint64_t m_userId;
  std::wstring m_name;
  // Starts equal to m_localIndex, but the manager's SetPrimaryLocalIndex may exchange it with
  // another profile's.
  int32_t m_controllerIndex;
  uint8_t m_block[8] = {};
  bool m_pendingEvent = false;
  bool m_signedIn = false;
  // Keeps falling below zero while nothing is pending, so its value means something only together
  // with m_pendingEvent.
  float m_eventTimer = 0.0f;
};

}  // namespace Network
