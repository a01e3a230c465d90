// While one of these lives, the C library generator draws from the presentation's own sequence and the
// rules' sequence waits untouched: what is drawn, heard or splashed never moves the fight. Nested ones
// leave the outermost in charge.
#pragma once

#include "platform/win32/WinCrt.h"
#include "platform/win32/WinCrtState.h"

namespace Game::BK {

class CPresentationRandom {
 public:
  CPresentationRandom() {
    if (s_depth++ == 0) Win32::BeginStandInRand(s_state);
  }
  ~CPresentationRandom() {
    if (--s_depth == 0) s_state = Win32::EndStandInRand();
  }
  // The presentation's sequence from its start: a level entered twice is presented alike.
  static void Restart() { s_state = 1; }
  CPresentationRandom(const CPresentationRandom&) = delete;
  CPresentationRandom& operator=(const CPresentationRandom&) = delete;

 private:
  static inline thread_local unsigned int s_state = 1;
  static inline thread_local int s_depth = 0;
};

// One draw of the presentation's own: a voice, an effect's seed, a picture chosen for a screen.
inline int PresentationRand() {
  const CPresentationRandom presentation;
  return Win32::rand();
}

// Sequences of their own for draws whose outcome the soldiers never show: which clip a portrait idles in,
// which recording a voice plays. Apart from the level's presentation, so that when a screen was built or
// whether a voice was heard never moves what the soldiers are drawn doing, whose poses the rules read: a
// level continued from its savegame looks and plays alike in any program.
template <int Kind>
class CSideRandom {
 public:
  static void Restart() { s_state = 1; }
  static int Next() { return Win32::RandFrom(s_state); }

 private:
  static inline thread_local unsigned int s_state = 1;
};
using CInterfaceRandom = CSideRandom<0>;
using CSoundRandom = CSideRandom<1>;

}  // namespace Game::BK
