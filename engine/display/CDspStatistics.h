// The display's counters: per-frame drawing figures and the live resources, read by debug overlays.
#pragma once

#include <cstdint>

struct CDspStatistics {
  uint32_t primitives = 0;  // per frame
  uint32_t vertices = 0;    // per frame
  uint32_t drawCalls = 0;   // per frame
  uint32_t textures = 0;
  uint32_t largestTextureArea = 0;  // width x height
  uint32_t textureBytes = 0;
  uint32_t shadersCreated = 0;
  uint32_t declarationsCreated = 0;
  uint32_t vertexShaderSwitches = 0;  // per frame
  uint32_t pixelShaderSwitches = 0;   // per frame
  uint32_t vertexBuffers = 0;
  uint32_t vertexBufferBytes = 0;
  uint32_t indexBuffers = 0;
  uint32_t indexBufferBytes = 0;
  uint32_t lightUploads = 0;  // per frame
  uint32_t spare = 0;

  void ResetFrame() {
    primitives = vertices = drawCalls = vertexShaderSwitches = pixelShaderSwitches = lightUploads = 0;
  }

  // The process-wide record, created with the display back end; null without a display.
  static CDspStatistics* Get() { return s_instance; }
  static void Set(CDspStatistics* statistics) { s_instance = statistics; }

 private:
  static inline CDspStatistics* s_instance = nullptr;
};
static_assert(sizeof(CDspStatistics) == 64);
