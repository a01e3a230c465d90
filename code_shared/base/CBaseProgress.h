// Nested, weighted load progress: each loader opens a step with a weight, reports its own progress inside
// it and closes it; the total runs from 0 to 1 without any loader knowing the others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseProgress {
 public:
  CBaseProgress();
  virtual ~CBaseProgress() = default;
  // Called after every change that asks for notification; the loading screens draw a frame here.
  virtual void OnProgress() {}

  void Reset();
  void BeginStep(float weight, const std::string& label);
  void Advance(float amount, bool notify);
  void EndStep();

  float GetTotal() const { return m_total; }
  float GetCurrent() const { return m_current; }
  float GetWeight() const { return m_weight; }
  const std::string& GetLabel() const { return m_label; }
  uint32_t GetDepth() const { return static_cast<uint32_t>(m_steps.size()); }
  uint32_t GetCapacity() const { return m_capacity; }

 private:
  struct SStep {
    float progress;
    float previousWeight;
    std::string label;
  };

  float m_total = 0.0f;
  float m_current = 0.0f;
  float m_scale = 1.0f;
  float m_weight = 1.0f;
  std::string m_label;
  std::vector<SStep> m_steps;
  uint32_t m_capacity = 10;
};
