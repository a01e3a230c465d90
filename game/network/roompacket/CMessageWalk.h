// Reading one message of the room protocol: packet after packet, each handed over once read whole.
#pragma once

#include <cstdint>
#include <functional>

#include "game/network/roompacket/CBase.h"

namespace Network::RoomPacket {

// handler(sender, id, packet) for each packet, in order. Ids below 64 and unknown ids are skipped a
// byte at a time, and so are host packets (64 to 127) unless senderIsHost. A packet that is cut short
// or whose counts do not fit the bytes left ends the walk: the answer is then false.
using PacketHandler = std::function<void(uint64_t sender, uint8_t id, const CBase& packet)>;
bool WalkMessage(const void* data, uint32_t size, uint64_t sender, bool senderIsHost,
                 const PacketHandler& handler);

}  // namespace Network::RoomPacket
