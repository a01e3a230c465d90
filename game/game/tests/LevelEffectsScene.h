// The level effect tests' and fuzz target's stand-ins: a water scene that answers what its user scripts,
// and a terrain of 2 x 2 patches of 4 x 4 cells with the four layers stone, mud, sand and water.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/visual/CWaterScene.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

// Answers every query with the scripted hit, or no water.
class ScriptedWater : public Visual::CWaterScene {
 public:
  ScriptedWater() : CWaterScene(nullptr, nullptr, Empty(), 0) {}
  bool QueryWater(const CMatBox& box, const CMatMatrix43& transform, Visual::CWaterHit& out) override {
    ++queries;
    lastBox = box;
    lastTransform = transform;
    if (!wet) return false;
    out = hit;
    return true;
  }
  bool wet = true;
  Visual::CWaterHit hit;
  int queries = 0;
  CMatBox lastBox;
  CMatMatrix43 lastTransform;

 private:
  // A water part without instances.
  static CBaseMemoryStreamIn& Empty() {
    static const uint8_t bytes[5] = {0, 0, 0, 0, 0};
    static CBaseMemoryStreamIn in(bytes, 5, false, false);
    in.Seek(0);
    in.ClearFailed();
    return in;
  }
};

// The patches lie at (0, 0), (20, 0), (0, 20), (20, 20) in cells of 5 units, every cell on layer 0.
inline CFmtTerrainWorld LevelEffectsTerrain() {
  CFmtTerrainWorld w;
  for (const char* name : {"stone", "mud", "sand", "water"}) {
    CFmtTerrainPattern p;
    p.physicsMaterial = name;
    w.patterns.patterns.push_back(p);
  }
  uint32_t id = 1;
  for (float z : {0.0f, 20.0f})
    for (float x : {0.0f, 20.0f}) {
      CFmtTerrainPatch p;
      p.id = id++;
      p.columns = 4;
      p.rows = 4;
      p.origin[0] = x;
      p.origin[2] = z;
      p.heights.assign(25, 0);
      p.cellLayers.assign(16, 0);
      p.links.assign(16, {255, 0, 255, 0});
      for (int l = 0; l < 4; ++l) p.patterns[l] = uint16_t(l);
      p.FitBox();
      p.boxMin[1] = -10;
      p.boxMax[1] = 10;
      w.patches.push_back(p);
    }
  return w;
}
