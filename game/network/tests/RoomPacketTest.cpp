/*
 * Checks how room packets are written to bytes and how a message of several packets is walked back
 * into them. A table pairs packet objects with their expected hex bytes; the tests write the
 * object, walk the bytes, and write again whatever the walk hands to its callback, so reading is
 * judged by bytes and not field by field. The same table is cut at each shorter length to show
 * that a partial packet yields no call. Further tests cover chunked player lists, skipped ids, and
 * counts or lengths that are over a limit or larger than the bytes left.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/network/roompacket/CMessageWalk.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"

namespace {

namespace RP = Network::RoomPacket;
using Bytes = std::vector<uint8_t>;

// Digits are taken in pairs and spaces skipped between pairs, so a group needs an even number of
// digits: "40 07000000" gives the five bytes 40 07 00 00 00.
Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size() + 1;) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Copies the bytes up to the write position, not the whole buffer.
Bytes Written(const RP::CBase& packet) {
  CBaseMemoryStreamOut out;
  packet.Write(out);
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

struct SCall {
  uint8_t id;
  Bytes rewritten;
};

// Walks at most size bytes as sent by user 99. The default SIZE_MAX is cut down to the message's
// length, and a smaller size plays a message that breaks off. The walk's own result goes to whole,
// apart from the calls.
std::vector<SCall> Walk(const Bytes& message, bool fromHost, bool* whole = nullptr, size_t size = SIZE_MAX) {
  std::vector<SCall> calls;
  const bool result =
      RP::WalkMessage(message.data(), static_cast<uint32_t>(std::min(size, message.size())), 99, fromHost,
                      [&](uint64_t sender, uint8_t id, const RP::CBase& packet) {
                        EXPECT_EQ(sender, 99u);
                        calls.push_back(SCall{id, Written(packet)});
                      });
  if (whole != nullptr) *whole = result;
  return calls;
}

// These values and kPlayer describe the same record and have to change together.
RP::PlayerRecord Player() {
  RP::PlayerRecord p;
  p.number = 3;
  p.byteId = 2;
  p.peerUserId = 0x0102030405060708ull;
  p.localIndex = 1;
  p.guestMark = 0;
  p.profileUserId = 0x1112131415161718ull;
  p.name = u"Ab";
  p.flags = 5;
  return p;
}
// Integers are little-endian: number 3 is 03000000, and the 64-bit ids appear with their bytes
// reversed. The name is a count of UTF-16 units, here 2, then the units 4100 and 6200 for A and b;
// the flags byte ends the record.
const char* const kPlayer = "03000000 02 0807060504030201 01 00 1817161514131211 02000000 4100 6200 05";

struct SGolden {
  std::shared_ptr<RP::CBase> packet;
  std::string hex;
};

std::vector<SGolden> Goldens() {
  // The last eight words of this packet are a bit set of players: 1 sets bit 1 of word 0
  // (02000000), 33 sets bit 1 of word 1 (02000000) and 255 sets bit 31 of word 7 (00000080).
  RP::Client::CMatchState state;
  state.matchId = 5;
  state.state = RP::Client::CMatchState::kLoaded;
  state.SetPlayer(1);
  state.SetPlayer(33);
  state.SetPlayer(255);
  // The -1 shows that negative values are carried too, as FFFFFFFF.
  RP::RoomData room{1, {2, 3, 4, 5, -1}};
  return {
      {std::make_shared<RP::Host::CPeerConnected>(7), "40 07000000"},
      {std::make_shared<RP::Host::CPeerConnectingPlayers>(std::vector<RP::PlayerRecord>{Player()}),
       std::string("41 01000000 ") + kPlayer},
      {std::make_shared<RP::Host::CPeerConnectingPlayers>(), "41 00000000"},
      {std::make_shared<RP::Host::CConnectionRefused>(2), "42 02"},
      {std::make_shared<RP::Host::CRoomData>(Bytes{0xAA, 0xBB}, room),
       "43 02000000 AABB 01000000 02000000 03000000 04000000 05000000 FFFFFFFF"},
      {std::make_shared<RP::Host::CAddPlayer>(Player()), std::string("44 ") + kPlayer},
      {std::make_shared<RP::Host::CRemovePlayer>(9, 3), "45 09000000 03"},
      {std::make_shared<RP::Host::CMigrationComplete>(), "46"},
      {std::make_shared<RP::Host::CAddPlayerFailed>(2, 0x2122232425262728ull, 1),
       "47 02 2827262524232221 01"},
      {std::make_shared<RP::Host::CSetReady>(9, 1), "48 09000000 01"},
      {std::make_shared<RP::Host::CCreateMatch>(0x01020304, Bytes{7}), "49 04030201 01000000 07"},
      {std::make_shared<RP::Host::CStartMatch>(12), "4A 0C000000"},
      {std::make_shared<RP::Host::CMatchEnding>(13), "4B 0D000000"},
      {std::make_shared<RP::Client::CInitialConnection>(
           std::vector<RP::Client::CInitialConnection::SLocalPlayer>{{0, 1, 0x3132333435363738ull, u"Z"}},
           std::vector<uint64_t>{0x0A0B0C0D0E0F1011ull}),
       "80 01000000 00 01 3837363534333231 01000000 5A00 01000000 11100F0E0D0C0B0A"},
      {std::make_shared<RP::Client::CMatchState>(state),
       "81 05000000 01 00000000 02000000 02000000 00000000 00000000 00000000 00000000 00000000 00000080"},
      {std::make_shared<RP::Client::CAddPlayer>(3, 0x4142434445464748ull, u"\u00E9"),
       "82 03 4847464544434241 01000000 E900"},
      {std::make_shared<RP::Client::CRemovePlayer>(4, 2), "83 04000000 02"},
      {std::make_shared<RP::Client::CSetReady>(4, 0), "84 04000000 00"},
      {std::make_shared<RP::Client::CLoadedMatch>(21), "85 15000000"},
      {std::make_shared<RP::Client::CStartedMatch>(22), "86 16000000"},
      {std::make_shared<RP::Client::CEndedMatch>(23), "87 17000000"},
  };
}

TEST(RoomPacketTest, EveryPacketIsWrittenAndReadBackByteForByte) {
  for (const SGolden& golden : Goldens()) {
    const Bytes expected = Hex(golden.hex);
    EXPECT_EQ(Written(*golden.packet), expected) << golden.hex;
    bool whole = false;
    // Client packets, ids 80 to 87 hex, are also walked as from the host: with this setting the
    // walk reads both ranges.
    const auto calls = Walk(expected, true, &whole);
    EXPECT_TRUE(whole) << golden.hex;
    ASSERT_EQ(calls.size(), 1u) << golden.hex;
    EXPECT_EQ(calls[0].id, expected[0]);
    EXPECT_EQ(calls[0].rewritten, expected) << golden.hex;
  }
}

TEST(RoomPacketTest, EveryCutOfEveryPacketEndsTheWalkWithoutACall) {
  for (const SGolden& golden : Goldens()) {
    const Bytes bytes = Hex(golden.hex);
    // Cuts run from the id alone to one byte short of the packet. Packet 46 is a single byte, so
    // it has no cut to try.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      bool whole = true;
      EXPECT_TRUE(Walk(bytes, true, &whole, cut).empty()) << golden.hex << " cut at " << cut;
      EXPECT_FALSE(whole) << golden.hex << " cut at " << cut;
    }
  }
}

TEST(RoomPacketTest, PlayerListsGoInChunksOfEight) {
  std::vector<RP::PlayerRecord> players;
  for (uint32_t i = 0; i < 17; ++i) {
    RP::PlayerRecord p = Player();
    p.number = i;
    players.push_back(p);
  }
  CBaseMemoryStreamOut out;
  // 17 players are split 8, 8 and 1, each chunk a packet of its own with id 65, 41 hex.
  RP::Host::CPeerConnectingPlayers::WriteChunks(out, players);
  const Bytes message(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  std::vector<size_t> counts;
  std::vector<uint32_t> numbers;
  EXPECT_TRUE(RP::WalkMessage(message.data(), static_cast<uint32_t>(message.size()), 1, true,
                              [&](uint64_t, uint8_t id, const RP::CBase& packet) {
                                ASSERT_EQ(id, 65);
                                const auto& list =
                                    static_cast<const RP::Host::CPeerConnectingPlayers&>(packet);
                                counts.push_back(list.players.size());
                                for (const auto& p : list.players) numbers.push_back(p.number);
                              }));
  EXPECT_EQ(counts, (std::vector<size_t>{8, 8, 1}));
  ASSERT_EQ(numbers.size(), 17u);
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(numbers[i], i);
  // No players means no packet at all, unlike an empty CPeerConnectingPlayers written directly,
  // which gives 41 and a zero count.
  CBaseMemoryStreamOut empty;
  RP::Host::CPeerConnectingPlayers::WriteChunks(empty, {});
  EXPECT_EQ(empty.GetPosition(), 0u);
}

TEST(RoomPacketTest, AMessageOfSeveralPacketsIsReadInOrder) {
  CBaseMemoryStreamOut out;
  RP::Host::CRoomData(Bytes{1, 2, 3}, RP::RoomData{4, {5, 6, 7, 8, 9}}).Write(out);
  for (uint32_t n = 1; n <= 3; ++n) {
    RP::PlayerRecord p = Player();
    p.number = n;
    // An empty name in the middle shows that a zero length does not shift the packet after it.
    p.name = n == 2 ? u"" : u"Kai";
    RP::Host::CAddPlayer(p).Write(out);
  }
  const Bytes message(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  std::vector<std::string> seen;
  EXPECT_TRUE(RP::WalkMessage(message.data(), static_cast<uint32_t>(message.size()), 1, true,
                              [&](uint64_t, uint8_t id, const RP::CBase& packet) {
                                if (id == 68) {
                                  const auto& add = static_cast<const RP::Host::CAddPlayer&>(packet);
                                  seen.push_back("68:" + std::to_string(add.player.number) + ":" +
                                                 std::to_string(add.player.name.size()));
                                } else {
                                  seen.push_back(std::to_string(id));
                                }
                              }));
  EXPECT_EQ(seen, (std::vector<std::string>{"67", "68:1:3", "68:2:0", "68:3:3"}));
}

TEST(RoomPacketTest, SkippedIdsGoByteByByte) {
  bool whole = false;
  // From a client: the host packet's id and its four field bytes are skipped, then 133 is read.
  auto calls = Walk(Hex("40 01000000 85 05000000"), false, &whole);
  // Skipped bytes do not count as a failure.
  EXPECT_TRUE(whole);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rewritten, Hex("85 05000000"));
  // Low and unknown ids.
  calls = Walk(Hex("00 3F 4C 7F 88 FF 4A 01000000"), true, &whole);
  // The six leading bytes match no packet in the table: 4C and 7F lie past the last host id, 4B,
  // and 88 and FF past the last client id, 87. They are skipped, and 4A is then read with its
  // field.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rewritten, Hex("4A 01000000"));
}

Bytes Repeat(const std::string& hex, int times) {
  Bytes out;
  const Bytes one = Hex(hex);
  for (int i = 0; i < times; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(RoomPacketTest, CountsAndLengthsThatCannotFitEndTheWalk) {
  // The smallest whole records, 28 and 14 bytes, with empty names.
  const std::string zeroPlayer = "00000000 00 0000000000000000 00 00 0000000000000000 00000000 00";
  const std::string zeroLocal = "00 00 0000000000000000 00000000";
  struct Case {
    const char* what;
    Bytes message;
    bool valid;
  };
  // Where a count is one too many, the bytes for it are all there, so the limit itself is tested:
  // 8 players, 4 local players, 128 name units (80000000). The cases with missing bytes test the
  // other check, such as 2 players with one record.
  const Case cases[] = {
      {"8 players", Concat({Hex("41 08000000"), Repeat(zeroPlayer, 8)}), true},
      {"9 players", Concat({Hex("41 09000000"), Repeat(zeroPlayer, 9)}), false},
      {"2 players, bytes for 1", Concat({Hex("41 02000000"), Repeat(zeroPlayer, 1)}), false},
      {"4 local players", Concat({Hex("80 04000000"), Repeat(zeroLocal, 4), Hex("00000000")}), true},
      {"5 local players", Concat({Hex("80 05000000"), Repeat(zeroLocal, 5), Hex("00000000")}), false},
      {"peers past the bytes", Concat({Hex("80 00000000 03000000"), Repeat("0000000000000000", 2)}), false},
      {"peers 0xFFFFFFFF", Hex("80 00000000 FFFFFFFF 0000000000000000"), false},
      {"block past the bytes", Hex("49 01000000 F0FFFFFF 00"), false},
      {"name of 128 units", Concat({Hex("82 00 0000000000000000 80000000"), Repeat("4100", 128)}), true},
      {"name of 129 units", Concat({Hex("82 00 0000000000000000 81000000"), Repeat("4100", 129)}), false},
      {"name past the bytes", Hex("82 00 0000000000000000 02000000 4100"), false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected result, so a walk that left it unset would fail.
    bool whole = !c.valid;
    const auto calls = Walk(c.message, true, &whole);
    EXPECT_EQ(whole, c.valid) << c.what;
    EXPECT_EQ(calls.size(), c.valid ? 1u : 0u) << c.what;
  }
}

}  // namespace
