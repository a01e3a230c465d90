// Feeds any bytes to the logic section reader of a level (markers, routes, embedded navigation block),
// then runs the queries the rules make on what was read.
#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "tools/levelwriter/CLevelSectionWriter.h"

// The input is read as a level section over a navigation mesh that starts empty, and the objects
// found are asked for a point test, an anchor point and their yaw. The result of the read is not
// used, so the queries run on whatever the level holds afterwards. The seeds cover section
// versions 1 to 5, each with a filled object, a default one and a path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 1048576 bytes are skipped to bound time and memory; one of exactly that size
  // still runs.
  if (size > (1u << 20)) return 0;
  Navigation::CNavMeshRECAST mesh("fuzz");
  Logic::CLevel level(&mesh, 11);
  // The size is tested before data[0] is touched, which keeps an empty input from being read. The
  // top bit of the first byte selects swapped byte order, so 0x85 swaps and 0x05 does not, and the
  // byte stays part of the section.
  CBaseMemoryStreamIn in(data, static_cast<uint32_t>(size), false, size > 0 && (data[0] & 0x80));
  level.Read(in, "levels\\fuzz.lvl", nullptr);
  std::vector<Logic::CObject*> objects;
  for (int16_t t = 0; t < 12; ++t) level.GetObjectsOfType(t, objects);
  for (Logic::CObject* o : objects) {
    o->ContainsPoint(CMatVector3(1, 1, 1));
    o->GetAnchorPoint(0);
    o->GetYaw();
  }
  std::vector<uint32_t> ids;
  level.CollectEntityIds(ids);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (uint32_t version : {1u, 2u, 3u, 4u, 5u}) {
    CLevelSectionRecord s;
    s.version = version;
    s.nameTable = {{"a", 1}};
    CLevelObjectRecord o;
    o.name = "Door_1";
    o.type = 6;
    o.idLists[0] = {5, 7};
    s.objects = {o, CLevelObjectRecord{}};
    CLevelPathRecord p;
    p.key = "route";
    p.kindName = "patrol_a";
    p.points = {{1, 2, 3}};
    p.values = {{"wait", 2}};
    s.paths = {p};
    const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(s);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}
