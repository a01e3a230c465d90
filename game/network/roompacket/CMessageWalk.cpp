/*
 * Splits a received message into typed packets and passes them to a handler one at a time.
 * WalkMessage reads an id byte and filters it by range and sender, then ReadPacket builds the
 * matching packet, whose constructor moves the stream past its fields to the next id.
 */
#include "game/network/roompacket/CMessageWalk.h"

#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"

namespace Network::RoomPacket {
namespace {

// Returns null for an unknown id without touching the stream. A new packet type needs a case here,
// or its fields will be walked as if they were ids.
std::unique_ptr<CBase> ReadPacket(uint8_t id, CBaseStreamIn& in) {
  switch (id) {
    case Host::CPeerConnected::kId:
      return std::make_unique<Host::CPeerConnected>(in);
    case Host::CPeerConnectingPlayers::kId:
      return std::make_unique<Host::CPeerConnectingPlayers>(in);
    case Host::CConnectionRefused::kId:
      return std::make_unique<Host::CConnectionRefused>(in);
    case Host::CRoomData::kId:
      return std::make_unique<Host::CRoomData>(in);
    case Host::CAddPlayer::kId:
      return std::make_unique<Host::CAddPlayer>(in);
    case Host::CRemovePlayer::kId:
      return std::make_unique<Host::CRemovePlayer>(in);
    case Host::CMigrationComplete::kId:
      return std::make_unique<Host::CMigrationComplete>(in);
    case Host::CAddPlayerFailed::kId:
      return std::make_unique<Host::CAddPlayerFailed>(in);
    case Host::CSetReady::kId:
      return std::make_unique<Host::CSetReady>(in);
    case Host::CCreateMatch::kId:
      return std::make_unique<Host::CCreateMatch>(in);
    case Host::CStartMatch::kId:
      return std::make_unique<Host::CStartMatch>(in);
    case Host::CMatchEnding::kId:
      return std::make_unique<Host::CMatchEnding>(in);
    case Client::CInitialConnection::kId:
      return std::make_unique<Client::CInitialConnection>(in);
    case Client::CMatchState::kId:
      return std::make_unique<Client::CMatchState>(in);
    case Client::CAddPlayer::kId:
      return std::make_unique<Client::CAddPlayer>(in);
    case Client::CRemovePlayer::kId:
      return std::make_unique<Client::CRemovePlayer>(in);
    case Client::CSetReady::kId:
      return std::make_unique<Client::CSetReady>(in);
    case Client::CLoadedMatch::kId:
      return std::make_unique<Client::CLoadedMatch>(in);
    case Client::CStartedMatch::kId:
      return std::make_unique<Client::CStartedMatch>(in);
    case Client::CEndedMatch::kId:
      return std::make_unique<Client::CEndedMatch>(in);
    default:
      return nullptr;
  }
}

}  // namespace

bool WalkMessage(const void* data, uint32_t size, uint64_t sender, bool senderIsHost,
                 const PacketHandler& handler) {
  // An empty message is valid even with a null pointer, so this test comes before the null test.
  if (size == 0) return true;
  if (data == nullptr) return false;
  CBaseMemoryStreamIn in(data, size, false, false);
  while (in.Tell() < size) {
    uint8_t id = 0;
    if (!in.Read(&id, 1)) return false;
    // Only the id byte has been consumed here, so the byte after it is tried as the next id. Ids
    // from 128 pass whether or not the sender is the host.
    if (id < 64 || (id < 128 && !senderIsHost)) continue;
    std::unique_ptr<CBase> packet = ReadPacket(id, in);
    if (!packet) continue;
    // Packets earlier in the message have already been handled by now; a false result does not
    // undo them.
    if (!packet->IsValid()) return false;
    // The packet is destroyed at the end of this pass, so a handler must copy what it wants to
    // keep. With an empty handler the walk only checks the message.
    if (handler) handler(sender, id, *packet);
  }
  return true;
}

}  // namespace Network::RoomPacket
