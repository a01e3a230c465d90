/*
 * Tracks progress as a stack of open steps. m_weight is the product of their weights and scales
 * what a step reports before it is added to the total.
 */
#include "code_shared/base/CBaseProgress.h"

CBaseProgress::CBaseProgress() : m_label("Total") { m_steps.reserve(m_capacity); }

void CBaseProgress::Reset() {
  m_label.clear();
  m_total = 0.0f;
  m_current = 0.0f;
  m_steps.clear();
  m_scale = 1.0f;
  m_weight = 1.0f;
}

void CBaseProgress::BeginStep(float weight, const std::string& label) {
  if (m_steps.size() >= m_capacity) {
    m_capacity = m_capacity ? m_capacity * 2 : 1;
    m_steps.reserve(m_capacity);
  }
  m_steps.push_back(SStep{0.0f, m_weight, label});
  // A step of 0.5 inside one of 0.4 works with weight 0.2.
  m_weight *= weight;
  m_label = label;
  OnProgress();
}

void CBaseProgress::Advance(float amount, bool notify) {
  if (m_steps.empty()) return;
  SStep& top = m_steps.back();
  top.progress += amount;
  m_total += m_weight * m_scale * amount;
  m_current = top.progress;
  if (notify) OnProgress();
}

void CBaseProgress::EndStep() {
  if (m_steps.empty()) return;
  SStep& top = m_steps.back();
  if (top.progress < 1.0f) {
    const float rest = 1.0f - top.progress;
    top.progress += rest;
    m_total += m_weight * m_scale * rest;
    m_current = 1.0f;
  }
  // Must follow the additions above, which need this step's own weight, and precede pop_back,
  // which destroys top.
  m_weight = top.previousWeight;
  m_steps.pop_back();
  if (!m_steps.empty()) m_label = m_steps.back().label;
  OnProgress();
}
