// The generator thread's extrusion and merge, and the meshes the main thread builds from its outputs.
#include "engine/scene/CScnShadowVolumeGenerator.h"

#include <cstring>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"

namespace {

constexpr float kGeneratorFloatMax = 3.4028235e38f;
constexpr uint32_t kGeneratorUsage = 11;
// Stands in for the bounds of a light without volumes, and is the box handed to each static mesh
// built here.
const CMatBox kGeneratorDefaultBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});

}  // namespace

CScnShadowVolumeGenerator::CScnShadowVolumeGenerator(int idealProcessor) : CBaseThread(false) {
  // The events must exist before Start, since the new thread waits on them at once.
  m_resultEvent.Create(false, false);
  m_inputEvent.Create(false, false);
  m_finishedEvent.Create(false, false);
  m_started = Start(2, idealProcessor, "Shadow volume generator");
}

// The stop request has to precede the wake-up, or the thread could wake, see no request and
// process the lights again. The wait is skipped when the thread never started, as nothing would
// signal the end; clearing m_started lets the destructor call this again after an explicit
// shutdown.
void CScnShadowVolumeGenerator::Shutdown() {
  RequestStop();
  // Wake the thread at once instead of letting it notice the stop at the end of its poll.
  m_inputEvent.Set();
  if (m_started) m_finishedEvent.Wait(CBaseThread::kInfinite);
  m_started = false;
  Stop();
}

CScnShadowVolumeGenerator::~CScnShadowVolumeGenerator() {
  // The thread must be finished before anything below is freed, because it works on the outputs
  // and scratch meshes.
  Shutdown();
  for (uint32_t buffer = 0; buffer < 2; ++buffer) {
    // Reset frees only the results of the current buffer, so the index is moved over both. The
    // static meshes go before the vertex and index buffers they were built on.
    m_bufferIndex = buffer;
    Reset();
    for (BufferPair& pair : m_pairs[buffer]) {
      delete pair.vertices;
      delete pair.indices;
    }
    m_pairs[buffer].clear();
  }
  // A thread that never ran leaves its meshes here.
  for (CDspShadowVolumeMesh* mesh : m_meshes) delete mesh;
  m_meshes.clear();
}

// Empties the outputs and drops the current buffer's meshes; the other buffer's meshes and all
// buffer pairs stay.
void CScnShadowVolumeGenerator::Reset() {
  for (CScnShadowOutput& o : m_outputs) {
    o.positions.SetCount(0);
    o.indices.SetCount(0);
  }
  for (CScnShadowVolumeRecord& r : m_results[m_bufferIndex]) {
    delete r.mesh;
    r.mesh = nullptr;
  }
}

void CScnShadowVolumeGenerator::Run() {
  while (!IsStopRequested()) {
    if (!m_inputEvent.Wait(kPollMilliseconds)) continue;
    // Keeps the wake-up sent by Shutdown from being taken for a new set of lights.
    if (IsStopRequested()) break;
    ProcessLights();
    m_resultEvent.Set();
  }
  for (CDspShadowVolumeMesh* mesh : m_meshes) delete mesh;
  m_meshes.clear();
  // Comes last: once this is set, Shutdown returns and the object may be destroyed.
  m_finishedEvent.Set();
}

// Reads m_lights and the job data without a lock, so they must stay unchanged from the input event
// until the result event.
void CScnShadowVolumeGenerator::ProcessLights() {
  // The output list only grows, so entries beyond the current light count are emptied too and do
  // not keep an earlier round's volumes.
  for (CScnShadowOutput& o : m_outputs) {
    o.positions.SetCount(0);
    o.indices.SetCount(0);
  }
  if (m_outputs.size() < m_lights.size()) m_outputs.resize(m_lights.size());
  for (size_t h = 0; h < m_lights.size(); ++h) BuildOutput(m_lights[h], m_outputs[h]);
}

// The scratch meshes are shared by all lights, one per job index, so a light's volumes must be
// merged before the next light is built.
void CScnShadowVolumeGenerator::BuildOutput(const CScnShadowLight& record, CScnShadowOutput& output) {
  output.lightIndex = record.lightIndex;
  output.mask = record.mask;
  while (m_meshes.size() < record.jobs.size()) m_meshes.push_back(new CDspShadowVolumeMesh(true));

  // First pass: one volume per job in the caster's own space, as long as the total fits 16-bit indices.
  size_t vertices = 0, indices = 0, built = 0;
  const float bias = record.mask ? kMaskBias : kBias;
  for (size_t k = 0; k < record.jobs.size(); ++k) {
    const CScnShadowJob& job = record.jobs[k];
    CDspSpotLight light = record.light;
    // Lifts the light to at least a quarter of the box height above the caster's top: for a box
    // from y 0 to 4, a light at 3 moves to 5. The light is copied per job, so one caster's lift
    // does not affect the next.
    const float top = job.worldBox.max.y + (job.worldBox.max.y - job.worldBox.min.y) * 0.25f;
    if (light.position.y < top) light.position.y = top;
    const CMatVector3 d = light.position - job.transform.translation;
    const CMatVector3* rows = job.transform.rotation.row;
    const float s = rows[0].LengthSquared();
    // Undoes the transform without a general inverse, which holds for perpendicular rows of equal
    // length. With rows of length 2 and no rotation, s is 4 and an offset of 6 along x gives 12 /
    // 4 = 3. A zero scale skips the division.
    light.position = s > 0.0f ? CMatVector3(rows[0].Dot(d) / s, rows[1].Dot(d) / s, rows[2].Dot(d) / s) : d;
    CDspShadowVolumeMesh& mesh = *m_meshes[k];
    static const CDspShadowEdgeList kNoEdges;
    static const CDspShadowTriangles kNoTriangles;
    mesh.Build(light, job.transform, job.positions, job.vertexCount, job.indices, job.indexCount,
               job.edges ? *job.edges : kNoEdges, job.triangles ? *job.triangles : kNoTriangles,
               record.shadowLength, bias, false, false);
    // Stops at the first volume that does not fit; later jobs are left out as well, even smaller
    // ones.
    if (vertices + mesh.GetPositions().GetCount() > kMaxVertices) break;
    vertices += mesh.GetPositions().GetCount();
    indices += mesh.GetIndexArray().GetCount();
    built = k + 1;
  }

  output.positions.Reserve(vertices);
  output.positions.SetCount(vertices);
  output.indices.Reserve(indices);
  output.indices.SetCount(indices);
  // Starts inside out, so the first point extended sets both corners.
  CMatBox box({kGeneratorFloatMax, kGeneratorFloatMax, kGeneratorFloatMax},
              {-kGeneratorFloatMax, -kGeneratorFloatMax, -kGeneratorFloatMax});

  // Second pass: into world space, one array for the whole light.
  size_t base = 0, written = 0;
  for (size_t k = 0; k < built; ++k) {
    const CDspShadowVolumeMesh& mesh = *m_meshes[k];
    const size_t n = mesh.GetPositions().GetCount();
    if (base + n > kMaxVertices) break;
    const CMatMatrix43& t = record.jobs[k].transform;
    for (size_t i = 0; i < n; ++i) {
      const CMatVector3 p = t.TransformPoint(mesh.GetPositions()[i]);
      output.positions[base + i] = p;
      box.Extend(p);
    }
    // Indices count from the start of their own volume, so they are shifted by the vertices
    // already merged: after a volume of 100, index 5 becomes 105.
    for (uint16_t i : mesh.GetIndexArray()) output.indices[written++] = uint16_t(base + i);
    base += n;
  }
  // Without vertices the output keeps the default box.
  output.boxMin = base ? box.min : kGeneratorDefaultBox.min;
  output.boxMax = base ? box.max : kGeneratorDefaultBox.max;
}

// Fills the current buffer from the thread's outputs and so must run only after the result event.
void CScnShadowVolumeGenerator::BuildMeshes() {
  const size_t count = m_lights.size();
  std::vector<CScnShadowVolumeRecord>& results = m_results[m_bufferIndex];
  std::vector<BufferPair>& pairs = m_pairs[m_bufferIndex];
  if (results.size() < count) results.resize(count);
  if (pairs.size() < count) pairs.resize(count);
  for (size_t i = 0; i < count && i < m_outputs.size(); ++i) {
    const CScnShadowOutput& o = m_outputs[i];
    CScnShadowVolumeRecord& r = results[i];
    r.lightIndex = o.lightIndex;
    r.mask = o.mask;
    r.boxMin = o.boxMin;
    r.boxMax = o.boxMax;
    const uint32_t vertexCount = uint32_t(o.positions.GetCount());
    const uint32_t indexCount = uint32_t(o.indices.GetCount());
    // Leaves r.mesh as it is; clearing an earlier mesh is the work of Reset.
    if (vertexCount == 0 || indexCount == 0) continue;
    BufferPair& pair = pairs[i];
    // Buffers are reused while large enough: one made for 600 indices also serves 400, which is
    // why the real counts are passed to the mesh below.
    if (pair.indices && pair.indices->GetCount() < indexCount) {
      delete pair.indices;
      pair.indices = nullptr;
    }
    if (pair.vertices && pair.vertices->GetCount() < vertexCount) {
      delete pair.vertices;
      pair.vertices = nullptr;
    }
    if (!pair.indices) pair.indices = new CDspStdIndices(indexCount, kGeneratorUsage);
    if (!pair.vertices) pair.vertices = new CDspSimpleVertices(vertexCount, kGeneratorUsage);
    void* data = nullptr;
    if (pair.indices->Lock(&data)) {
      std::memcpy(data, o.indices.GetData(), size_t(indexCount) * sizeof(uint16_t));
      pair.indices->Unlock();
    }
    if (pair.vertices->LockWithDiscard(true, &data)) {
      std::memcpy(data, o.positions.GetData(), size_t(vertexCount) * sizeof(CMatVector3));
      pair.vertices->Unlock();
    }
    delete r.mesh;
    // The light's real bounds travel in the record's boxMin and boxMax, not in the mesh's box.
    r.mesh = new CDspStaticMesh(int(indexCount), kGeneratorDefaultBox, pair.indices, pair.vertices,
                                int(vertexCount), false);
  }
}

// Blocks until the thread has answered, so the input event must have been set before. Without a
// running thread it returns 0 and leaves out alone; otherwise it appends.
uint32_t CScnShadowVolumeGenerator::WaitForResult(std::vector<CScnShadowVolumeRecord>& out) {
  if (!m_started) return 0;
  m_resultEvent.Wait(CBaseThread::kInfinite);
  BuildMeshes();
  uint32_t added = 0;
  // Hands out the buffer that BuildMeshes did not just fill: index 0 gives 1, and 1 gives 0. The
  // copied records share their mesh pointers with m_results, which still owns them, so they hold
  // only until that buffer is reset.
  for (const CScnShadowVolumeRecord& r : m_results[(m_bufferIndex - 1) & 1]) {
    if (!r.mesh) continue;
    out.push_back(r);
    ++added;
  }
  return added;
}
