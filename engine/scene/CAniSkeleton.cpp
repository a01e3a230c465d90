#include "engine/scene/CAniSkeleton.h"

CAniSkeleton::CAniSkeleton(const std::vector<int32_t>& parents) : m_bones(parents.size()) {
  for (size_t i = 0; i < parents.size(); ++i) {
    const int32_t parent = parents[i];
    if (parent < 0 || size_t(parent) >= i) continue;
    m_bones[i].parent = parent;
    m_bones[size_t(parent)].children.push_back(int32_t(i));
  }
}
