// A time track: nodes kept in ascending time over the track's length, equal times in the order they came.
// A derived track makes its nodes; the nodes belong to whoever made them, the track only lists them.
#pragma once

#include <vector>

namespace glowcraft {

class CGcxTrack;

class CGcxTrackNode {
 public:
  CGcxTrackNode(CGcxTrack* track, float time) : m_time(time), m_track(track) {}
  virtual ~CGcxTrackNode() = default;
  CGcxTrackNode(const CGcxTrackNode&) = delete;
  CGcxTrackNode& operator=(const CGcxTrackNode&) = delete;

  // The track re-sorts its list, keeping the order of equal times.
  void SetTime(float time);
  float GetTime() const { return m_time; }
  CGcxTrack* GetTrack() const { return m_track; }

 private:
  float m_time;
  CGcxTrack* m_track;
};

class CGcxTrack {
 public:
  explicit CGcxTrack(float length) : m_length(length) {}
  // Empties the list; the nodes are not freed here.
  virtual ~CGcxTrack() { m_nodes.clear(); }
  CGcxTrack(const CGcxTrack&) = delete;
  CGcxTrack& operator=(const CGcxTrack&) = delete;

  // A new node at time clamped to [0, length], after the nodes of equal time; null when the derived track
  // makes none.
  CGcxTrackNode* AddNode(float time);
  // Orders the list by time again, equal times kept in their order.
  void Sort();
  // Takes a node off the list (its maker frees it).
  void RemoveNode(CGcxTrackNode* node);

  float GetLength() const { return m_length; }
  const std::vector<CGcxTrackNode*>& GetNodes() const { return m_nodes; }

 protected:
  virtual CGcxTrackNode* CreateNode(float time) = 0;

 private:
  float m_length;
  std::vector<CGcxTrackNode*> m_nodes;
};

}  // namespace glowcraft
