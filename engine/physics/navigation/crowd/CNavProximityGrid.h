// A hashed grid of agent boxes in the ground plane for finding the agents near a point.
#pragma once

#include <vector>

namespace Navigation::Crowd {

class dtProximityGrid {
 public:
  bool init(int poolSize, float cellSize);
  void clear();
  // Enters id in every cell its box (x, z in Detour units) touches; cells beyond the pool are dropped.
  void addItem(unsigned short id, float minx, float miny, float maxx, float maxy);
  // The distinct ids in the cells the box touches, at most maxIds of them.
  int queryItems(float minx, float miny, float maxx, float maxy, unsigned short* ids, int maxIds) const;
  int getItemCountAt(int x, int y) const;

 private:
  struct Item {
    unsigned short id;
    short x, y;
    unsigned short next;
  };
  int cellOf(float v) const;

  float m_cellSize = 1.0f;
  float m_invCellSize = 1.0f;
  std::vector<Item> m_pool;
  int m_poolHead = 0;
  std::vector<unsigned short> m_buckets;
};

}  // namespace Navigation::Crowd
