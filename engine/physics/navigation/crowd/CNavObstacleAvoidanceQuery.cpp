#include "engine/physics/navigation/crowd/CNavObstacleAvoidanceQuery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "DetourCommon.h"

namespace Navigation::Crowd {

namespace {

constexpr float kPi = 3.14159265f;
// Walls count for less than agents: a candidate heading into one is only judged as if the wall were
// at least this many seconds away.
constexpr float kMinWallTimeOfImpact = 5.0f;

// Times at which a circle of radius r0 at c0 moving with v touches a still circle r1 at c1. False also
// when both times lie surely in the past (apart and moving away), which no caller counts.
bool SweepCircleCircle(const float* c0, float r0, const float* v, const float* c1, float r1, float& tmin,
                       float& tmax) {
  constexpr float kEps = 0.0001f;
  float s[3];
  dtVsub(s, c1, c0);
  const float r = r0 + r1;
  const float c = dtVdot2D(s, s) - r * r;
  float a = dtVdot2D(v, v);
  if (a < kEps) return false;  // not moving
  const float b = dtVdot2D(v, s);
  // Both roots are then negative; the margin keeps rounding of the square root from ever deciding.
  if (b < 0.0f && c > 0.0f && a * c >= b * b * 1e-3f) return false;
  const float d = b * b - a * c;
  if (d < 0.0f) return false;  // never touches
  a = 1.0f / a;
  const float rd = std::sqrt(d);
  tmin = (b - rd) * a;
  tmax = (b + rd) * a;
  return true;
}

// Where along u from ap the ray meets segment (bp, bq), as t in [0, 1] of u.
bool IntersectRaySegment(const float* ap, const float* u, const float* bp, const float* bq, float& t) {
  float v[3], w[3];
  dtVsub(v, bq, bp);
  dtVsub(w, ap, bp);
  float d = dtVperp2D(u, v);
  if (std::fabs(d) < 1e-6f) return false;
  d = 1.0f / d;
  t = dtVperp2D(v, w) * d;
  if (t < 0 || t > 1) return false;
  const float s = dtVperp2D(u, w) * d;
  return s >= 0 && s <= 1;
}

}  // namespace

bool dtObstacleAvoidanceQuery::init(int maxCircles, int maxSegments) {
  if (maxCircles < 0 || maxSegments < 0) return false;
  m_circles.assign(maxCircles, Circle{});
  m_segments.assign(maxSegments, Segment{});
  reset();
  return true;
}

void dtObstacleAvoidanceQuery::reset() {
  m_ncircles = 0;
  m_nsegments = 0;
}

void dtObstacleAvoidanceQuery::addCircle(const float* pos, float rad, const float* vel, const float* dvel) {
  if (m_ncircles >= static_cast<int>(m_circles.size())) return;
  Circle& c = m_circles[m_ncircles++];
  dtVcopy(c.p, pos);
  c.rad = rad;
  dtVcopy(c.vel, vel);
  dtVcopy(c.dvel, dvel);
}

void dtObstacleAvoidanceQuery::addSegment(const float* p, const float* q) {
  if (m_nsegments >= static_cast<int>(m_segments.size())) return;
  Segment& s = m_segments[m_nsegments++];
  dtVcopy(s.p, p);
  dtVcopy(s.q, q);
  s.touch = false;
}

void dtObstacleAvoidanceQuery::prepare(const float* pos, const float* dvel) {
  for (int i = 0; i < m_ncircles; ++i) {
    Circle& c = m_circles[i];
    // The side to pass on follows the sign of the relative desired motion.
    dtVsub(c.dp, c.p, pos);
    dtVnormalize(c.dp);
    float dv[3];
    dtVsub(dv, c.dvel, dvel);
    const float orig[3] = {0, 0, 0};
    const float a = dtTriArea2D(orig, c.dp, dv);
    if (a < 0.01f) {
      c.np[0] = -c.dp[2];
      c.np[2] = c.dp[0];
    } else {
      c.np[0] = c.dp[2];
      c.np[2] = -c.dp[0];
    }
    c.np[1] = 0;
  }
  for (int i = 0; i < m_nsegments; ++i) {
    Segment& s = m_segments[i];
    constexpr float r = 0.01f;
    float t = 0;
    s.touch = dtDistancePtSegSqr2D(pos, s.p, s.q, t) < r * r;
  }
}

void dtObstacleAvoidanceQuery::setSampling(const dtObstacleAvoidanceParams& params, float vmax) {
  m_params = params;
  m_invHorizTime = params.horizTime > 0 ? 1.0f / params.horizTime : FLT_MAX;
  m_vmax = vmax;
  m_invVmax = vmax > 0 ? 1.0f / vmax : FLT_MAX;
}

float dtObstacleAvoidanceQuery::processSample(const float* vcand, const float* pos, float rad,
                                              const float* vel, const float* dvel, float minPenalty) {
  // Straying from the desired and the current velocity.
  const float vpen = m_params.weightDesVel * (dtVdist2D(vcand, dvel) * m_invVmax);
  const float vcpen = m_params.weightCurVel * (dtVdist2D(vcand, vel) * m_invVmax);
  // The other two terms are never negative: once the time of impact falls below the time that would
  // still let this candidate win, it cannot, and the rest of its scoring is skipped.
  const float room = minPenalty - vpen - vcpen;
  if (room <= 0) return minPenalty;
  const float tThreshold = (m_params.weightToi / room - 0.1f) * m_params.horizTime;
  if (tThreshold >= m_params.horizTime) return minPenalty;

  float tmin = m_params.horizTime;
  float side = 0;
  int nside = 0;
  // Reciprocal: each side takes half of the avoiding.
  float vab0[3];
  dtVscale(vab0, vcand, 2);
  dtVsub(vab0, vab0, vel);
  for (int i = 0; i < m_ncircles; ++i) {
    const Circle& c = m_circles[i];
    float vab[3];
    dtVsub(vab, vab0, c.vel);
    side += std::clamp(std::min(dtVdot2D(c.dp, vab) * 0.5f + 0.5f, dtVdot2D(c.np, vab) * 2), 0.0f, 1.0f);
    ++nside;
    float htmin = 0, htmax = 0;
    if (!SweepCircleCircle(pos, rad, vab, c.p, c.rad, htmin, htmax)) continue;
    if (htmin < 0.0f && htmax > 0.0f) htmin = -htmin * 0.5f;  // already overlapping: leave quickly
    if (htmin >= 0.0f && htmin < tmin) {
      tmin = htmin;
      if (tmin < tThreshold) return minPenalty;
    }
  }
  // A wall's time of impact is never below kMinWallTimeOfImpact: once tmin is there (it starts at
  // horizTime, 2.5 in every preset), no wall can lower it and the walls need no test.
  const int nsegments = tmin > kMinWallTimeOfImpact ? m_nsegments : 0;
  for (int i = 0; i < nsegments; ++i) {
    const Segment& s = m_segments[i];
    float htmin = 0;
    if (s.touch) {
      // Touching the wall: only candidates pointing into it count, as an immediate hit.
      float sdir[3], snorm[3];
      dtVsub(sdir, s.q, s.p);
      snorm[0] = -sdir[2];
      snorm[1] = 0;
      snorm[2] = sdir[0];
      if (dtVdot2D(snorm, vcand) < 0.0f) continue;
      htmin = 0.0f;
    } else if (!IntersectRaySegment(pos, vcand, s.p, s.q, htmin)) {
      continue;
    }
    htmin = std::max(htmin * 2.0f, kMinWallTimeOfImpact);
    if (htmin < tmin) {
      tmin = htmin;
      if (tmin < tThreshold) return minPenalty;
    }
  }
  if (nside) side /= nside;
  // The side bias matters as much as the agent wants to move.
  const float want = std::sqrt(dvel[0] * dvel[0] + dvel[2] * dvel[2]) * m_invVmax;
  const float spen = m_params.weightSide * side * want * want;
  const float tpen = m_params.weightToi * (1.0f / (0.1f + tmin * m_invHorizTime));
  return vpen + vcpen + spen + tpen;
}

void dtObstacleAvoidanceQuery::buildPattern(int ndivs, int nrings) {
  const float da = (1.0f / ndivs) * kPi * 2;
  int npat = 0;
  m_pattern[npat * 2 + 0] = 0;
  m_pattern[npat * 2 + 1] = 0;
  ++npat;
  for (int j = 0; j < nrings; ++j) {
    const float r = static_cast<float>(nrings - j) / static_cast<float>(nrings);
    const float a0 = (j & 1) * 0.5f * da;
    for (int i = 0; i < ndivs; ++i) {
      const float a = a0 + static_cast<float>(i) * da;
      m_pattern[npat * 2 + 0] = std::cos(a) * r;
      m_pattern[npat * 2 + 1] = std::sin(a) * r;
      ++npat;
    }
  }
  m_patternCount = npat;
  m_patternDivs = ndivs;
  m_patternRings = nrings;
}

int dtObstacleAvoidanceQuery::sampleVelocityAdaptive(const float* pos, float rad, float vmax,
                                                     const float* vel, const float* dvel, float* nvel,
                                                     const dtObstacleAvoidanceParams& params) {
  prepare(pos, dvel);
  setSampling(params, vmax);
  dtVset(nvel, 0, 0, 0);

  // Rings of candidate directions around the desired heading, every other ring turned by half a step.
  // The rings' directions relative to the heading depend on the preset only; they are kept and turned
  // onto the heading of each call.
  const int ndivs = std::clamp<int>(params.adaptiveDivs, 1, kMaxPatternDivs);
  const int nrings = std::clamp<int>(params.adaptiveRings, 1, kMaxPatternRings);
  const int depth = params.adaptiveDepth;
  if (ndivs != m_patternDivs || nrings != m_patternRings) buildPattern(ndivs, nrings);
  float pat[kMaxPattern * 2];
  const int npat = m_patternCount;
  const float dlen = std::sqrt(dvel[0] * dvel[0] + dvel[2] * dvel[2]);
  const float ch = dlen > 0 ? dvel[0] / dlen : 1.0f, sh = dlen > 0 ? dvel[2] / dlen : 0.0f;
  for (int i = 0; i < npat; ++i) {
    const float x = m_pattern[i * 2 + 0], y = m_pattern[i * 2 + 1];
    pat[i * 2 + 0] = ch * x - sh * y;
    pat[i * 2 + 1] = sh * x + ch * y;
  }

  // Refine around the best candidate, halving the spread each time.
  float cr = vmax * (1.0f - params.velBias);
  float res[3] = {dvel[0] * params.velBias, 0, dvel[2] * params.velBias};
  int ns = 0;
  for (int k = 0; k < depth; ++k) {
    float minPenalty = FLT_MAX;
    float bvel[3] = {0, 0, 0};
    for (int i = 0; i < npat; ++i) {
      const float vcand[3] = {res[0] + pat[i * 2 + 0] * cr, 0, res[2] + pat[i * 2 + 1] * cr};
      if (vcand[0] * vcand[0] + vcand[2] * vcand[2] > (vmax + 0.001f) * (vmax + 0.001f)) continue;
      const float penalty = processSample(vcand, pos, rad, vel, dvel, minPenalty);
      ++ns;
      if (penalty < minPenalty) {
        minPenalty = penalty;
        dtVcopy(bvel, vcand);
      }
    }
    dtVcopy(res, bvel);
    cr *= 0.5f;
  }
  dtVcopy(nvel, res);
  return ns;
}

}  // namespace Navigation::Crowd
