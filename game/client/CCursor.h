// The game's cursor object: maps the presentation's cursor shapes to the program's cursor resources and
// forwards locking and hiding to the application.
#pragma once

#include <cstdint>

#include "game/game/CCursor.h"

class CGameApplication;

namespace Client {

class CCursor : public Game::BK::CCursor {
 public:
  static constexpr int kShapeCount = 42;
  static constexpr int kShapeNone = 42;  // forces the next choice to apply
  static const int kShapeResources[kShapeCount];

  explicit CCursor(CGameApplication* application) : m_application(application) {}

  int SetShape(int index) override;
  void SetLocked(bool locked) override;
  void SetHidden(bool hidden) override;

  int m_shape = 0;
  bool m_hidden = false;
  bool m_spare = false;
  CGameApplication* m_application;
  int m_resourceId = 104;
  bool m_changed = false;
};

}  // namespace Client
