// Timed events (sound, music and camera cues and four custom kinds) handed to a listener; draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/postfx/CDspPostEffect.h"

struct PostEffectEvent {
  float time = 0.0f;  // seconds of local time
  uint32_t kind = 0;  // index into the kind names
  PostEffectEventData data;
  bool fired = false;
};

class CDspPostEffectEvents : public CDspPostEffect {
 public:
  static constexpr uint32_t kBlockVersion = 1;
  static constexpr uint32_t kKindCount = 11;
  // Bytes of the smallest event in the file.
  static constexpr uint32_t kMinEventBytes = 4 + 4 + 24 + 8;

  explicit CDspPostEffectEvents(CBaseStreamIn& in);

  uint32_t GetTypeCode() const override { return DspPostEffectCode::kEvents; }
  void Render(CDspTexture*, float, float) override {}
  void Write(CBaseStreamOut& out) override;
  void ListTimelineItems(std::vector<TimelineItem>* items) override;
  // Clears the fired flags when the local clock went back; hands every due event not yet fired to the
  // listener. An event is due once its time is at or before the local time.
  void Update(float seconds, PostEffectEventListener* listener) override;

  // The kind's name; empty for a kind beyond the table.
  static const char* KindName(uint32_t kind);

  const std::vector<PostEffectEvent>& GetEvents() const { return m_events; }

 private:
  std::vector<PostEffectEvent> m_events;
  float m_lastLocalTime = -1.0f;
};
