// The video back-end over the platform's video graph: frames grabbed as bottom-up 32-bit RGB, copied
// into a ring of three textures and queued into a video display element.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/CUIVideo.h"
#include "platform/dshow/DShowVideo.h"

class CDspStdTexture;

class CUIVideoAVIWin32 : public CUIVideo {
 public:
  static constexpr int kTextureCount = 3;

  explicit CUIVideoAVIWin32(const CUIRect& rectangle);
  ~CUIVideoAVIWin32() override;

  // False (and nothing playing) when the graph cannot run.
  bool Play(bool loop) override;
  void Stop() override;
  // Keeps the playing flag: a paused video is still queued.
  void Pause() override;
  int GetPositionMs() override;
  int GetDurationMs() override;
  // A path of the file system: a loose file, or an entry of a mounted archive read in place.
  bool Open(const std::string& path) override;
  void Draw(CUIDisplayVideoElement* element, CDspTexture* second, const CMatVector4& add,
            const CMatVector4& multiply, uint32_t blendMode) override;
  void Close();

  float GetDuration() const { return m_duration; }
  float GetPosition() const { return m_position; }
  int GetCurrentTexture() const { return m_currentTexture; }
  CDspStdTexture* GetTexture(int index) const { return m_textures[index].get(); }

 private:
  void UpdateFrame();
  void CopyFrameFlipped(CDspStdTexture* texture);

  std::unique_ptr<DShow::CGraph> m_graph;
  bool m_firstFrame = false;
  float m_duration = 0.0f;
  float m_position = 0.0f;
  int m_currentTexture = 0;
  std::unique_ptr<CDspStdTexture> m_textures[kTextureCount];
  std::vector<uint8_t> m_frame;
};
