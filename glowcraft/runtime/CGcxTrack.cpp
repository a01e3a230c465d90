/*
 * Maintains a track's node order. AddNode finds its place by binary search, which needs a sorted
 * list, so SetTime sorts again after each change.
 */
#include "glowcraft/runtime/CGcxTrack.h"

#include <algorithm>

namespace glowcraft {

void CGcxTrackNode::SetTime(float time) {
  // Unlike AddNode, this does not clamp the time to the track's length.
  m_time = time;
  if (m_track) m_track->Sort();
}

CGcxTrackNode* CGcxTrack::AddNode(float time) {
  // Written so that a NaN time lands at 0 rather than outside the track.
  const float t = time > 0.0f ? std::min(time, m_length) : 0.0f;
  CGcxTrackNode* node = CreateNode(t);
  if (!node) return nullptr;
  const auto at = std::upper_bound(m_nodes.begin(), m_nodes.end(), t,
                                   [](float value, const CGcxTrackNode* n) { return value < n->GetTime(); });
  m_nodes.insert(at, node);
  return node;
}

void CGcxTrack::Sort() {
  std::stable_sort(m_nodes.begin(), m_nodes.end(), [](const CGcxTrackNode* a, const CGcxTrackNode* b) {
    return a->GetTime() < b->GetTime();
  });
}

void CGcxTrack::RemoveNode(CGcxTrackNode* node) {
  // A node that is not listed changes nothing.
  m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end());
}

}  // namespace glowcraft
