// What every element template of an effect holds: its cycle, its placement in the effect, its flags and the
// index the game's template responder gave it. The kinds derive from it and read their own records.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

class CBaseStreamIn;
class CGcxEffect;
class CGcxEffectElement;
class CGcxEffectTemplate;
class CGcxManager;

class CGcxEffectElementTemplate {
 public:
  // Template flag bits.
  static constexpr uint32_t kFlagRepeat = 0x1;
  static constexpr uint32_t kFlagLit = 0x2;
  static constexpr uint32_t kFlagPointLit = 0x4;
  static constexpr uint32_t kFlagDepthGroup = 0x8;
  static constexpr uint32_t kFlagLocalBox = 0x10;
  static constexpr uint32_t kDefaultFlags = 0x11;

  CGcxEffectElementTemplate(uint32_t typeCode, CGcxEffectTemplate* owner, const std::string& name);
  // Copies the cycle, name, flags and placement; the responder index starts again at 0.
  CGcxEffectElementTemplate(uint32_t typeCode, const CGcxEffectElementTemplate& source,
                            CGcxEffectTemplate* owner);
  virtual ~CGcxEffectElementTemplate() = default;
  CGcxEffectElementTemplate(const CGcxEffectElementTemplate&) = delete;
  CGcxEffectElementTemplate& operator=(const CGcxEffectElementTemplate&) = delete;

  // Tells the game's template responder of this template through the interface of its kind; the answer
  // becomes the responder index.
  virtual int32_t Announce(GcxEffectTemplateResponder& responder) = 0;
  // A new element of this template for the effect, reported to the effect's responder by its kind; null
  // when it cannot be made.
  virtual CGcxEffectElement* CreateElement(CGcxEffect* effect) = 0;
  // A copy of the template for another owner; null for a kind that cannot be copied.
  virtual CGcxEffectElementTemplate* Clone(CGcxEffectTemplate* /*owner*/) { return nullptr; }
  // Recomputes what the kind derives from its blocks (full: also what its elements were made from).
  virtual void Rebuild(bool /*full*/) {}

  // The block version (int32), then from version 2 angles, position, the whole flag word and the start delay.
  void ReadCommonBlock(CBaseStreamIn& in);
  void SetPlacement(const CMatVector3& position, const CMatVector3& angles);
  void SetFlag(uint32_t bit, bool on);
  void SetDuration(float seconds) { m_duration = seconds; }
  void SetStartDelay(float seconds) { m_startDelay = seconds; }
  void SetResponderIndex(int32_t index) { m_responderIndex = index; }
  // Builds the local transform from the position (world scale, axis conversion, element scale) and the
  // angles; position and angles stay as read.
  void ApplyScale(float elementScale);

  CGcxEffectTemplate* GetOwner() const { return m_owner; }
  CGcxManager* GetManager() const;
  float GetDuration() const { return m_duration; }
  float GetStartDelay() const { return m_startDelay; }
  const std::string& GetName() const { return m_name; }
  uint32_t GetFlags() const { return m_flags; }
  bool HasFlag(uint32_t bit) const { return (m_flags & bit) != 0; }
  int32_t GetResponderIndex() const { return m_responderIndex; }
  const CMatVector3& GetAngles() const { return m_angles; }
  const CMatVector3& GetPosition() const { return m_position; }
  const CMatMatrix34& GetLocalTransform() const { return m_localTransform; }
  uint32_t GetTypeCode() const { return m_typeCode; }

 private:
  CGcxEffectTemplate* m_owner;
  float m_duration = 0.0f;
  float m_startDelay = 0.0f;
  std::string m_name;
  uint32_t m_flags = kDefaultFlags;
  int32_t m_responderIndex = 0;
  CMatVector3 m_angles{0, 0, 0};
  CMatVector3 m_position{0, 0, 0};
  CMatMatrix34 m_localTransform = CMatMatrix34::Identity;
  uint32_t m_typeCode;
};

}  // namespace glowcraft
