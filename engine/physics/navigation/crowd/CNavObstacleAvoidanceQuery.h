// Chooses a collision-free velocity for an agent by sampling candidates around its desired velocity and
// scoring each against nearby agents (circles) and walls (segments).
#pragma once

#include <cfloat>
#include <vector>

namespace Navigation::Crowd {

struct dtObstacleAvoidanceParams {
  float velBias;
  float weightDesVel;
  float weightCurVel;
  float weightSide;
  float weightToi;
  float horizTime;
  unsigned char gridSize;
  unsigned char adaptiveDivs;
  unsigned char adaptiveRings;
  unsigned char adaptiveDepth;
};

class dtObstacleAvoidanceQuery {
 public:
  bool init(int maxCircles, int maxSegments);
  void reset();
  void addCircle(const float* pos, float rad, const float* vel, const float* dvel);
  void addSegment(const float* p, const float* q);
  // Writes the chosen velocity to nvel and answers the number of samples scored.
  int sampleVelocityAdaptive(const float* pos, float rad, float vmax, const float* vel, const float* dvel,
                             float* nvel, const dtObstacleAvoidanceParams& params);
  int getCircleCount() const { return m_ncircles; }
  int getSegmentCount() const { return m_nsegments; }
  // The score of one candidate velocity; lower is better. A candidate that cannot score below
  // minPenalty may stop early and answer minPenalty. Public for tests of the scoring rules.
  float processSample(const float* vcand, const float* pos, float rad, const float* vel, const float* dvel,
                      float minPenalty = FLT_MAX);
  void prepare(const float* pos, const float* dvel);
  void setSampling(const dtObstacleAvoidanceParams& params, float vmax);

 private:
  static constexpr int kMaxPatternDivs = 32;
  static constexpr int kMaxPatternRings = 4;
  static constexpr int kMaxPattern = kMaxPatternDivs * kMaxPatternRings + 1;

  void buildPattern(int ndivs, int nrings);

  struct Circle {
    float p[3], vel[3], dvel[3];
    float rad;
    float dp[3], np[3];  // direction to it and the side to pass it on
  };
  struct Segment {
    float p[3], q[3];
    bool touch;
  };

  dtObstacleAvoidanceParams m_params{};
  float m_invHorizTime = 0;
  float m_vmax = 0;
  float m_invVmax = 0;
  std::vector<Circle> m_circles;
  int m_ncircles = 0;
  std::vector<Segment> m_segments;
  int m_nsegments = 0;
  // The sampling rings of the last preset, relative to a heading along +x.
  float m_pattern[kMaxPattern * 2] = {};
  int m_patternCount = 0;
  int m_patternDivs = 0;
  int m_patternRings = 0;
};

}  // namespace Navigation::Crowd
