// The particles of an emitter the library simulates in the world: a record per particle for the game's
// vertex stream (16-byte aligned so boxes are built four floats at a time) and its motion, with the spawn,
// the step, and the saved form.
#pragma once

#include <cstdint>
#include <memory>

#include "glowcraft/math/CMatBox.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

class CBaseStreamIn;
class CBaseStreamOut;
struct GcxSeedTable;

struct alignas(16) GcxParticleRecord {
  float x, y, z;
  float phase;
};
static_assert(sizeof(GcxParticleRecord) == 16);

struct GcxParticleMotion {
  CMatVector3 velocity;
  CMatVector3 gravityTerm;
};

class CGcxEmitterAtoms {
 public:
  static constexpr uint8_t kSavedVersion = 2;
  static constexpr int kSavedParticleBytes = 40;

  CGcxEmitterAtoms(uint32_t capacity, const CMatVector3& margin);

  // Every particle at its seed's starting phase along its path; the box of the new positions.
  CMatBox Spawn(uint32_t count, const CMatMatrix34& transform, const GcxSeedTable* seeds, float lifetime,
                const CMatVector3& gravity);
  // Advances the first count particles by phaseStep; fading reborns none. The box of the positions before
  // the move; false (box untouched) when no particle was stepped.
  bool Step(const CMatVector3& gravity, uint32_t count, float lifetime, float phaseStep, bool fading,
            const CMatMatrix34& transform, const GcxSeedTable* seeds, CMatBox& box);
  void Save(CBaseStreamOut& out) const;
  // What was saved, up to the capacity; the rest of the saved particles is skipped.
  void Load(CBaseStreamIn& in);
  // Passes over a saved store.
  static void SkipSaved(CBaseStreamIn& in);

  const GcxParticleRecord* GetRecords() const { return m_records.get(); }
  GcxParticleRecord* Records() { return m_records.get(); }
  GcxParticleMotion* Motion() { return m_motion.get(); }
  uint32_t GetCapacity() const { return m_capacity; }
  const CMatVector3& GetMargin() const { return m_margin; }

 private:
  void Rebirth(uint32_t i, const CMatMatrix34& transform, const GcxSeedTable* seeds, float lifetime,
               const CMatVector3& gravity);

  std::unique_ptr<GcxParticleRecord[]> m_records;
  std::unique_ptr<GcxParticleMotion[]> m_motion;
  uint32_t m_capacity;
  CMatVector3 m_margin;
};

// Skips up to n bytes of the stream, never past its end.
void SkipBytes(CBaseStreamIn& in, int64_t n);

}  // namespace glowcraft
