/*
 * Measures how far apart two world objects are and turns that into sightings: a perception
 * compares the distance with its radius plus the other object's visibility, then updates its own
 * percept list and the seen times on the object itself. Both records are written field by field,
 * and each Load checks the bytes left and reads the fields back in the same order.
 */
#include "game/logic/strategic/CWorldObject.h"

#include <cmath>

namespace Logic::BK {

namespace {

// Side, position, visibility, known, first and last seen.
constexpr uint64_t kWorldObjectBytes = 4 + 8 + 4 + 1 + 4 + 4;
// Kind, id, distance, first and last time.
constexpr uint64_t kPerceptBytes = 20;

float WorldObjectPointDistance(const CMatVector2& a, float x, float y) {
  const float dx = a.x - x, dy = a.y - y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool CWorldObject::Load(CBaseStreamIn& in, uint16_t) {
  if (in.Remaining() < kWorldObjectBytes) {
    in.MarkFailed();
    return false;
  }
  in >> side >> position.x >> position.y >> visibility >> known >> firstSeen >> lastSeen;
  return !in.HasFailed();
}

bool CWorldObject::Save(CBaseStreamOut& out) {
  out << side << position.x << position.y << visibility << known << firstSeen << lastSeen;
  return true;
}

float CWorldObject::DistanceTo(float x, float y) const { return WorldObjectPointDistance(position, x, y); }

// For two points this is c + c - c = c. If a location's area is 60 away and its centre 100, the
// result is 60 + 100 - 100 = 60. Two overlapping areas can give a negative value.
float DistanceBetween(const CWorldObject& a, const CWorldObject& b) {
  const float da = a.DistanceTo(b.position.x, b.position.y);
  const float db = b.DistanceTo(a.position.x, a.position.y);
  const float c = WorldObjectPointDistance(a.position, b.position.x, b.position.y);
  return da + db - c;
}

void CWorldPerception::Perceive(const CWorldObject& self, CWorldObject& other, uint32_t now) {
  const float d = DistanceBetween(self, other);
  // The negated test also turns away a distance that is not a number.
  if (!(d < radius + other.visibility)) return;
  SPercept* found = nullptr;
  for (SPercept& percept : percepts) {
    if (percept.kind == other.kind && percept.id == other.id) found = &percept;
  }
  if (found) {
    found->distance = d;
    found->lastTime = now;
  } else {
    percepts.push_back({other.kind, other.id, d, now, now});
  }
  // Nothing here sets known: until it is set, firstSeen moves along with every sighting, and
  // afterwards it stays.
  if (!other.known) other.firstSeen = now;
  other.lastSeen = now;
}

bool CWorldPerception::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t count = 0;
  in >> radius >> count;
  if (!in.CanHold(count, kPerceptBytes)) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    SPercept percept;
    in >> percept.kind >> percept.id >> percept.distance >> percept.firstTime >> percept.lastTime;
    percepts.push_back(percept);
  }
  return !in.HasFailed();
}

bool CWorldPerception::Save(CBaseStreamOut& out) {
  out << radius << static_cast<uint32_t>(percepts.size());
  for (const SPercept& p : percepts) out << p.kind << p.id << p.distance << p.firstTime << p.lastTime;
  return true;
}

}  // namespace Logic::BK
