// The asynchronous file loader: made in its slot; its worker and requests come with the content packages.
#pragma once

namespace Network {
class CMain;
}

namespace Network::File {

class CLoader {
 public:
  explicit CLoader(CMain& main) : m_main(main) {}

 private:
  [[maybe_unused]] CMain& m_main;
};

}  // namespace Network::File
