// What the level-visual fuzz targets share: an in-memory archive under "fuzz\" with a scene resource (a
// tetrahedron with its shadow mesh), a clip, a cooked mesh and an effect file, mounted with file errors
// silenced, over the recording display, Bullet and the scripted effects library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CEftManager.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/cookedmesh/CFmtCookedMeshWriter.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/scenewriter/CSceneBuild.h"

inline std::string VisualFuzzBytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class VisualFuzzWorld {
 public:
  // False (and nothing to fuzz) when a step fails.
  bool Start() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;  // the call log would grow with every input
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return false;
    m_archiveBytes = Archive();
    m_archive = std::make_unique<CFsPak>(m_archiveBytes.data(), m_archiveBytes.size(), false);
    CFsFileSystem& files = CFsFileSystem::Instance();
    files.SetErrorCallback(nullptr, IgnoreFileError);
    if (!files.MountPak(m_archive.get())) return false;
    physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    GcxFake::Reset();
    GcxFake::ElementScript element;
    element.kind = GcxFake::Kind::kEmitter;
    GcxFake::CurrentScript().elements = {element};
    CEftManager::Create(false, 10.0f);
    CEftManager::Get()->AddSearchPath("fuzz");
    return physics->IsInitialized();
  }

  CPskMainNX* physics = nullptr;

 private:
  static void IgnoreFileError(void*, uint32_t, uint32_t, const std::string&) {}
  static std::string Archive() {
    CFmtPakWriter pak;
    SceneBuildDescription d;
    std::string error;
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n";
    ParseSceneDescription("meshfile 0\nsubmesh 1 0 0\n" + v + "shadow\n" + v, d, error);
    pak.AddFile("fuzz\\crate.crf", VisualFuzzBytes(BuildSceneResource(d)));
    SceneBuildClip clip;
    ParseClipDescription("clip 1 loop\ntrack root translation\nk 0 0 0 0\nk 1 0 1 0\n", clip, error);
    pak.AddFile("fuzz\\walk.caf", VisualFuzzBytes(BuildClipFile(clip)));
    CFmtCookedMesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    pak.AddFile("fuzz\\deck.cpx", VisualFuzzBytes(CFmtCookedMeshWriter::Write(mesh)));
    pak.AddFile("fuzz\\spark.fx", "effect");
    return pak.Write(false);
  }

  std::string m_archiveBytes;
  std::unique_ptr<CFsPak> m_archive;
};
