// What every element of a running effect holds: its world transform and boxes, its camera distance and
// whether it is inside its cycle this frame. The kinds derive from it.
#pragma once

#include <cstdint>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatMatrix34.h"

namespace glowcraft {

class CBaseStreamIn;
class CBaseStreamOut;
class CGcxEffect;
class CGcxEffectElementTemplate;
class CGcxManager;

class CGcxEffectElement : public virtual GcxEffectElement {
 public:
  CGcxEffectElement(CGcxEffect* effect, CGcxEffectElementTemplate* elementTemplate);
  ~CGcxEffectElement() override = default;
  CGcxEffectElement(const CGcxEffectElement&) = delete;
  CGcxEffectElement& operator=(const CGcxEffectElement&) = delete;

  // Recomputes the local box; the kinds call RefreshBounds whenever their extent changes.
  virtual void UpdateBounds() = 0;
  virtual void Update(float totalTime, float time, float fade);
  virtual void Start() {}
  virtual void Stop() {}
  virtual void SetColorModulation(const float* /*scale*/, const float* /*offset*/) {}
  virtual bool IsVisible(float /*totalTime*/, float /*cycleFraction*/, float /*fade*/) { return true; }
  virtual void SaveState(CBaseStreamOut& /*out*/) {}
  virtual void LoadState(CBaseStreamIn& /*in*/) {}
  virtual void OnTransformChanged() {}

  // The kind's new local box, carried into the world box at once so the effect's box never lags.
  void RefreshBounds();
  void UpdateTransform(const CMatMatrix34& effectTransform);
  // Version 1, the template's code, then the kind's state with its byte count.
  void SaveRecord(CBaseStreamOut& out);
  // The kind reads its state from a stream over exactly its bytes; a record of another code is skipped.
  void LoadRecord(CBaseStreamIn& in);

  bool IsActive() override { return m_active; }
  const float* GetPosition() override { return &m_transform.t.x; }
  const float* GetBoundingBox() override { return &m_worldBox.min.x; }
  float GetSortDepth() override { return m_depth; }

  CGcxEffect* GetEffect() const { return m_effect; }
  CGcxEffectElementTemplate* GetElementTemplate() const { return m_elementTemplate; }
  CGcxManager* GetManager() const;
  const CMatMatrix34& GetTransform() const { return m_transform; }
  const CMatBox& GetLocalBox() const { return m_localBox; }
  const CMatBox& GetWorldBox() const { return m_worldBox; }
  float GetDepth() const { return m_depth; }
  void SetDepth(float depth) { m_depth = depth; }
  float GetPeriod() const { return m_period; }
  void SetActive(bool active) { m_active = active; }

 protected:
  void SetLocalBox(const CMatBox& box) { m_localBox = box; }
  // The cycle length the update divides the element's time by; 0 or below stops the updates.
  void SetPeriod(float seconds) { m_period = seconds; }

 private:
  void UpdateWorldBox();

  CGcxEffect* m_effect;
  CGcxEffectElementTemplate* m_elementTemplate;
  CMatMatrix34 m_transform = CMatMatrix34::Identity;
  CMatBox m_localBox{{-1, -1, -1}, {1, 1, 1}};
  CMatBox m_worldBox{{-1, -1, -1}, {1, 1, 1}};
  float m_depth = 0.0f;
  float m_period;
  bool m_active = false;
};

}  // namespace glowcraft
