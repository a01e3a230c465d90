// The layer record a draw's context points to: two texture-coordinate transforms (scale u, scale v,
// offset u, offset v) and two keys, read by the layered materials.
#pragma once

struct CDspLayerRecord {
  float transform[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float secondTransform[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  int keyA = -1;
  int keyB = -1;
};
