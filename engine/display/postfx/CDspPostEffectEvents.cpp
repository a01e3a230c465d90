/*
 * Reads a block of timed events and hands each to a listener once the local clock has reached its
 * time. The events stay in file order: Update, the timeline list and Write walk the same vector,
 * and nothing sorts it by time. The fired flags and the last seen local time are run-time state
 * and are not written back.
 */
#include "engine/display/postfx/CDspPostEffectEvents.h"

#include "engine/display/postfx/DspPostEffectStream.h"

CDspPostEffectEvents::CDspPostEffectEvents(CBaseStreamIn& in) : CDspPostEffect(0) {
  using namespace DspPostFxStream;
  ReadU32(in);  // every version has the same fields
  const uint32_t count = ReadCount(in, kMinEventBytes);
  // The stream is tested before each event, so a count larger than the data ends the loop once a
  // read has failed.
  for (uint32_t i = 0; i < count && !in.HasFailed(); ++i) {
    PostEffectEvent event;
    event.time = ReadF32(in);
    event.kind = ReadU32(in);
    for (uint32_t& v : event.data.values) v = ReadU32(in);
    for (uint32_t& v : event.data.moreValues) v = ReadU32(in);
    for (std::string& s : event.data.strings) s = ReadString(in);
    m_events.push_back(std::move(event));
  }
}

const char* CDspPostEffectEvents::KindName(uint32_t kind) {
  static const char kNames[kKindCount][40] = {"Play Sound",   "Start Music", "Stop Music",  "Camera FOV",
                                              "Camera Pitch", "Camera Roll", "Camera Move", "Custom 1",
                                              "Custom 2",     "Custom 3",    "Custom 4"};
  // A kind from a newer file has no name here.
  return kind < kKindCount ? kNames[kind] : "";
}

void CDspPostEffectEvents::Write(CBaseStreamOut& out) {
  out << kBlockVersion << uint32_t(m_events.size());
  for (const PostEffectEvent& event : m_events) {
    out << event.time << event.kind;
    for (uint32_t v : event.data.values) out << v;
    for (uint32_t v : event.data.moreValues) out << v;
    for (const std::string& s : event.data.strings) out << s;
  }
}

void CDspPostEffectEvents::ListTimelineItems(std::vector<TimelineItem>* items) {
  if (!items) return;
  for (const PostEffectEvent& event : m_events) items->push_back({event.time, 0.0f, KindName(event.kind)});
}

void CDspPostEffectEvents::Update(float, PostEffectEventListener* listener) {
  // The -1 marks the first Update. A step back clears every flag: going from 5 to 2 makes events
  // at 1 and 2 due again in this same call.
  if (m_lastLocalTime == -1.0f || m_lastLocalTime > m_localTime) {
    for (PostEffectEvent& event : m_events) event.fired = false;
  }
  m_lastLocalTime = m_localTime;
  // Without a listener the flags stay clear, so due events wait for a later call that has one.
  if (!listener) return;
  for (PostEffectEvent& event : m_events) {
    if (event.fired || event.time > m_localTime) continue;
    event.fired = true;
    listener->OnPostEffectEvent(event.kind, event.data);
  }
}
