// Fuzz target of the chunk file table: read, then every lookup and walk a resource makes, touching each
// chunk's bytes, with the joint map and skin info read from their chunks.
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/scene/CScnChunkTable.h"
#include "engine/scene/CScnSkinning.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CSkinningChunkWriter.h"

// Covers the table's special cases: one name used twice with different third arguments, chunks
// nested below geomesh down to a grandchild, and a joint map with an empty list between two filled
// ones.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CChunkFileWriter w;
  w.Root().Add("meshfile", {1, 2, 3}, 3);
  w.Root().Add("meshfile", {4}, 1);
  w.Root().Add("jointmap", WriteJointMapChunk({{1, 2}, {}, {3}}), 2);
  w.Root().Add("skeleton", {7});
  w.Root().Add("skininfo", WriteSkinInfoChunk({{{1, 0, 0, 0}, {0, 1, 2, 3}}}));
  auto& geo = w.Root().Add("geomesh", {9});
  geo.Add("collisionShape", {10}).Add("a", {11});
  geo.Add("occlusionShape", {12});
  const std::vector<uint8_t> file = w.Write();
  seeds.emplace_back(file.begin(), file.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScnChunkTable table;
  // Nothing below runs on a table the reader refused.
  if (!ReadChunkTable(data, size, table)) return 0;
  volatile uint32_t sum = 0;
  for (const char* name :
       {"meshfile", "jointmap", "skeleton", "skininfo", "geomesh", "geomesh/collisionShape"}) {
    // The result is 0 when the name is missing, and the walk then starts from 0 rather than being
    // skipped.
    const uint32_t start = FindChunk(name, table);
    // Modes 0 to 7 are all the combinations of the three low bits.
    for (uint32_t mode = 0; mode < 8; ++mode) {
      CScnChunkIterator it(table, mode, start);
      while (it.Next()) {
        const uint8_t* p = table.GetChunkData(it.GetIndex());
        // Reading up to dataSize turns an entry that claims more bytes than the input holds into
        // an out-of-bounds read, which a memory sanitizer reports.
        for (uint32_t k = 0; k < it.GetEntry().dataSize; ++k) sum = sum + p[k];
      }
    }
  }
  for (const char* name : {"jointmap", "skininfo"}) {
    const uint32_t i = FindChunk(name, table);
    if (i == 0) continue;
    // The stream ends with the chunk, so a reader that wants more fails instead of running into
    // the next chunk.
    CBaseMemoryStreamIn chunk(table.GetChunkData(i), table.entries[i].dataSize, false, false);
    // The first letter is enough to tell the two names apart.
    if (name[0] == 'j') {
      CScnJointMap map;
      if (map.Read(chunk))
        for (size_t l = 0; l < map.GetListCount(); ++l)
          for (uint16_t j : map.GetList(l)) sum = sum + j;
    } else {
      CScnSkinInfo info;
      if (info.Read(chunk))
        for (const CScnSkinVertex& v : info.GetVertices()) sum = sum + uint32_t(v.bones[0]);
    }
  }
  return 0;
}
