// Tells a listener of every step of a progress as it begins: its label, the weight it was begun with
// (its share of the step it lies in) and its depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/CBaseProgress.h"

namespace Client {

class CLoadStepWatch {
 public:
  using Listener = std::function<void(const std::string& label, float weight, uint32_t depth)>;

  void SetListener(Listener listener) { m_listener = std::move(listener); }
  const Listener& GetListener() const { return m_listener; }
  // Forgets the open steps, for a progress that was reset.
  void Clear() { m_openSteps.clear(); }

  // Called from the progress's notification. A step has begun when the depth grew, or when another label
  // stands at the same depth (a reset empties the steps without telling).
  void Observe(const CBaseProgress& progress) {
    const size_t depth = progress.GetDepth();
    if (depth < m_openSteps.size()) m_openSteps.resize(depth);
    const bool begun =
        depth > m_openSteps.size() || (depth > 0 && m_openSteps.back().label != progress.GetLabel());
    if (!begun) return;
    if (depth == m_openSteps.size()) m_openSteps.pop_back();
    const float outer = m_openSteps.empty() ? 1.0f : m_openSteps.back().weight;
    m_openSteps.resize(depth, {progress.GetLabel(), progress.GetWeight()});
    const float weight = progress.GetWeight();
    if (m_listener)
      m_listener(progress.GetLabel(), outer > 0.0f ? weight / outer : weight, uint32_t(progress.GetDepth()));
  }

 private:
  Listener m_listener;
  struct SOpenStep {
    std::string label;
    float weight;  // scaled as the progress keeps it
  };
  std::vector<SOpenStep> m_openSteps;  // outermost first
};

}  // namespace Client
