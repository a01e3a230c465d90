// The interface's video playback: a video opened from a path, started, stopped and paused, and queued
// frame by frame into a video display element at its four corners.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector4.h"
#include "engine/ui/CUIRect.h"
#include "engine/ui/CUIVertexStream.h"

class CDspTexture;
class CUIDisplayVideoElement;

class CUIVideo {
 public:
  // rectangle: placeholder corners until the owner sets them.
  explicit CUIVideo(const CUIRect& rectangle);
  virtual ~CUIVideo();
  CUIVideo(const CUIVideo&) = delete;
  CUIVideo& operator=(const CUIVideo&) = delete;

  // Starts from the beginning.
  virtual bool Play(bool loop) = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual int GetPositionMs() = 0;
  virtual int GetDurationMs() = 0;
  virtual bool Open(const std::string& path) = 0;
  // Queues the current frame (second, add, multiply and blendMode as the element's AddQuad takes them).
  virtual void Draw(CUIDisplayVideoElement* element, CDspTexture* second, const CMatVector4& add,
                    const CMatVector4& multiply, uint32_t blendMode) = 0;

  // corners: top-left, top-right, bottom-left, bottom-right; the texture coordinates stay fixed.
  void SetCorners(const CUIVideoVertex corners[4]);
  const CUIVideoVertex* GetCorners() const { return m_corners; }
  bool IsPlaying() const { return m_playing; }
  bool IsLooping() const { return m_looping; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  void SetLayerOffset(uint8_t offset) { m_layerOffset = offset; }

 protected:
  uint8_t m_layerOffset = 0;
  bool m_playing = false;
  bool m_looping = false;
  CUIVideoVertex m_corners[4] = {};
  uint32_t m_width = 0;
  uint32_t m_height = 0;
};
