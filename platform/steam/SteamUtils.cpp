/*
 * Keeps images in a map by handle; the getters look a handle up there and return false, leaving
 * their outputs untouched, when it is unknown.
 */
#include "platform/steam/SteamUtils.h"

#include <cstring>

namespace Steam {

bool CUtils::GetImageSize(int image, uint32_t& width, uint32_t& height) const {
  auto it = m_images.find(image);
  if (it == m_images.end()) return false;
  width = it->second.width;
  height = it->second.height;
  return true;
}

bool CUtils::GetImageRGBA(int image, uint8_t* buffer, int bufferSize) const {
  auto it = m_images.find(image);
  if (it == m_images.end() || buffer == nullptr || bufferSize < 0 ||
      static_cast<size_t>(bufferSize) != it->second.rgba.size())
    return false;
  std::memcpy(buffer, it->second.rgba.data(), it->second.rgba.size());
  return true;
}

int CUtils::AddImage(uint32_t width, uint32_t height, std::vector<uint8_t> rgba) {
  const int handle = static_cast<int>(m_images.size()) + 1;
  // Cuts or zero-pads the pixels to 4 bytes each, so a 2 x 1 image holds 8 and GetImageRGBA can
  // compare sizes.
  rgba.resize(static_cast<size_t>(width) * height * 4);
  m_images[handle] = SImage{width, height, std::move(rgba)};
  return handle;
}

}  // namespace Steam
