// The desktop's quest notification: for each quest whose state changed, the quest's name, a status line
// and a description for 4.5 seconds, one after another, fading in and out.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Client::Interface {

class CDesktop;

struct SQuestUpdate {
  int32_t questId = 0;
  int32_t state = 0;
  uint8_t secondPhase = 0;
};

class CQuestUpdateWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr float kShowSeconds = 4.5f;

  CQuestUpdateWindow(CDesktop* desktop, const CUIRect& rect);
  ~CQuestUpdateWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void Enqueue(const SQuestUpdate& update) { m_queue.push_back(update); }
  void ShowNext();
  bool Update(CUIControls& input, float seconds) override;
  // Neither showing nor fading.
  bool IsIdle() const { return m_showTimer < 0.0f && m_fadeAlpha < 0.0f; }

  size_t GetQueued() const { return m_queue.size(); }
  const SQuestUpdate& GetCurrent() const { return m_current; }
  float GetShowTimer() const { return m_showTimer; }
  CElementTable& GetElements() { return m_elements; }

 private:
  CDesktop* m_owner;
  CElementTable m_elements;
  std::deque<SQuestUpdate> m_queue;
  SQuestUpdate m_current;
  float m_showTimer = -1.0f;
  float m_fadeAlpha = -1.0f;
};

}  // namespace Client::Interface
