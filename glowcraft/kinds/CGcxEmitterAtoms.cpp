/*
 * Moves an emitter's particles on the CPU, keeping for each a record of position and phase and, at
 * the same index, a motion of velocity and gravity offset. Spawn places particles from a seed
 * table, and Step then advances them, using the same table to restart those whose phase passes 1.
 * Both work out a bounding box widened by the margin. Save and Load carry the two arrays through a
 * stream, and SkipSaved passes over such a block without using it.
 */
#include "glowcraft/kinds/CGcxEmitterAtoms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"

namespace glowcraft {

// Reads and discards in pieces of up to 256 bytes, so 600 bytes go as 256, 256 and 88. The count
// is first cut to what the stream has left, and a negative one does nothing.
void SkipBytes(CBaseStreamIn& in, int64_t n) {
  n = std::min(n, in.Remaining());
  unsigned char scratch[256];
  while (n > 0) {
    const int chunk = int(std::min<int64_t>(n, sizeof(scratch)));
    if (!in.Read(scratch, chunk)) return;
    n -= chunk;
  }
}

// A capacity of 0 still allocates one entry, but m_capacity stays 0, so the loops touch none.
CGcxEmitterAtoms::CGcxEmitterAtoms(uint32_t capacity, const CMatVector3& margin)
    : m_records(new GcxParticleRecord[capacity > 0 ? capacity : 1]()),
      m_motion(new GcxParticleMotion[capacity > 0 ? capacity : 1]()),
      m_capacity(capacity),
      m_margin(margin) {}

// Places the particle where its phase puts it: with phase 0.25 and lifetime 2, t is 0.5, and a
// gravity of -4 adds -1. The phase must be set beforehand, and i must lie within both the seed
// table and the capacity.
void CGcxEmitterAtoms::Rebirth(uint32_t i, const CMatMatrix34& transform, const GcxSeedTable* seeds,
                               float lifetime, const CMatVector3& gravity) {
  const GcxParticleSeed& seed = seeds->seeds[i];
  GcxParticleRecord& record = m_records[i];
  const CMatVector3 v = transform.r.Apply(seed.direction) * seed.speed;
  CMatVector3 p0;
  transform.TransformPoint(p0, seed.position);
  const float t = record.phase * lifetime;
  const CMatVector3 a = gravity * (t * t);
  const CMatVector3 p = p0 + v * t + a;
  record.x = p.x;
  record.y = p.y;
  record.z = p.z;
  m_motion[i] = {v, a};
}

// With no seeds or a count of 0 the box comes back inverted, its minimum above its maximum, so a
// caller has to expect that.
CMatBox CGcxEmitterAtoms::Spawn(uint32_t count, const CMatMatrix34& transform, const GcxSeedTable* seeds,
                                float lifetime, const CMatVector3& gravity) {
  CMatBox box({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
  count = std::min(count, m_capacity);
  if (seeds)
    count = std::min(count, seeds->count);
  else
    count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The phase is set first because Rebirth computes the position from it.
    m_records[i].phase = seeds->seeds[i].phase;
    Rebirth(i, transform, seeds, lifetime, gravity);
    box.Extend({m_records[i].x, m_records[i].y, m_records[i].z});
  }
  box.min = box.min - m_margin;
  box.max = box.max + m_margin;
  return box;
}

bool CGcxEmitterAtoms::Step(const CMatVector3& gravity, uint32_t count, float lifetime, float phaseStep,
                            bool fading, const CMatMatrix34& transform, const GcxSeedTable* seeds,
                            CMatBox& box) {
  count = std::min(count, m_capacity);
  const bool canRebirth = seeds != nullptr;
  // With nothing to step, box is left untouched and the result is false.
  if (count == 0) return false;
  CMatVector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  const float moveTime = phaseStep * lifetime;
  for (uint32_t i = 0; i < count; ++i) {
    GcxParticleRecord& record = m_records[i];
    GcxParticleMotion& motion = m_motion[i];
    if (!fading) {
      record.phase += phaseStep;
      if (record.phase >= 1.0f) {
        // fmod copes with steps longer than a whole life: a phase of 2.3 becomes 0.3, and the
        // particle restarts at that age, not at 0.
        record.phase = std::fmod(record.phase, 1.0f);
        if (canRebirth && i < seeds->count) Rebirth(i, transform, seeds, lifetime, gravity);
      }
    } else if (record.phase > 0.0f) {
      // While fading, phase 0 marks a finished particle. One that reaches 1 is set to 0 and not
      // advanced again, so the emitter runs out without rebirths.
      record.phase += phaseStep;
      if (record.phase >= 1.0f) record.phase = 0.0f;
    }
    low = {std::min(low.x, record.x), std::min(low.y, record.y), std::min(low.z, record.z)};
    high = {std::max(high.x, record.x), std::max(high.y, record.y), std::max(high.z, record.z)};
    const float t = record.phase * lifetime;
    const CMatVector3 a = gravity * (t * t);
    // Only the change in the gravity offset is added, since the position already holds the old
    // one. With gravity -4 and t going from 0.5 to 0.6, that is -1.44 minus -1, or -0.44.
    const CMatVector3 move = motion.velocity * moveTime + (a - motion.gravityTerm);
    record.x += move.x;
    record.y += move.y;
    record.z += move.z;
    motion.gravityTerm = a;
  }
  box = CMatBox(low - m_margin, high + m_margin);
  return true;
}

// Writes the full capacity, not just the particles in use: a version byte, a four-byte count and
// ten floats each, 805 bytes for 20 particles. Load and SkipSaved rely on this layout.
void CGcxEmitterAtoms::Save(CBaseStreamOut& out) const {
  const uint8_t version = kSavedVersion;
  out.Write(&version, 1);
  out.WriteSwapped(&m_capacity, 4);
  for (uint32_t i = 0; i < m_capacity; ++i) {
    const GcxParticleRecord& r = m_records[i];
    const GcxParticleMotion& m = m_motion[i];
    const float values[10] = {r.x,
                              r.y,
                              r.z,
                              r.phase,
                              m.velocity.x,
                              m.velocity.y,
                              m.velocity.z,
                              m.gravityTerm.x,
                              m.gravityTerm.y,
                              m.gravityTerm.z};
    for (const float& value : values) out.WriteSwapped(&value, 4);
  }
}

void CGcxEmitterAtoms::Load(CBaseStreamIn& in) {
  uint8_t version = 0;
  uint32_t n = 0;
  in >> version;
  if (!in.ReadSwapped(&n, 4)) return;
  // Never more than the bytes that are there.
  const uint64_t present = uint64_t(std::max<int64_t>(in.Remaining(), 0)) / kSavedParticleBytes;
  // Takes the smallest of the saved count, the capacity and the whole particles present. With 30
  // saved and room for 20, it reads 20 and the skip below passes the other 10, leaving the stream
  // at what follows.
  const uint32_t read = uint32_t(std::min<uint64_t>({uint64_t(n), uint64_t(m_capacity), present}));
  for (uint32_t i = 0; i < read; ++i) {
    float values[10];
    for (float& value : values) in >> value;
    m_records[i] = {values[0], values[1], values[2], values[3]};
    m_motion[i] = {{values[4], values[5], values[6]}, {values[7], values[8], values[9]}};
  }
  if (n > read) SkipBytes(in, int64_t(n - read) * kSavedParticleBytes);
}

void CGcxEmitterAtoms::SkipSaved(CBaseStreamIn& in) {
  uint8_t version = 0;
  uint32_t n = 0;
  in >> version;
  if (!in.ReadSwapped(&n, 4)) return;
  // The count is widened before multiplying, so a huge saved value cannot overflow 32 bits;
  // SkipBytes then stops at the end of the stream.
  SkipBytes(in, int64_t(n) * kSavedParticleBytes);
}

}  // namespace glowcraft
