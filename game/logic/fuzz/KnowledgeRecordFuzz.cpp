// Feeds any bytes to the knowledge reader; whatever it appended is aged, shared into a second knowledge
// and written again.
#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/tactical/CKnowledge.h"

using namespace Logic::BK;

// The result of the read is not tested, so entries appended before a record broke off go through
// the same steps as those of a complete one. Both knowledges end up in one output stream. The seed
// holds one seen player and one item, so it covers both kinds of entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  CKnowledge knowledge(0, -1, nullptr);
  ReadObject(in, knowledge);
  // Ageing comes before sharing, so the second knowledge is offered the entries as they stand
  // after 6 s.
  knowledge.Update(6.0f);
  CKnowledge other(2, 5, nullptr);
  CKnowledge::ShareKnowledge(other, knowledge, true);
  CBaseMemoryStreamOut out;
  WriteObject(out, knowledge);
  WriteObject(out, other);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CKnowledge knowledge(2, 7, nullptr);
  CKnowledgePlayer player;
  player.observedId = 3;
  player.kind = PERCEIVED_SEEN;
  player.side = 0;
  player.age = 1.0f;
  knowledge.UpdatePlayer(player);
  CKnowledgeItem item;
  item.itemId = 4;
  item.kind = 7;
  knowledge.UpdateItem(item);
  CBaseMemoryStreamOut out;
  WriteObject(out, knowledge);
  seeds.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}
