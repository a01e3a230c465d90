#include "tools/scenewriter/CSceneBuild.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"

namespace {

constexpr uint16_t kSceneBuildMonoColor = 0xF8F1;
constexpr uint32_t kSceneBuildDiffuse = 0x64666673;  // "dffs"

bool SceneBuildCheckMesh(const SceneBuildMesh& m, const std::string& what, std::string& error) {
  if (m.indices.empty()) {
    error = what + ": no triangles";
    return false;
  }
  for (uint32_t i : m.indices)
    if (i >= m.positions.size()) {
      error = what + ": triangle index " + std::to_string(i) + " beyond its " + std::to_string(m.positions.size()) +
              " vertices";
      return false;
    }
  return true;
}

}  // namespace

bool ParseSceneDescription(const std::string& text, SceneBuildDescription& out, std::string& error) {
  out = SceneBuildDescription();
  SceneBuildMesh* current = nullptr;
  std::string currentName;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& message) {
    error = "line " + std::to_string(number) + ": " + message;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "meshfile") {
      SceneBuildDescription::Variant v;
      if (!(in >> v.quality) || v.quality > 7) return fail("meshfile needs a quality of 0 to 7");
      out.variants.push_back(v);
      current = nullptr;
    } else if (word == "submesh") {
      if (out.variants.empty()) return fail("submesh outside a meshfile");
      SceneBuildDescription::SubMesh s;
      if (!(in >> s.color[0] >> s.color[1] >> s.color[2])) return fail("submesh needs a colour");
      out.variants.back().subMeshes.push_back(s);
      current = &out.variants.back().subMeshes.back().mesh;
      currentName = "submesh";
    } else if (word == "shadow") {
      if (out.variants.empty()) return fail("shadow outside a meshfile");
      if (out.variants.back().hasShadow) return fail("a second shadow mesh");
      out.variants.back().hasShadow = true;
      current = &out.variants.back().shadow;
      currentName = "shadow";
    } else if (word == "group") {
      if (out.variants.empty()) return fail("group outside a meshfile");
      SceneBuildDescription::Group g;
      if (!(in >> g.first >> g.count >> g.name) || g.first > 254 || g.count > 255 || g.name.size() > 95)
        return fail("group needs a first sub-mesh, a count and a name of at most 95 characters");
      if (out.variants.back().groups.size() == 50) return fail("more than 50 groups");
      out.variants.back().groups.push_back(g);
    } else if (word == "geomesh") {
      SceneBuildDescription::Geometry g;
      in >> g.name;
      if (out.geometry.empty() != g.name.empty()) return fail("the first geomesh has no name, the others one");
      out.geometry.push_back(g);
      current = &out.geometry.back().mesh;
      currentName = g.name.empty() ? "geomesh" : g.name;
    } else if (word == "v") {
      std::array<float, 3> p{};
      if (!current) return fail("vertex outside a mesh");
      if (!(in >> p[0] >> p[1] >> p[2]) || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return fail("vertex needs three numbers");
      current->positions.push_back(p);
    } else if (word == "t") {
      uint32_t a, b, c;
      if (!current) return fail("triangle outside a mesh");
      if (!(in >> a >> b >> c)) return fail("triangle needs three indices");
      current->indices.insert(current->indices.end(), {a, b, c});
    } else {
      return fail("unknown word '" + word + "'");
    }
  }
  if (out.variants.empty() && out.geometry.empty()) {
    error = "nothing to build";
    return false;
  }
  for (const auto& v : out.variants) {
    if (v.subMeshes.empty()) {
      error = "a meshfile without sub-meshes";
      return false;
    }
    for (const auto& s : v.subMeshes)
      if (!SceneBuildCheckMesh(s.mesh, "submesh", error)) return false;
    if (v.hasShadow && !SceneBuildCheckMesh(v.shadow, "shadow", error)) return false;
    if (v.hasShadow && v.shadow.positions.size() > 0xFFFF) {
      error = "shadow: more than 65535 vertices";
      return false;
    }
  }
  for (const auto& g : out.geometry) {
    if (!SceneBuildCheckMesh(g.mesh, g.name.empty() ? "geomesh" : g.name, error)) return false;
    if (g.mesh.positions.size() > 0xFFFF) {
      error = "geomesh: more than 65535 vertices";
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> BuildSceneResource(const SceneBuildDescription& d) {
  CChunkFileWriter writer;
  for (const auto& v : d.variants) {
    MeshFileDescription file;
    file.version = 6;
    // The model bounds hold every sub-mesh's vertices (the parser makes sure there is one).
    file.boxMin = file.boxMax = v.subMeshes[0].mesh.positions[0];
    for (const auto& s : v.subMeshes)
      for (const auto& p : s.mesh.positions)
        for (int k = 0; k < 3; ++k) {
          file.boxMin[k] = std::min(file.boxMin[k], p[k]);
          file.boxMax[k] = std::max(file.boxMax[k], p[k]);
        }
    for (const auto& s : v.subMeshes) {
      MeshFileDescription::SubMesh sub;
      sub.mesh = MakeStaticMesh(s.mesh.positions, s.mesh.indices, PositionStream(s.mesh.positions));
      sub.material = CMaterialStreamWriter(kSceneBuildMonoColor)
                         .AddColor(kSceneBuildDiffuse, s.color[0], s.color[1], s.color[2])
                         .Write();
      sub.groupValue = uint32_t(file.subMeshes.size());
      file.subMeshes.push_back(std::move(sub));
    }
    if (v.hasShadow) {
      file.hasShadowMesh = true;
      file.shadowMesh = MakeStaticMesh(v.shadow.positions, v.shadow.indices, PositionStream(v.shadow.positions));
      ComputeShadowData(file);
    }
    for (const auto& g : v.groups) file.groups.push_back({uint8_t(g.first), uint8_t(g.count), g.name});
    writer.Root().Add("meshfile", WriteMeshFileChunk(file), v.quality);
  }
  if (!d.geometry.empty()) {
    auto chunkOf = [](const SceneBuildMesh& m) {
      std::vector<uint16_t> indices(m.indices.begin(), m.indices.end());
      std::vector<std::array<float, 4>> positions;
      for (const auto& p : m.positions) positions.push_back({p[0], p[1], p[2], 1.0f});
      return WriteGeometryMeshChunk(indices, positions);
    };
    CChunkFileWriter::Chunk& root = writer.Root().Add("geomesh", chunkOf(d.geometry[0].mesh));
    for (size_t i = 1; i < d.geometry.size(); ++i) root.Add(d.geometry[i].name, chunkOf(d.geometry[i].mesh));
  }
  return writer.Write();
}
