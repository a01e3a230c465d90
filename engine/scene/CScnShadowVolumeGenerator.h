// The second stage of the stencil shadows: a thread that extrudes one volume per caster and light and
// merges the volumes of a light into one world-space vertex and index array. On the main thread
// WaitForResult turns the merged arrays into buffers and meshes; meshes are double-buffered, so a call
// returns the records its previous call built.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CBaseEvent.h"
#include "code_shared/base/CBaseThread.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspLight.h"

class CDspMesh;
class CDspShadowEdgeList;
class CDspShadowVolumeMesh;
class CDspSimpleVertices;
class CDspStdIndices;
class CDspShadowTriangles;

// One caster under one light.
struct CScnShadowJob {
  const CMatVector4* positions = nullptr;
  const uint16_t* indices = nullptr;
  uint16_t vertexCount = 0;
  uint32_t indexCount = 0;
  CMatMatrix43 transform;
  CMatBox worldBox;
  const CDspShadowEdgeList* edges = nullptr;
  const CDspShadowTriangles* triangles = nullptr;
};

struct CScnShadowLight {
  uint8_t mask = 0;
  int32_t lightIndex = 0;  // -1 in per-caster records
  CDspSpotLight light;
  std::vector<CScnShadowJob> jobs;
  float shadowLength = 0.0f;
};

// The merged world-space geometry of one light record.
struct CScnShadowOutput {
  int32_t lightIndex = 0;
  uint8_t mask = 0;
  CMatVector3 boxMin{-0.5f, -0.5f, -0.5f};
  CMatVector3 boxMax{0.5f, 0.5f, 0.5f};
  CBaseAlignedArray<CMatVector3, 16> positions;
  CBaseAlignedArray<uint16_t, 16> indices;
};

// A volume the renderer draws: from the workers, or prepared for a static mesh.
struct CScnShadowVolumeRecord {
  int32_t lightIndex = 0;
  CDspMesh* mesh = nullptr;
  uint8_t nearClip = 0;
  uint8_t mask = 0;
  CMatVector3 boxMin{-0.5f, -0.5f, -0.5f};
  CMatVector3 boxMax{0.5f, 0.5f, 0.5f};
  CMatBox GetBox() const { return CMatBox(boxMin, boxMax); }
};

class CScnShadowVolumeGenerator : public CBaseThread {
 public:
  static constexpr uint32_t kMaxVertices = 0xFFFF;
  static constexpr uint32_t kPollMilliseconds = 50;
  static constexpr float kMaskBias = 0.07f;
  static constexpr float kBias = 0.02f;

  struct BufferPair {
    CDspSimpleVertices* vertices = nullptr;
    CDspStdIndices* indices = nullptr;
  };

  explicit CScnShadowVolumeGenerator(int idealProcessor);
  ~CScnShadowVolumeGenerator() override;

  void Run() override;
  // Stops the thread and joins it; after this nothing reads the jobs' data. Called again, it does nothing.
  void Shutdown();
  // Zeroes the outputs' counts and deletes the meshes of the current buffer's records.
  void Reset();
  // Blocks until the last hand-over is done, builds its meshes into the current buffer and appends the
  // other buffer's records that have a mesh. Answers the number appended.
  uint32_t WaitForResult(std::vector<CScnShadowVolumeRecord>& out);
  void BuildMeshes();

  // The worker's hand-over: flip the buffer, Reset, set the lights, then SignalInput.
  void FlipBufferIndex() { m_bufferIndex = (m_bufferIndex - 1) & 1; }
  void SetLights(const std::vector<CScnShadowLight>& lights) { m_lights = lights; }
  void SignalInput() { m_inputEvent.Set(); }

  uint32_t GetBufferIndex() const { return m_bufferIndex; }
  const std::vector<CScnShadowLight>& GetLights() const { return m_lights; }
  const std::vector<CScnShadowVolumeRecord>& GetResults(uint32_t buffer) const {
    return m_results[buffer & 1];
  }
  const std::vector<BufferPair>& GetBufferPairs(uint32_t buffer) const { return m_pairs[buffer & 1]; }

  // One light record into its output: the thread's pass, callable on its own for tests and benchmarks.
  void BuildOutput(const CScnShadowLight& record, CScnShadowOutput& output);

 private:
  void ProcessLights();

  std::vector<CScnShadowLight> m_lights;
  std::vector<CScnShadowVolumeRecord> m_results[2];
  std::vector<BufferPair> m_pairs[2];
  std::vector<CScnShadowOutput> m_outputs;
  CBaseEvent m_resultEvent;
  CBaseEvent m_inputEvent;
  CBaseEvent m_finishedEvent;
  uint32_t m_bufferIndex = 0;
  bool m_started = false;
  std::vector<CDspShadowVolumeMesh*> m_meshes;  // the thread's own, one per job of the busiest record
};
