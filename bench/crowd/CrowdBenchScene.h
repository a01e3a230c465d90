// The scene both crowds of the side-by-side benchmark run: one tile mesh, the same agents with the same
// parameters, targets and obstacle-avoidance preset. The packaged crowd and ours share class names, so
// each is driven from a file of its own through this interface.
#pragma once

#include <memory>
#include <vector>

#include "DetourCommon.h"
#include "DetourNavMesh.h"

struct CCrowdBenchAgent {
  float start[3];   // on the mesh
  float target[3];  // on the mesh
  dtPolyRef targetRef;
};

struct CCrowdBenchScene {
  dtNavMesh* mesh = nullptr;
  std::vector<CCrowdBenchAgent> agents;
};

// Detour units, as the game's crowd manager sets them for every agent.
struct CCrowdBenchSettings {
  static constexpr int kMaxAgents = 256;
  static constexpr float kMaxAgentRadius = 1.0f;
  static constexpr float kRadius = 0.3f;
  static constexpr float kHeight = 1.8f;
  static constexpr float kMaxAcceleration = 8.0f;
  static constexpr float kMaxSpeed = 3.5f;
  static constexpr float kCollisionQueryRange = 3.6f;
  static constexpr float kPathOptimizationRange = 9.0f;
  static constexpr float kSeparationWeight = 2.0f;
  // Anticipate turns, obstacle avoidance, visibility and topology optimisation: the same bits in both.
  static constexpr unsigned char kUpdateFlags = 1 | 2 | 8 | 16;
  // The game's preset 3.
  static constexpr unsigned char kPreset = 3;
  static constexpr float kVelBias = 0.5f, kWeightDesVel = 2.0f, kWeightCurVel = 0.75f, kWeightSide = 0.75f,
                         kWeightToi = 2.5f, kHorizTime = 2.5f;
  static constexpr unsigned char kGridSize = 33, kAdaptiveDivs = 7, kAdaptiveRings = 3, kAdaptiveDepth = 3;
};

class CCrowdBenchRun {
 public:
  virtual ~CCrowdBenchRun() = default;
  // Agents the crowd accepted, each with its move request.
  virtual int GetAgentCount() const = 0;
  virtual void Update(float seconds) = 0;
  // Mean 2-D distance of the agents from their starts: both crowds should have done like work.
  virtual double GetMeanDistanceWalked() const = 0;
};

// The run for either crowd: both have the same operations, agent parameter and preset fields. Traits
// name the crowd's types, how it is made and freed, and which field picks the agents' filter.
template <typename Traits>
class CCrowdBenchRunOf : public CCrowdBenchRun {
 public:
  using Crowd = typename Traits::Crowd;
  using S = CCrowdBenchSettings;

  explicit CCrowdBenchRunOf(const CCrowdBenchScene& scene) : m_crowd(Traits::Alloc()) {
    m_crowd->init(S::kMaxAgents, S::kMaxAgentRadius, scene.mesh);
    typename Traits::Preset preset = *m_crowd->getObstacleAvoidanceParams(S::kPreset);
    preset.velBias = S::kVelBias;
    preset.weightDesVel = S::kWeightDesVel;
    preset.weightCurVel = S::kWeightCurVel;
    preset.weightSide = S::kWeightSide;
    preset.weightToi = S::kWeightToi;
    preset.horizTime = S::kHorizTime;
    preset.gridSize = S::kGridSize;
    preset.adaptiveDivs = S::kAdaptiveDivs;
    preset.adaptiveRings = S::kAdaptiveRings;
    preset.adaptiveDepth = S::kAdaptiveDepth;
    m_crowd->setObstacleAvoidanceParams(S::kPreset, &preset);
    typename Traits::Params params{};
    params.radius = S::kRadius;
    params.height = S::kHeight;
    params.maxAcceleration = S::kMaxAcceleration;
    params.maxSpeed = S::kMaxSpeed;
    params.collisionQueryRange = S::kCollisionQueryRange;
    params.pathOptimizationRange = S::kPathOptimizationRange;
    params.separationWeight = S::kSeparationWeight;
    params.updateFlags = S::kUpdateFlags;
    params.obstacleAvoidanceType = S::kPreset;
    Traits::UseDefaultFilter(params);
    for (const CCrowdBenchAgent& a : scene.agents) {
      const int idx = m_crowd->addAgent(a.start, &params);
      if (idx < 0) continue;
      m_crowd->requestMoveTarget(idx, a.targetRef, a.target);
      m_agents.push_back(idx);
      m_starts.push_back(a.start);
    }
  }
  ~CCrowdBenchRunOf() override { Traits::Free(m_crowd); }

  int GetAgentCount() const override { return static_cast<int>(m_agents.size()); }
  void Update(float seconds) override { m_crowd->update(seconds, nullptr); }
  double GetMeanDistanceWalked() const override {
    double sum = 0;
    for (size_t i = 0; i < m_agents.size(); ++i)
      sum += dtVdist2D(m_crowd->getAgent(m_agents[i])->npos, m_starts[i]);
    return m_agents.empty() ? 0 : sum / static_cast<double>(m_agents.size());
  }

 private:
  Crowd* m_crowd;
  std::vector<int> m_agents;
  std::vector<const float*> m_starts;
};

std::unique_ptr<CCrowdBenchRun> MakeOurCrowdBenchRun(const CCrowdBenchScene& scene);
std::unique_ptr<CCrowdBenchRun> MakePackagedCrowdBenchRun(const CCrowdBenchScene& scene);
