// The utilities interface as far as the game asks: size and RGBA pixels of an image handle.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Steam {

class CUtils {
 public:
  bool GetImageSize(int image, uint32_t& width, uint32_t& height) const;
  // Copies width * height * 4 bytes; false for an unknown image or a buffer of another size.
  bool GetImageRGBA(int image, uint8_t* buffer, int bufferSize) const;
  // Adds an image (rgba holds width * height * 4 bytes); its handle, counting up from 1.
  int AddImage(uint32_t width, uint32_t height, std::vector<uint8_t> rgba);

 private:
  struct SImage {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> rgba;
  };
  std::map<int, SImage> m_images;
};

}  // namespace Steam
