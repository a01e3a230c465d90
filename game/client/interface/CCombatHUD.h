// The combat screen as the level transitions set it up: night, the level map picture and bounds, and the
// messages of its event log. Its controls come with the tactical screens.
#pragma once

#include <string>
#include <vector>

namespace Client::Interface {

struct SLevelBounds {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

struct SScreenMessage {
  int kind = 0;
  std::u16string text;
  int value = 0;
};

class CCombatHUD {
 public:
  void SetNight(bool night) { m_night = night; }
  void LoadLevelMap(const std::string& picture, const SLevelBounds& bounds) {
    m_mapPicture = picture;
    m_bounds = bounds;
  }
  // Also rebuilds the minimap's projection.
  void SetLevelBounds(const SLevelBounds& bounds) {
    m_bounds = bounds;
    ++m_projections;
  }
  void ShowMessage(int kind, const std::u16string& text, int value) { m_messages.push_back({kind, text, value}); }

  bool IsNight() const { return m_night; }
  const std::string& GetMapPicture() const { return m_mapPicture; }
  const SLevelBounds& GetBounds() const { return m_bounds; }
  const std::vector<SScreenMessage>& GetMessages() const { return m_messages; }
  int GetProjections() const { return m_projections; }

 private:
  bool m_night = false;
  std::string m_mapPicture;
  SLevelBounds m_bounds;
  int m_projections = 0;
  std::vector<SScreenMessage> m_messages;
};

}  // namespace Client::Interface
