/*
 * Turns text descriptions into a scene resource or a clip file. ParseSceneDescription reads the
 * lines into a description and then checks meshes, weights and limits as a whole;
 * BuildSceneResource repeats none of these checks and relies on them for its indexing, divisions
 * and narrowing casts. With a skeleton, sub-meshes are flattened, lit and skinned, and skeleton,
 * joint map and skin chunks join the meshes in the chunk tree. ParseClipDescription and
 * BuildClipFile are the matching pair for animation, and SceneBuildWarnings reports shadow mesh
 * edges that the shadow edge list will lack.
 */
#include "tools/scenewriter/CSceneBuild.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "tools/formats/CFmtDescriptionLines.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/scenewriter/CChunkFileWriter.h"
#include "tools/scenewriter/CMeshFileWriter.h"
#include "tools/scenewriter/CSkinningChunkWriter.h"

namespace {

// Passed to the material writer: the first for sub-meshes of a scene without a skeleton, the
// second for skinned ones, which also get a specular colour and an alpha scalar.
constexpr uint16_t kSceneBuildMonoColor = 0xF8F1;
constexpr uint16_t kSceneBuildSingleColor = 0xF8F0;
constexpr uint32_t kSceneBuildDiffuse = 0x64666673;   // "dffs"
constexpr uint32_t kSceneBuildSpecular = 0x7370636C;  // "spcl"
constexpr uint32_t kSceneBuildAlpha = 0x63737431;     // "cst1"

// The mesh with a vertex of its own for every triangle corner, weights copied.
SceneBuildMesh SceneBuildFlatMesh(const SceneBuildMesh& m) {
  SceneBuildMesh flat;
  for (uint32_t i : m.indices) {
    // Taken before the push, so the new indices simply run 0, 1, 2 and so on, three per triangle
    // in the old order.
    flat.indices.push_back(uint32_t(flat.positions.size()));
    flat.positions.push_back(m.positions[i]);
    flat.weights.push_back(i < m.weights.size() ? m.weights[i]
                                                : std::vector<std::pair<std::string, float>>());
  }
  return flat;
}

// The cross product of the sides a to b and a to c, so swapping two corners flips the normal.
std::array<float, 3> SceneBuildFaceNormal(const std::array<float, 3>& a, const std::array<float, 3>& b,
                                          const std::array<float, 3>& c) {
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  std::array<float, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A triangle without area gets a unit normal pointing along y, so the lit stream never holds a
  // zero or NaN normal. ComputeShadowData leaves such a normal at zero instead.
  if (length > 0.0f)
    for (float& f : n) f /= length;
  else
    n = {0, 1, 0};
  return n;
}

bool SceneBuildCheckMesh(const SceneBuildMesh& m, const std::string& what, std::string& error) {
  if (m.indices.empty()) {
    error = what + ": no triangles";
    return false;
  }
  // Indices are unsigned, so the upper bound is the only one to test. The flattening and the
  // shadow computation read positions by these indices without checking again.
  for (uint32_t i : m.indices)
    if (i >= m.positions.size()) {
      error = what + ": triangle index " + std::to_string(i) + " beyond its " +
              std::to_string(m.positions.size()) + " vertices";
      return false;
    }
  return true;
}

// With a skeleton every vertex needs weights of known bones; without one no vertex may have any.
bool SceneBuildCheckWeights(const SceneBuildDescription& d, const SceneBuildMesh& m, bool needed,
                            const std::string& what, std::string& error) {
  for (size_t v = 0; v < m.weights.size(); ++v) {
    const auto& w = m.weights[v];
    if (!d.hasSkeleton && !w.empty()) {
      error = what + ": weights without a skeleton";
      return false;
    }
    // With needed false a vertex may go without weights, but weights that are given must still
    // name known bones.
    if (needed && w.empty()) {
      error = what + ": vertex " + std::to_string(v) + " has no weights";
      return false;
    }
    for (const auto& entry : w) {
      const std::string& bone = entry.first;
      if (std::none_of(d.bones.begin(), d.bones.end(),
                       [&](const SceneBuildBone& b) { return b.name == bone; })) {
        error = what + ": vertex " + std::to_string(v) + " names an unknown bone '" + bone + "'";
        return false;
      }
    }
  }
  return true;
}

// A vertex's weights scaled to sum 1, with their bones.
struct SceneBuildInfluence {
  int count = 0;
  // Slots from count on keep bone 0 and weight 0.
  uint32_t bones[4] = {};
  float weights[4] = {};
};

// Divides each weight by the sum, so weights of 3 and 1 become 0.75 and 0.25. The list may hold
// four entries at most and must not sum to zero, both of which the parser ensures. An unknown bone
// makes at() throw, and an empty list gives a count of 0 without any division.
SceneBuildInfluence SceneBuildInfluenceOf(const std::vector<std::pair<std::string, float>>& w,
                                          const std::map<std::string, uint32_t>& boneIndex) {
  SceneBuildInfluence out;
  float sum = 0.0f;
  for (const auto& p : w) sum += p.second;
  for (const auto& [bone, weight] : w) {
    out.bones[out.count] = boneIndex.at(bone);
    out.weights[out.count] = weight / sum;
    ++out.count;
  }
  return out;
}

// The skinning stream of format 0xC: weight bytes, then index bytes. Weights 0-2 are rounded and the
// fourth is what they leave; with fewer than four bones the rest goes to the first.
MeshStreamRecord SceneBuildSkinStream(const std::vector<SceneBuildInfluence>& influences,
                                      const std::vector<uint8_t>* jointOf = nullptr) {
  MeshStreamRecord stream;
  stream.format = 0xC;
  stream.stride = 8;
  for (const SceneBuildInfluence& in : influences) {
    uint8_t weights[4] = {}, indices[4] = {};
    int used = 0;
    // Four weights of 0.25 are 63.75 each in bytes: the first three round to 64 and the fourth
    // gets 255 - 192 = 63, so the total stays 255.
    for (int k = 0; k < 3; ++k) {
      weights[k] = uint8_t(std::lround(in.weights[k] * 255.0f));
      used += weights[k];
    }
    // Rounding can overshoot: two weights of 0.5 become 128 each, 256 together. The max then gives
    // 0, where a plain -1 would wrap to 255 in the byte.
    weights[3] = uint8_t(std::max(0, 255 - used));
    for (int k = 0; k < 4; ++k) {
      // Unused slots repeat the first bone, so whatever rounding leaves in the fourth weight still
      // moves the vertex with a bone it has.
      const uint32_t bone = k < in.count ? in.bones[k] : in.bones[0];
      // With jointOf the byte is a position in the sub-mesh's joint list; without it, it is the
      // bone's number in the skeleton, which fits because the parser stops at 255 bones.
      indices[k] = jointOf ? (*jointOf)[bone] : uint8_t(bone);
    }
    stream.bytes.insert(stream.bytes.end(), weights, weights + 4);
    stream.bytes.insert(stream.bytes.end(), indices, indices + 4);
  }
  return stream;
}

// Reads up to four numbers and succeeds if there are at least as many as asked for. Slots without
// a number keep what the caller had in them, and a failure may leave the first ones already
// overwritten.
bool SceneBuildParseKeyValues(std::istringstream& in, float* v, int least) {
  int n = 0;
  for (float f; n < 4 && in >> f; ++n) {
    if (!std::isfinite(f)) return false;
    v[n] = f;
  }
  return n >= least;
}

}  // namespace

// Reads one statement per line, where v, w and t lines apply to the mesh opened last. Checks that
// need the whole text wait until after the loop, so a triangle may come before its vertices and a
// skeleton after the meshes that use its bones. On failure out holds what was read so far and
// should not be built.
bool ParseSceneDescription(const std::string& text, SceneBuildDescription& out, std::string& error) {
  out = SceneBuildDescription();
  // Points into the vectors of out, which may move their elements when they grow. Each branch that
  // adds a variant, sub-mesh or geometry therefore resets or clears it at once.
  SceneBuildMesh* current = nullptr;
  std::string currentName;
  CFmtDescriptionLines lines(text, error);
  const auto fail = [&](const std::string& message) { return lines.Fail(message); };
  std::istringstream in;
  std::string word;
  while (lines.Next(word, in)) {
    if (word == "meshfile") {
      SceneBuildDescription::Variant v;
      // The quality has three bits in the chunk's entry, hence the limit of 7.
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
      // A first of 255 is kept out because 0xFF is the byte the group table's terminator starts
      // with, and 95 characters leave room for the closing zero in the 96-byte name field.
      if (!(in >> g.first >> g.count >> g.name) || g.first > 254 || g.count > 255 || g.name.size() > 95)
        return fail("group needs a first sub-mesh, a count and a name of at most 95 characters");
      // The mesh writer stores 50 groups and would drop further ones silently.
      if (out.variants.back().groups.size() == 50) return fail("more than 50 groups");
      out.variants.back().groups.push_back(g);
    } else if (word == "geomesh") {
      SceneBuildDescription::Geometry g;
      in >> g.name;
      // The first geomesh becomes the chunk named "geomesh" and later ones become its children
      // under their own names, so a name is refused on the first and required on the rest.
      if (out.geometry.empty() != g.name.empty())
        return fail("the first geomesh has no name, the others one");
      out.geometry.push_back(g);
      current = &out.geometry.back().mesh;
      currentName = g.name.empty() ? "geomesh" : g.name;
    } else if (word == "v") {
      std::array<float, 3> p{};
      if (!current) return fail("vertex outside a mesh");
      if (!(in >> p[0] >> p[1] >> p[2]) || !std::isfinite(p[0]) || !std::isfinite(p[1]) ||
          !std::isfinite(p[2]))
        return fail("vertex needs three numbers");
      current->positions.push_back(p);
      // Adds an empty weight list with each position, so both vectors keep the same length and
      // weights[v] belongs to vertex v.
      current->weights.emplace_back();
    } else if (word == "skeleton") {
      if (out.hasSkeleton) return fail("a second skeleton");
      std::string kind;
      in >> kind;
      if (!kind.empty() && kind != "rigid") return fail("skeleton takes nothing or 'rigid'");
      out.hasSkeleton = true;
      out.skeletonFlag = kind == "rigid" ? 0 : 1;
      // Closes the open mesh: vertex, weight and triangle lines after this need a new mesh line
      // first.
      current = nullptr;
    } else if (word == "bone") {
      if (!out.hasSkeleton) return fail("bone outside a skeleton");
      SceneBuildBone b;
      std::string parent;
      if (!(in >> b.name >> parent >> b.position[0] >> b.position[1] >> b.position[2]) ||
          !std::isfinite(b.position[0]) || !std::isfinite(b.position[1]) || !std::isfinite(b.position[2]))
        return fail("bone needs a name, a parent and a position");
      for (const SceneBuildBone& other : out.bones)
        if (other.name == b.name) return fail("a second bone '" + b.name + "'");
      // A dash marks a bone without a parent. Any other parent must already be listed, so a
      // parent's index is always below its child's and no cycle can form.
      if (parent != "-") {
        const auto it = std::find_if(out.bones.begin(), out.bones.end(),
                                     [&](const SceneBuildBone& other) { return other.name == parent; });
        if (it == out.bones.end())
          return fail("bone '" + b.name + "': its parent '" + parent + "' is not an earlier bone");
        b.parent = int32_t(it - out.bones.begin());
      }
      // Keeps the highest bone index at 254, since the skinning streams store bones as bytes.
      if (out.bones.size() == 255) return fail("more than 255 bones");
      out.bones.push_back(b);
    } else if (word == "w") {
      if (!current || current->positions.empty()) return fail("weights outside a vertex");
      auto& w = current->weights.back();
      // An empty list means that no weight line has come yet; a completed line always leaves at
      // least one entry.
      if (!w.empty()) return fail("a second weight line for one vertex");
      std::string bone;
      float weight = 0.0f, sum = 0.0f;
      while (in >> bone) {
        if (!(in >> weight) || !std::isfinite(weight) || weight < 0.0f)
          return fail("a bone's weight must be a number of 0 or more");
        if (w.size() == 4) return fail("more than four bones on a vertex");
        w.emplace_back(bone, weight);
        sum += weight;
      }
      // The weights are later divided by their sum, so a line whose weights are all zero has to
      // fail here. Single zeros beside a positive weight are fine.
      if (w.empty() || !(sum > 0.0f)) return fail("weights need a bone and a weight above 0");
    } else if (word == "t") {
      uint32_t a, b, c;
      if (!current) return fail("triangle outside a mesh");
      if (!(in >> a >> b >> c)) return fail("triangle needs three indices");
      // Stored unchecked, as vertices may still follow; SceneBuildCheckMesh compares the indices
      // with the final vertex count.
      current->indices.insert(current->indices.end(), {a, b, c});
    } else {
      return fail("unknown word '" + word + "'");
    }
  }
  if (out.variants.empty() && out.geometry.empty()) {
    error = "nothing to build";
    return false;
  }
  if (out.hasSkeleton && out.bones.empty()) {
    error = "a skeleton without bones";
    return false;
  }
  for (const auto& v : out.variants) {
    if (v.subMeshes.empty()) {
      error = "a meshfile without sub-meshes";
      return false;
    }
    for (const auto& s : v.subMeshes)
      if (!SceneBuildCheckMesh(s.mesh, "submesh", error) ||
          !SceneBuildCheckWeights(out, s.mesh, out.hasSkeleton, "submesh", error))
        return false;
    if (v.hasShadow && (!SceneBuildCheckMesh(v.shadow, "shadow", error) ||
                        !SceneBuildCheckWeights(out, v.shadow, out.hasSkeleton, "shadow", error)))
      return false;
    // The shadow edge records hold 16-bit vertex numbers, so larger meshes would have their edges
    // cut to wrong vertices. Sub-meshes need no such limit, as their records switch to 32-bit
    // indices.
    if (v.hasShadow && v.shadow.positions.size() > 0xFFFF) {
      error = "shadow: more than 65535 vertices";
      return false;
    }
  }
  for (const auto& g : out.geometry) {
    const std::string what = g.name.empty() ? "geomesh" : g.name;
    // Only the first geomesh must have weights, because the skininfo chunk is built from that one
    // alone.
    if (!SceneBuildCheckMesh(g.mesh, what, error) ||
        !SceneBuildCheckWeights(out, g.mesh, out.hasSkeleton && &g == &out.geometry[0], what, error))
      return false;
    // Geometry chunks always use 16-bit indices.
    if (g.mesh.positions.size() > 0xFFFF) {
      error = "geomesh: more than 65535 vertices";
      return false;
    }
  }
  return true;
}

// Needs a description that passed ParseSceneDescription: it reads the first position of the first
// sub-mesh, looks bones up by name and narrows indices without testing. Chunks are added to the
// tree in a fixed order, but the writer sorts them by name CRC, so the order here matters only
// among variants with the same name.
std::vector<uint8_t> BuildSceneResource(const SceneBuildDescription& d) {
  CChunkFileWriter writer;
  std::map<std::string, uint32_t> boneIndex;
  // Bone names are unique after parsing, so each maps to its place in the skeleton.
  for (uint32_t i = 0; i < d.bones.size(); ++i) boneIndex[d.bones[i].name] = i;
  auto influencesOf = [&](const SceneBuildMesh& m) {
    std::vector<SceneBuildInfluence> out;
    for (const auto& w : m.weights) out.push_back(SceneBuildInfluenceOf(w, boneIndex));
    return out;
  };
  if (d.hasSkeleton) {
    std::vector<SkeletonWriterBone> bones;
    for (const SceneBuildBone& b : d.bones) {
      SkeletonWriterBone w;
      w.name = b.name;
      w.parent = b.parent;
      // Unrotated at its position: the inverse bind moves model space back by it.
      for (int k = 0; k < 3; ++k) w.inverseBind[12 + k] = -b.position[k];
      bones.push_back(w);
    }
    SkeletonWriterOptions options;
    options.flag = d.skeletonFlag;
    writer.Root().Add("skeleton", WriteSkeletonChunk(bones, options));
  }
  for (const auto& v : d.variants) {
    std::vector<std::vector<uint16_t>> jointLists;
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
      // The unskinned form, with shared vertices and positions only. With a skeleton both mesh and
      // material are replaced below.
      sub.mesh = MakeStaticMesh(s.mesh.positions, s.mesh.indices, PositionStream(s.mesh.positions));
      sub.material = CMaterialStreamWriter(kSceneBuildMonoColor)
                         .AddColor(kSceneBuildDiffuse, s.color[0], s.color[1], s.color[2])
                         .Write();
      if (d.hasSkeleton) {
        // Skinned: every triangle corner its own vertex with the face's normal, for the lit material.
        const SceneBuildMesh flat = SceneBuildFlatMesh(s.mesh);
        std::vector<std::array<float, 3>> normals;
        // Indices come in threes from the parser, so each step covers one whole triangle and adds
        // three equal normals, one per flattened vertex.
        for (size_t i = 0; i < flat.indices.size(); i += 3) {
          const std::array<float, 3> n =
              SceneBuildFaceNormal(flat.positions[i], flat.positions[i + 1], flat.positions[i + 2]);
          normals.insert(normals.end(), {n, n, n});
        }
        // No uvs are passed, so StdStream writes (0, 0) for each vertex.
        sub.mesh = MakeStaticMesh(flat.positions, flat.indices, StdStream(flat.positions, normals, {}));
        sub.material = CMaterialStreamWriter(kSceneBuildSingleColor)
                           .AddColor(kSceneBuildDiffuse, s.color[0], s.color[1], s.color[2])
                           .AddColor(kSceneBuildSpecular, 0, 0, 0)
                           .AddScalar(kSceneBuildAlpha, 1)
                           .Write();
        // The sub-mesh's joints in the order its vertices first use them; its vertices index that list.
        const std::vector<SceneBuildInfluence> influences = influencesOf(flat);
        std::vector<uint16_t> joints;
        std::vector<uint8_t> jointOf(d.bones.size(), 0);
        for (const SceneBuildInfluence& in : influences)
          for (int k = 0; k < in.count; ++k)
            if (std::find(joints.begin(), joints.end(), in.bones[k]) == joints.end()) {
              // If the vertices use bones 7, 2 and 7 in turn, joints becomes {7, 2}, with
              // jointOf[7] = 0 and jointOf[2] = 1. Bones the sub-mesh does not use keep 0 in
              // jointOf but are never looked up.
              jointOf[in.bones[k]] = uint8_t(joints.size());
              joints.push_back(uint16_t(in.bones[k]));
            }
        sub.mesh.streams.push_back(SceneBuildSkinStream(influences, &jointOf));
        // One list per sub-mesh in the same order, so a list's position in the joint map is the
        // sub-mesh's index.
        jointLists.push_back(joints);
      }
      // Read before the push, so the value is the sub-mesh's own index: 0 for the first, 1 for the
      // next.
      sub.groupValue = uint32_t(file.subMeshes.size());
      file.subMeshes.push_back(std::move(sub));
    }
    if (v.hasShadow) {
      file.hasShadowMesh = true;
      file.shadowMesh =
          MakeStaticMesh(v.shadow.positions, v.shadow.indices, PositionStream(v.shadow.positions));
      // No joint list here, so the shadow mesh's index bytes are skeleton bone numbers. The skin
      // stream has to come second, because ComputeShadowData reads positions from the first.
      if (d.hasSkeleton) file.shadowMesh.streams.push_back(SceneBuildSkinStream(influencesOf(v.shadow)));
      ComputeShadowData(file);
    }
    // The casts lose nothing, as the parser limits both numbers to a byte.
    for (const auto& g : v.groups) file.groups.push_back({uint8_t(g.first), uint8_t(g.count), g.name});
    writer.Root().Add("meshfile", WriteMeshFileChunk(file), v.quality);
    // Carries the same quality as its meshfile, so each variant has a joint map of its own.
    if (d.hasSkeleton) writer.Root().Add("jointmap", WriteJointMapChunk(jointLists), v.quality);
  }
  if (d.hasSkeleton && !d.geometry.empty()) {
    std::vector<SkinVertexRecord> records;
    for (const SceneBuildInfluence& in : influencesOf(d.geometry[0].mesh)) {
      // One record per vertex of the first geomesh, with weights as floats that sum to about 1.
      // Slots the vertex does not use stay at weight 0 and bone 0.
      SkinVertexRecord r{{0, 0, 0, 0}, {0, 0, 0, 0}};
      for (int k = 0; k < in.count; ++k) {
        r.weights[k] = in.weights[k];
        r.bones[k] = int32_t(in.bones[k]);
      }
      records.push_back(r);
    }
    writer.Root().Add("skininfo", WriteSkinInfoChunk(records));
  }
  if (!d.geometry.empty()) {
    auto chunkOf = [](const SceneBuildMesh& m) {
      // Narrows to 16 bits, which the limit of 65535 vertices makes lossless.
      std::vector<uint16_t> indices(m.indices.begin(), m.indices.end());
      std::vector<std::array<float, 4>> positions;
      for (const auto& p : m.positions) positions.push_back({p[0], p[1], p[2], 1.0f});
      return WriteGeometryMeshChunk(indices, positions);
    };
    // The tree holds its chunks by unique_ptr, so this reference stays valid while children are
    // added beneath it.
    CChunkFileWriter::Chunk& root = writer.Root().Add("geomesh", chunkOf(d.geometry[0].mesh));
    for (size_t i = 1; i < d.geometry.size(); ++i) root.Add(d.geometry[i].name, chunkOf(d.geometry[i].mesh));
  }
  return writer.Write();
}

// Expects one clip line before the first track, then keys under each track and an optional tangent
// under each key. As with scenes, out is partly filled when this fails.
bool ParseClipDescription(const std::string& text, SceneBuildClip& out, std::string& error) {
  out = SceneBuildClip();
  CFmtDescriptionLines lines(text, error);
  bool haveClip = false;
  // The key that a tangent line applies to. It is set again after each push, which may move the
  // keys, and cleared by a new track so that a tangent cannot reach back into the previous one.
  ClipWriterKey* key = nullptr;
  const auto fail = [&](const std::string& message) { return lines.Fail(message); };
  std::istringstream in;
  std::string word;
  while (lines.Next(word, in)) {
    if (word == "clip") {
      std::string mode;
      if (haveClip) return fail("a second clip line");
      if (!(in >> out.length >> mode) || !std::isfinite(out.length) || out.length <= 0.0f ||
          (mode != "loop" && mode != "clamp"))
        return fail("clip needs a length above 0 and 'loop' or 'clamp'");
      out.mode = mode == "loop" ? 1 : 0;
      haveClip = true;
    } else if (word == "track") {
      ClipWriterTrack t;
      std::string channel;
      if (!haveClip) return fail("track before the clip line");
      if (!(in >> t.bone >> channel) || (channel != "translation" && channel != "rotation"))
        return fail("track needs a bone and 'translation' or 'rotation'");
      t.channel = channel == "rotation" ? 1 : 0;
      out.tracks.push_back(t);
      key = nullptr;
    } else if (word == "k" || word == "a") {
      if (out.tracks.empty()) return fail("key outside a track");
      ClipWriterTrack& t = out.tracks.back();
      ClipWriterKey k;
      // Key times run from 0 to 1 whatever the clip's length.
      if (!(in >> k.time) || !std::isfinite(k.time) || k.time < 0.0f || k.time > 1.0f)
        return fail("a key needs a time from 0 to 1");
      // Equal times are allowed, so two keys may share one moment.
      if (!t.keys.empty() && k.time < t.keys.back().time) return fail("key times must not decrease");
      if (word == "k") {
        if (!SceneBuildParseKeyValues(in, k.value, t.channel ? 4 : 3)) return fail("a key needs its values");
        // Clears a fourth number that a translation line may have carried, since the reader
        // accepts up to four.
        if (!t.channel) k.value[3] = 0.0f;
      } else {
        float axis[4] = {};
        if (!t.channel) return fail("an axis-angle key on a translation track");
        if (!SceneBuildParseKeyValues(in, axis, 4))
          return fail("an axis-angle key needs an axis and degrees");
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        // The axis is divided by its length below, so (0, 0, 0) must be refused.
        if (!(length > 0.0f)) return fail("an axis-angle key needs an axis of some length");
        // Half the angle in radians, as a quaternion needs. An axis of (0, 0, 2) with 90 degrees
        // gives a half of about 0.785 and the value (0, 0, 0.707, 0.707), with the cosine last.
        const float half = axis[3] * 3.14159265f / 360.0f;
        for (int i = 0; i < 3; ++i) k.value[i] = axis[i] / length * std::sin(half);
        k.value[3] = std::cos(half);
      }
      t.keys.push_back(k);
      key = &t.keys.back();
    } else if (word == "tangent") {
      if (!key) return fail("tangent outside a key");
      // With three numbers the tangent's fourth slot keeps its earlier value.
      if (!SceneBuildParseKeyValues(in, key->tangent, 3)) return fail("tangent needs three or four numbers");
    } else {
      return fail("unknown word '" + word + "'");
    }
  }
  if (!haveClip) {
    error = "no clip line";
    return false;
  }
  // A track without keys is refused, while a clip without any tracks passes.
  for (const ClipWriterTrack& t : out.tracks)
    if (t.keys.empty()) {
      error = "track of '" + t.bone + "' has no keys";
      return false;
    }
  return true;
}

std::vector<uint8_t> BuildClipFile(const SceneBuildClip& clip) {
  return WriteClipFile(clip.tracks, clip.length, clip.mode);
}

// Counts how many triangles use each shadow edge, in either direction. The findings do not stop a
// build: ComputeShadowData leaves edges with a single triangle out of its list, so the file is
// written without them.
std::vector<std::string> SceneBuildWarnings(const SceneBuildDescription& description) {
  std::vector<std::string> warnings;
  for (const SceneBuildDescription::Variant& v : description.variants) {
    if (!v.hasShadow) continue;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> uses;
    for (size_t t = 0; t + 2 < v.shadow.indices.size(); t += 3)
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = v.shadow.indices[t + size_t(k)], b = v.shadow.indices[t + size_t((k + 1) % 3)];
        ++uses[{std::min(a, b), std::max(a, b)}];
      }
    size_t open = 0;
    // Only a count of exactly 1 is open: a lone triangle reports 3 edges, a closed tetrahedron
    // none, as its 6 edges are used twice each.
    for (const auto& [edge, count] : uses) open += count == 1 ? 1 : 0;
    if (open)
      warnings.push_back("meshfile " + std::to_string(v.quality) + ": shadow mesh has " +
                         std::to_string(open) + (open == 1 ? " edge" : " edges") +
                         " used by one triangle only");
  }
  return warnings;
}
