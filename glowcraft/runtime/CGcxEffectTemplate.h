// One effect file in memory: the header and one element template per record of a known kind. Read once
// when made and unchanged afterwards; effects are made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"

namespace glowcraft {

class CBaseStreamIn;
class CGcxEffectElementTemplate;
class CGcxManager;

class CGcxEffectTemplate : public GcxEffectTemplate {
 public:
  // A kind's reading constructor: the stream stands after the type code; the answer is owned by owner.
  using KindReader = CGcxEffectElementTemplate* (*)(CGcxEffectTemplate* owner, const std::string& name,
                                                    CBaseStreamIn& in, float elementScale);
  // Four-character codes as read from the file.
  static constexpr uint32_t kEmitterCode = 0x7074656D;  // "ptem"
  static constexpr uint32_t kFlagDepthOrdered = 0x1;
  static constexpr int32_t kFileCapacity = 0x40000;
  // A file that fills the buffer is asked for again with a buffer twice as large, up to this size.
  static constexpr int32_t kLargestFile = 0x400000;
  // With this manager flag every element is read at scale 1.
  static constexpr uint32_t kManagerFlagUnitElementScale = 0x400000;

  // Each kind registers its reader once; a code without a reader is an unknown record.
  static void RegisterKind(uint32_t code, KindReader reader);
  static KindReader FindKind(uint32_t code);

  // Asks the responder for the lower-cased name's bytes and reads them.
  CGcxEffectTemplate(CGcxManager* manager, const std::string& name, GcxEffectTemplateResponder* responder);
  ~CGcxEffectTemplate() override;
  CGcxEffectTemplate(const CGcxEffectTemplate&) = delete;
  CGcxEffectTemplate& operator=(const CGcxEffectTemplate&) = delete;

  void Release() override;
  int32_t GetElementCount() override { return int32_t(m_elementTemplates.size()); }
  GcxEffect* CreateEffect(GcxEffectResponder* responder) override;

  void ReadEffectFile(CBaseStreamIn& in);

  const std::vector<CGcxEffectElementTemplate*>& GetElementTemplates() const { return m_elementTemplates; }
  GcxEffectTemplateResponder* GetResponder() const { return m_responder; }
  CGcxManager* GetManager() const { return m_manager; }
  float GetDuration() const { return m_duration; }
  float GetElementScale() const { return m_elementScale; }
  uint32_t GetFlags() const { return m_flags; }
  int32_t GetReserved() const { return m_reserved; }

 private:
  void Load(const std::string& name);

  std::vector<CGcxEffectElementTemplate*> m_elementTemplates;
  GcxEffectTemplateResponder* m_responder;
  CGcxManager* m_manager;
  float m_duration = 10.0f;
  float m_elementScale = 1.0f;
  uint32_t m_flags = 0;
  int32_t m_reserved = 0;
};

}  // namespace glowcraft
