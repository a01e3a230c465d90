/*
 * Checks the profiles and the per-profile variables of the network module through the main object
 * that Start() gives each test. The tests take the profile or variable manager from it and compare
 * its answers with fixed values. Where sign-ins or profile events are under test, a callback is
 * registered first, Update is run next, and what the callback stored through its user pointer is
 * examined last.
 */
#include <gtest/gtest.h>

#include "game/network/CProfile.h"
#include "game/network/CVariableManager.h"
#include "game/network/tests/NetworkFixture.h"

namespace {

TEST_F(NetworkTest, ProfilesAreNamedAndFoundByIndexUserAndController) {
  Network::CMainSteam& main = Start();
  Network::CProfileManager& profiles = *main.GetProfileManager();
  // Four profiles exist, at indices 0 to 3, so 4 is the first index past the end and gives null.
  EXPECT_EQ(profiles.GetProfile(4), nullptr);
  // The persona's bytes, each widened on its own: "Zoë" in UTF-8 is four bytes.
  EXPECT_EQ(profiles.GetProfile(0)->GetName(), (std::wstring{L'Z', L'o', wchar_t(0xC3), wchar_t(0xAB)}));
  // The fallback names count from one, so index 3 is "Player 4"; only index 0 carries the persona
  // name.
  EXPECT_EQ(profiles.GetProfile(3)->GetName(), L"Player 4");
  EXPECT_EQ(profiles.GetProfile(1)->GetDisplayName(), L"Player 2");
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(profiles.GetProfile(i)->GetUserId(), i);
    EXPECT_EQ(profiles.FindProfileByUserId(i), profiles.GetProfile(i));
    EXPECT_EQ(profiles.FindProfileByLocalIndex(static_cast<int32_t>(i)), profiles.GetProfile(i));
  }
  EXPECT_EQ(profiles.FindProfileByUserId(4), nullptr);
  EXPECT_EQ(profiles.GetPrimaryProfile(), profiles.GetProfile(0));

  // The two profiles trade controllers: profile 0 takes 2 and profile 2 takes 0, so neither
  // controller ends up with both of them.
  EXPECT_TRUE(profiles.SetPrimaryLocalIndex(2));
  EXPECT_EQ(profiles.GetProfile(0)->GetControllerIndex(), 2);
  EXPECT_EQ(profiles.GetProfile(2)->GetControllerIndex(), 0);
  EXPECT_EQ(profiles.GetPrimaryLocalIndex(), 2);
  // An index past the last profile is refused, and the refusal must leave the earlier trade as it
  // was.
  EXPECT_FALSE(profiles.SetPrimaryLocalIndex(4));
  EXPECT_EQ(profiles.GetProfile(0)->GetControllerIndex(), 2);
}

TEST_F(NetworkTest, OnlyProfileZeroSignsInAndIsAnnouncedOnce) {
  Network::CMainSteam& main = Start();
  Network::CProfileManager& profiles = *main.GetProfileManager();
  std::vector<intptr_t> signedIn;
  // The callback captures nothing and gets the vector back through the user pointer, so the vector
  // has to outlive the updates below.
  profiles.GetSignInListeners().Add(
      [](void* user, void*, intptr_t profile) {
        static_cast<std::vector<intptr_t>*>(user)->push_back(profile);
      },
      &signedIn);
  EXPECT_FALSE(profiles.GetProfile(0)->IsSignedIn());
  EXPECT_TRUE(main.GetProfiles().IsFirstUpdate());
  // Three updates but one announcement: the callback hears the change to signed in, not the state
  // on each update.
  for (int i = 0; i < 3; ++i) main.Update(0.1f);
  EXPECT_FALSE(main.GetProfiles().IsFirstUpdate());
  ASSERT_EQ(signedIn.size(), 1u);
  // For sign-ins the argument is the profile's own address, unlike profile events, where it is the
  // address of a record.
  EXPECT_EQ(signedIn[0], reinterpret_cast<intptr_t>(profiles.GetProfile(0)));
  for (uint32_t i = 1; i < 4; ++i) EXPECT_FALSE(profiles.GetProfile(i)->IsSignedIn());
}

TEST_F(NetworkTest, ProfileAnswersAreFixed) {
  Network::CProfile& profile = *Start().GetProfileManager()->GetProfile(1);
  using Network::Statistic::CValue;
  // 42 is a marker that none of the answers uses, so it shows whether a call wrote to the value.
  CValue value = CValue::Int(42);
  EXPECT_TRUE(profile.GetProperty(25, value));
  EXPECT_EQ(value, CValue::Int(1));
  // These ids return false and still overwrite the value with 1000 zero bytes, so a false result
  // does not mean that the value was left alone.
  for (int32_t id : {26, 27, 28}) {
    value = CValue::Int(42);
    EXPECT_FALSE(profile.GetProperty(id, value));
    EXPECT_EQ(value, CValue::Bytes(std::vector<uint8_t>(1000, 0))) << id;
  }
  // The ids on either side of the answered range, and a negative one, leave the marker in place.
  for (int32_t id : {24, 29, -1}) {
    value = CValue::Int(42);
    EXPECT_FALSE(profile.GetProperty(id, value));
    EXPECT_EQ(value, CValue::Int(42)) << id;
  }
  for (int32_t p = -1; p < 10; ++p) EXPECT_EQ(profile.CheckPrivilege(p), p == 5 || p == 6) << p;
  EXPECT_FALSE(profile.QueryContext(1, 2));
  EXPECT_FALSE(profile.QueryContextFor(0, 0));
  EXPECT_TRUE(profile.CanPlayOnline());
  // The result repeats the argument here, so false after hiding is not a report of failure.
  EXPECT_TRUE(profile.SetVisible(true));
  EXPECT_FALSE(profile.SetVisible(false));
  const uint8_t* block = profile.GetPlatformBlock();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0);
  // No input device in this test: no controller is connected.
  EXPECT_FALSE(profile.IsControllerConnected());
}

TEST_F(NetworkTest, ProfileEventsCarryTheProfileWhileListenersRun) {
  Network::CMainSteam& main = Start();
  Network::CProfile* profile = main.GetProfileManager()->GetProfile(2);
  struct SSeen {
    Network::CProfile* profile = nullptr;
    // Preset to 9 so that the zeros expected later can only come from the listener.
    uint32_t words[2] = {9, 9};
    void* sender = nullptr;
  } seen;
  main.GetProfileManager()->GetEventListeners().Add(
      [](void* user, void* sender, intptr_t argument) {
        auto* s = static_cast<SSeen*>(user);
        // The fields are copied out inside the callback instead of keeping the record's address,
        // because the record is there for the listeners while they run.
        const auto* record = reinterpret_cast<const Network::SProfileEvent*>(argument);
        s->profile = record->profile;
        s->words[0] = record->words[0];
        s->words[1] = record->words[1];
        s->sender = sender;
      },
      &seen);
  profile->RaiseEvent();
  main.Update(1.5f);
  EXPECT_EQ(seen.profile, profile);
  EXPECT_EQ(seen.words[0], 0u);
  EXPECT_EQ(seen.words[1], 0u);
  EXPECT_EQ(seen.sender, main.GetProfileManager());
  EXPECT_FALSE(profile->HasPendingEvent());
}

TEST_F(NetworkTest, VariablesAreKeptPerProfileAndKind) {
  Network::CMainSteam& main = Start();
  Network::CVariableManager& variables = *main.GetVariableManager();
  Network::CProfile* a = main.GetProfileManager()->GetProfile(0);
  Network::CProfile* b = main.GetProfileManager()->GetProfile(1);
  using Network::Statistic::CValue;
  CValue value;
  int32_t number = 0;
  EXPECT_FALSE(variables.GetVariable(a, 3, value));
  EXPECT_FALSE(variables.GetIntVariable(a, 3, number));
  variables.SetIntVariable(a, 3, 11);
  // Plain integers and typed values are stored apart: the 11 just set under id 3 is not visible as
  // a typed value.
  EXPECT_FALSE(variables.GetVariable(a, 3, value));
  variables.SetVariable(a, 3, CValue::Float(2.5f));
  EXPECT_TRUE(variables.GetIntVariable(a, 3, number));
  EXPECT_EQ(number, 11);
  EXPECT_TRUE(variables.GetVariable(a, 3, value));
  EXPECT_EQ(value, CValue::Float(2.5f));
  // A later set replaces the value even when its type differs, here a float by a 64-bit integer.
  variables.SetVariable(a, 3, CValue::Int64(-4));
  EXPECT_TRUE(variables.GetVariable(a, 3, value));
  EXPECT_EQ(value, CValue::Int64(-4));
  // The same id under another profile is still unset, since the profile is part of the key.
  EXPECT_FALSE(variables.GetIntVariable(b, 3, number));
}

}  // namespace
