// The look of one level water: waves, ripples, colours, foam, Fresnel and specular terms read from a text
// of keyword lines, and the constants the water shaders take, derived from them. The same wave sum the
// vertex shaders apply is evaluated here, so the level can ask for the surface height and normal.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"

class CBaseStreamIn;
class CDspTexture;

class CMtlWaterTemplate {
 public:
  // amplitude, wavelength, direction in degrees, speed
  struct Wave {
    float amplitude;
    float wavelength;
    float direction;
    float speed;
  };
  static constexpr int kWaveCount = 4;
  static constexpr int kColorCount = 3;
  static constexpr int kTextureCount = 2;

  // Reads the stream to its end as text; a null stream keeps the defaults.
  explicit CMtlWaterTemplate(CBaseStreamIn* stream);
  virtual ~CMtlWaterTemplate();
  CMtlWaterTemplate(const CMtlWaterTemplate&) = delete;
  CMtlWaterTemplate& operator=(const CMtlWaterTemplate&) = delete;

  // Height and normal of the surface at time and point (x, z).
  void EvaluateSurface(float time, const CMatVector3& point, float* height, CMatVector3* normal) const;
  float SumAbsAmplitudes() const;

  const Wave& GetWave(int i) const { return m_waves[i & 3]; }
  const Wave& GetRipple(int i) const { return m_ripples[i & 3]; }
  const std::string& GetTextureName(int i) const { return m_textureNames[i & 1]; }
  CDspTexture* GetTexture(int i) const { return m_textures[i & 1]; }
  const float* GetNormalOffset() const { return m_normalOffset; }
  float GetFadeDeep() const { return m_fadeDeep; }
  float GetShorelineOffset() const { return m_shorelineOffset; }
  float GetShoreline() const { return m_shoreline; }
  float GetFoamStrength() const { return m_foamStrength; }
  float GetFoamOffset() const { return m_foamOffset; }
  const float* GetFoamScales() const { return m_foamScales; }
  const float* GetEnvironment() const { return m_environment; }
  const float* GetDistortion() const { return m_distortion; }
  const float* GetWaveTransparencyFoamScale() const { return m_waveTransparencyFoamScale; }
  const CMatVector4& GetFresnel() const { return m_fresnel; }
  const CMatVector4& GetSpecular() const { return m_specular; }
  float GetYOffset() const { return m_yOffset; }
  const CMatVector4& GetColor(int i) const { return m_colors[i % kColorCount]; }
  uint32_t GetFlags() const { return m_flags; }

  // Derived constants.
  const CMatVector4* GetWaveVectors() const { return m_waveVectors; }
  const CMatVector4& GetWaveAmplitudes() const { return m_waveAmplitudes; }
  // Pairs (first, second) for each ripple.
  const CMatVector4* GetRippleVectors() const { return m_rippleVectors; }
  // Ripple amplitudes, then (adjusted normal offset, first foam value).
  const CMatVector4* GetRippleConstants() const { return m_rippleConstants; }
  const CMatVector4& GetSlopeWeights() const { return m_slopeWeights; }
  float GetMeanHeight() const { return m_meanHeight; }
  // The height the surface rests at without waves (its height offset).
  float GetBaseHeight() const { return m_yOffset; }
  // The lowest height the waves reach: every wave at its trough.
  float GetLowestHeight() const { return m_yOffset - GetAmplitudeSum() - SumAbsAmplitudes(); }
  float GetAmplitudeSum() const;

  // Where the last parse ended before its text did (the keyword whose values could not be read, or the first
  // byte that is no keyword), also sent to the debugger output; empty when it read to the end.
  const std::string& GetStoppedAt() const { return m_stoppedAt; }

 private:
  void Parse(const std::string& text);
  void Derive(bool withMeanHeight);

  Wave m_waves[kWaveCount];
  Wave m_ripples[kWaveCount];
  std::string m_textureNames[kTextureCount];
  float m_normalOffset[3] = {0, 0, 0};
  float m_fadeDeep = 70.0f;
  float m_shorelineOffset = 10.0f;
  float m_shoreline = 6.0f;
  float m_foamStrength = 1.0f;
  float m_foamOffset = -1.2f;
  float m_foamScales[4] = {0.5f, 0.5f, 0.75f, 0.75f};
  float m_environment[2] = {0.25f, 0.25f};
  float m_distortion[2] = {0.08f, 0.5f};
  float m_waveTransparencyFoamScale[2] = {0, 0};
  CMatVector4 m_fresnel{0.0f, 1.0f, 1.33f, 0.0f};
  CMatVector4 m_specular{0.5f, 256.0f, 0.4f, 0.0f};
  float m_yOffset = 0.0f;
  CMatVector4 m_colors[kColorCount];
  uint32_t m_flags = 0;
  CDspTexture* m_textures[kTextureCount] = {nullptr, nullptr};

  CMatVector4 m_waveVectors[kWaveCount];
  CMatVector4 m_waveAmplitudes;
  CMatVector4 m_rippleVectors[2 * kWaveCount];
  CMatVector4 m_rippleConstants[2];
  CMatVector4 m_slopeWeights;
  float m_meanHeight = 0.0f;
  std::string m_stoppedAt;
};
