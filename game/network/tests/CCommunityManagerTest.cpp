/*
 * Checks the community manager with and without a display, and the leaderboard manager's
 * downloaders. Without a display the avatar records exist but have no texture, and they stay
 * unloaded. With one, a platform picture in RGBA order is copied into a BGRA texture, and
 * requested avatars are loaded by Update in limited batches. The display tests therefore create
 * the manager after the display and release it before the display goes.
 */
#include <gtest/gtest.h>

#include "game/network/CCommunityManager.h"
#include "game/network/CProfile.h"
#include "game/network/leaderboard/CManager.h"
#include "game/network/tests/NetworkFixture.h"

namespace {

TEST_F(NetworkTest, NothingIsEverRequestedAndSlotsStayCleared) {
  Network::CMainSteam& main = Start();
  // The image is a full 32 by 32 picture of 32 * 32 * 4 = 4096 bytes, so the slots do not stay
  // cleared for want of a valid one.
  m_client.Friends().SetSmallFriendAvatar(0,
                                          m_client.Utils().AddImage(32, 32, std::vector<uint8_t>(4096, 9)));
  for (int i = 0; i < 3; ++i) main.Update(0.1f);
  Network::CCommunityManagerWin32& community = main.GetCommunity();
  community.RefreshProfileAvatar(main.GetProfileManager()->GetProfile(0));
  EXPECT_EQ(community.GetRequestedCount(), 0u);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(community.GetProfileAvatar(i)->m_state, Network::CAvatar::kNotLoaded);
  // The slots are 0 to 3; the first index past them gives null.
  EXPECT_EQ(community.GetProfileAvatar(4), nullptr);
  // Without a display no texture is made, and the avatar operations leave the records alone.
  EXPECT_EQ(community.GetProfileAvatar(0)->m_texture, nullptr);
  EXPECT_EQ(community.FindUser(0), nullptr);
  EXPECT_EQ(community.GetRelationship(0, 0), 2);
  EXPECT_FALSE(community.IsUserBlocked(0));
}

TEST(NetworkLeaderboards, DownloadersAnswerFalseAndAreNotListed) {
  Network::Leaderboard::CManagerWin32 manager;
  Network::Leaderboard::CDownloaderHandle handle;
  manager.CreateDownloader(2.5f, handle);
  ASSERT_NE(handle.Get(), nullptr);
  EXPECT_FLOAT_EQ(handle.Get()->GetValue(), 2.5f);
  EXPECT_FALSE(handle.Get()->QueryRange(1, 2, 3, 4));
  EXPECT_FALSE(handle.Get()->QueryUser(1, 2, 3));
  EXPECT_FALSE(handle.Get()->QueryFriends(1, 2, 3, 4));
  EXPECT_FALSE(handle.Get()->QueryAround(1, 2, 3));
  EXPECT_EQ(handle.Get()->GetResultCount(0), 0u);
  // The handle still holds a downloader while the manager counts none, so a downloader's life
  // rests on its handle.
  EXPECT_EQ(manager.GetDownloaderCount(), 0u);
  manager.CreateDownloader(1.0f, handle);  // releases the first
  EXPECT_FLOAT_EQ(handle.Get()->GetValue(), 1.0f);
  manager.Update(0.1f);
  EXPECT_EQ(manager.GetBoardState(0), 2);
}

}  // namespace

#include "engine/display/CDspTexture.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// Gives each pixel four different values, R 1, G 2, B 3 and A 4, so that a swapped or shifted
// channel shows. Copied to BGRA, a texel must read 3, 2, 1, 4.
std::vector<uint8_t> Picture(uint32_t w, uint32_t h) {
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 1;
    rgba[i + 1] = 2;
    rgba[i + 2] = 3;
    rgba[i + 3] = 4;
  }
  return rgba;
}

class CommunityDisplayTest : public DisplayTest {
 protected:
  CommunityDisplayTest() : m_universe(1), m_client(m_universe.AddClient("p")) {}
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    m_community = std::make_unique<Network::CCommunityManagerWin32>(m_client);
  }
  void TearDown() override {
    m_community.reset();
    DisplayTest::TearDown();
  }
  // The avatar's texel at (x, y) as BGRA.
  std::array<uint8_t, 4> Texel(Network::CAvatar& avatar, uint32_t x, uint32_t y) {
    CDspTextureLock lock;
    EXPECT_TRUE(avatar.m_texture->Lock(&lock, true));
    std::array<uint8_t, 4> t{};
    // Rows are pitch bytes apart, which can be more than width * 4. Texel (5, 17) starts at 17 *
    // pitch + 20.
    std::memcpy(t.data(), lock.bits + y * lock.pitch + x * 4, 4);
    avatar.m_texture->Unlock();
    return t;
  }

  // Must stay above m_client, which refers to a client made by this object; members are
  // initialised in the order of declaration.
  Steam::CUniverse m_universe;
  Steam::CClient& m_client;
  std::unique_ptr<Network::CCommunityManagerWin32> m_community;
};

TEST_F(CommunityDisplayTest, APictureOf32By32BecomesBgraAndAnyOtherLeavesItCleared) {
  Network::CAvatar& avatar = *m_community->GetProfileAvatar(0);
  ASSERT_NE(avatar.m_texture, nullptr);
  const int wrong = m_client.Utils().AddImage(31, 32, Picture(31, 32));
  const int right = m_client.Utils().AddImage(32, 32, Picture(32, 32));
  // One column short of 32, this picture must be refused as a whole: the state does not change and
  // the texels stay zero.
  m_community->CopyAvatarImage(avatar, wrong);
  EXPECT_EQ(avatar.m_state, Network::CAvatar::kNotLoaded);
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 31u}, {5u, 17u}})
    EXPECT_EQ(Texel(avatar, x, y), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  m_community->CopyAvatarImage(avatar, right);
  EXPECT_EQ(avatar.m_state, Network::CAvatar::kLoaded);
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 31u}, {5u, 17u}})
    EXPECT_EQ(Texel(avatar, x, y), (std::array<uint8_t, 4>{3, 2, 1, 4}));
  // 32 texels of 4 bytes make 128. The display may choose longer rows, so only the lower bound is
  // checked.
  EXPECT_GE(avatar.m_rowLength, 128u);
  EXPECT_EQ(avatar.m_rowCount, 32u);
  m_community->ClearAvatar(avatar);
  EXPECT_EQ(Texel(avatar, 5, 17), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(CommunityDisplayTest, ALockWithLongerRowsGetsThePictureAndNothingPastTheRowEnds) {
  const int image = m_client.Utils().AddImage(32, 32, Picture(32, 32));
  constexpr uint32_t kPitch = 160;
  // Each row has 160 - 128 = 32 bytes after the picture, and 16 more bytes follow the last row.
  // The 0xEE filling tells bytes that were never written from bytes that were cleared.
  std::vector<uint8_t> memory(kPitch * 32 + 16, 0xEE);
  CDspTextureLock lock;
  lock.width = 32;
  lock.height = 32;
  lock.pitch = kPitch;
  lock.bits = memory.data();
  ASSERT_TRUE(m_community->CopyAvatarPixels(lock, image));
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint8_t* t = &memory[y * kPitch + x * 4];
      ASSERT_EQ((std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]}), (std::array<uint8_t, 4>{3, 2, 1, 4}))
          << x << "," << y;
    }
    // Bytes 128 to 159 of a row must be zero, so the copy clears up to the pitch. The 16 bytes
    // from offset 5120 lie outside the texture and must keep their 0xEE.
    for (uint32_t b = 128; b < kPitch; ++b) ASSERT_EQ(memory[y * kPitch + b], 0) << "row " << y;
  }
  for (size_t b = kPitch * 32; b < memory.size(); ++b) EXPECT_EQ(memory[b], 0xEE);
}

TEST_F(CommunityDisplayTest, AtMostFourLoadsAnUpdateHeldOnesFirst) {
  const int image = m_client.Utils().AddImage(32, 32, Picture(32, 32));
  std::vector<Network::CAvatar*> avatars;
  for (uint64_t user = 1; user <= 6; ++user) {
    m_client.Friends().SetSmallFriendAvatar(user, image);
    avatars.push_back(m_community->RequestAvatarForTest(user));
  }
  // Users 5 and 6 are held by someone besides the manager.
  avatars[4]->AddRef();
  avatars[5]->AddRef();
  m_community->Update();
  std::vector<int32_t> states;
  for (Network::CAvatar* a : avatars) states.push_back(a->m_state);
  // Users 5 and 6 go first because they are held, and users 1 and 2 take the two places left of
  // the four. Users 3 and 4 wait for the next update.
  EXPECT_EQ(states, (std::vector<int32_t>{3, 3, 0, 0, 3, 3}));
  m_community->Update();
  EXPECT_EQ(avatars[2]->m_state, 3);
  EXPECT_EQ(avatars[3]->m_state, 3);

  // Above 32 entries, the ones nobody else holds are dropped.
  for (uint64_t user = 7; user <= 33; ++user) m_community->RequestAvatarForTest(user);
  // The first six users and users 7 to 33 make 33 entries, one more than the limit, so the next
  // update drops some.
  ASSERT_EQ(m_community->GetRequestedCount(), 33u);
  m_community->SetPaused(true);
  // Entries are dropped even while paused: of the 33 only the two held ones remain.
  m_community->Update();
  EXPECT_EQ(m_community->GetRequestedCount(), 2u);
  EXPECT_EQ(m_community->GetRequested(5), avatars[4]);
  EXPECT_EQ(m_community->GetRequested(6), avatars[5]);
  // Gives back the two references taken above. The other pointers in avatars went with the dropped
  // entries and must not be used any more.
  avatars[4]->Release();
  avatars[5]->Release();
}

}  // namespace
