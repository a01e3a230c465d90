// boxtree build mesh.txt out.tree
// boxtree query out.tree mesh.txt x y z dx dy dz
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/math/CMatBoxTree.h"
#include "tools/boxtree/CBoxTreeWriter.h"

namespace {

// Returns false when the file cannot be opened; an empty file succeeds with empty text.
bool ReadFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Reports its own failures on stderr, so callers just return an exit code.
bool LoadMesh(const char* path, tools::CBoxTreeMesh& mesh) {
  std::string text, error;
  if (!ReadFile(path, text)) {
    std::fprintf(stderr, "boxtree: cannot read %s\n", path);
    return false;
  }
  if (!mesh.Parse(text, error)) {
    std::fprintf(stderr, "boxtree: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

// Exit code 2 marks a wrong command line, while failures on files return 1.
int Usage() {
  std::fprintf(
      stderr,
      "usage: boxtree build mesh.txt out.tree\n       boxtree query out.tree mesh.txt x y z dx dy dz\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "build" && argc == 4) {
    tools::CBoxTreeMesh mesh;
    if (!LoadMesh(argv[2], mesh)) return 1;
    std::vector<glowcraft::CMatBoxTreeNode> nodes;
    std::vector<glowcraft::CMatIndexedTriangle> triangles;
    // Uses the default leaf limit of 8 triangles.
    tools::CBoxTreeWriter::Build(mesh, nodes, triangles);
    glowcraft::CBaseMemoryStreamOut out(1024);
    tools::CBoxTreeWriter::Write(out, nodes, triangles);
    std::ofstream file(argv[3], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    // Also catches a file that could not be opened, since the stream is then already in a failed
    // state.
    if (!file) {
      std::fprintf(stderr, "boxtree: cannot write %s\n", argv[3]);
      return 1;
    }
    std::printf("%zu nodes, %zu triangles\n", nodes.size(), triangles.size());
    return 0;
  }
  if (command == "query" && argc == 10) {
    std::string bytes;
    // The size is passed on as an int below, so anything above the largest 32-bit signed value is
    // refused first.
    if (!ReadFile(argv[2], bytes) || bytes.size() > 0x7FFFFFFF) {
      std::fprintf(stderr, "boxtree: cannot read %s\n", argv[2]);
      return 1;
    }
    tools::CBoxTreeMesh mesh;
    if (!LoadMesh(argv[3], mesh)) return 1;
    float v[6];
    for (int i = 0; i < 6; ++i) {
      char* end = nullptr;
      v[i] = std::strtof(argv[4 + i], &end);
      // The whole argument must be a number: end equal to the start means nothing was parsed, and
      // a leftover character rejects input such as "1.5x".
      if (end == argv[4 + i] || *end != '\0') return Usage();
    }
    glowcraft::CBaseMemoryStreamIn in(bytes.data(), static_cast<int>(bytes.size()), false, false);
    const glowcraft::CMatBoxTree tree(in);
    if (tree.Empty()) {
      std::fprintf(stderr, "boxtree: %s is not a valid tree\n", argv[2]);
      return 1;
    }
    // Points into the mesh's vectors, so mesh must stay alive and unchanged until the query is
    // done. The second value counts indices, three per triangle.
    const glowcraft::CMatTriangleMesh view{mesh.indices.data(), static_cast<uint32_t>(mesh.indices.size()),
                                           mesh.vertices.data(), mesh.VertexCount()};
    glowcraft::CMatBoxTreeHit hit;
    // The first three numbers are the ray's origin, the last three its direction.
    tree.Query(hit, glowcraft::CMatRay({v[0], v[1], v[2]}, {v[3], v[4], v[5]}), 1, &view);
    // The distance is kept as a fraction; a zero denominator prints t as 0 instead of dividing by
    // it.
    std::printf("hit %d node %u visited %u tested %u num %.9g den %.9g t %.9g\n", hit.hit ? 1 : 0, hit.node,
                hit.nodesVisited, hit.trianglesTested, hit.num, hit.den,
                hit.den != 0 ? hit.num / hit.den : 0.0);
    // A miss also exits with 0, so scripts have to read the "hit" field.
    return 0;
  }
  // Reached by unknown commands and by known ones with the wrong number of arguments.
  return Usage();
}
