// The game's network client: configures the online services, updates them every frame and answers
// whether the game's data was found modified.
#pragma once

#include <string>

namespace Client {

class CNetwork {
 public:
  // rootPath: the data root; gameFolder: the user's game folder; option: the client flag byte.
  CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option);
  virtual ~CNetwork() = default;

  void Update(float seconds);
  // True when the application's data check failed.
  bool IsModified() const { return m_dataModified; }
  void SetDataModified(bool modified) { m_dataModified = modified; }
  const std::string& GetRootPath() const { return m_rootPath; }
  const std::string& GetGameFolder() const { return m_gameFolder; }

 private:
  std::string m_rootPath;
  std::string m_gameFolder;
  bool m_option;
  bool m_dataModified = false;
};

}  // namespace Client
