// gridbuild: builds a level's cover grid and writes it as a ".ngrid" file. The level's logic section
// gives the navigation mesh; the boxes of its navbuild scene stand in the physics as static bodies, so the
// cover probes hit the level's walls.
//
//   gridbuild [--big-endian] section.logic scene.txt out.ngrid
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/tactical/CGrid.h"
#include "tools/gridbuild/CGridWriter.h"

namespace {

// Every "box" line of the scene: min x y z, max x y z.
std::vector<std::pair<CMatVector3, CMatVector3>> ReadSceneBoxes(std::istream& scene) {
  std::vector<std::pair<CMatVector3, CMatVector3>> boxes;
  std::string line;
  while (std::getline(scene, line)) {
    std::istringstream in(line);
    std::string word;
    CMatVector3 lo, hi;
    if (in >> word && word == "box" && in >> lo.x >> lo.y >> lo.z >> hi.x >> hi.y >> hi.z)
      boxes.emplace_back(lo, hi);
  }
  return boxes;
}

}  // namespace

int main(int argc, char** argv) {
  bool big = false;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--big-endian") {
    big = true;
    ++arg;
  }
  if (argc - arg != 3) {
    std::cerr << "usage: gridbuild [--big-endian] section.logic scene.txt out.ngrid\n";
    return 2;
  }
  std::ifstream sectionFile(argv[arg], std::ios::binary);
  std::ifstream sceneFile(argv[arg + 1]);
  if (!sectionFile || !sceneFile) {
    std::cerr << "gridbuild: cannot read " << (sectionFile ? argv[arg + 1] : argv[arg]) << "\n";
    return 1;
  }
  const std::vector<uint8_t> section((std::istreambuf_iterator<char>(sectionFile)),
                                     std::istreambuf_iterator<char>());

  CPskMain* physics = CPskMain::Create(CMatVector3(0, -92, 0));
  g_pPskMain = physics;
  CPskMaterial* material = physics->CreateMaterial("gridbuild");
  for (const auto& [lo, hi] : ReadSceneBoxes(sceneFile)) {
    CPskActorLayout* layout = physics->CreateActorLayout("box", true, false, 0);
    layout->AddBox(material, (hi - lo) * 0.5f, CMatMatrix43());
    physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), (lo + hi) * 0.5f));
    layout->Release();
  }
  int result = 0;
  {
    Navigation::CNavMeshRECAST mesh("level");
    Logic::CLevel level(&mesh, 11);
    CBaseMemoryStreamIn in(section.data(), static_cast<uint32_t>(section.size()), false, false);
    if (!level.Read(in, argv[arg], nullptr)) {
      std::cerr << "gridbuild: " << argv[arg] << " is no logic section\n";
      result = 1;
    } else {
      Logic::BK::CGrid grid(&mesh);
      grid.Build();
      CBaseMemoryStreamOut out;
      out.SetSwap(big);
      WriteGridFile(out, grid);
      std::ofstream file(argv[arg + 2], std::ios::binary);
      file.write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
      if (!file) {
        std::cerr << "gridbuild: cannot write " << argv[arg + 2] << "\n";
        result = 1;
      }
    }
  }
  g_pPskMain = nullptr;
  physics->Release();
  return result;
}
