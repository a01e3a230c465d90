#include "engine/display/mtl/CMtlWaterTemplate.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "engine/display/CDspTexture.h"
#include "platform/win32/WinMessageBox.h"

namespace {

constexpr float kWaterDegreesToRadians = 0.017453f;
constexpr float kWaterShortestWavelength = 0.0001f;

enum : int32_t {
  kWaterTexture = MakeKeywordCode("text"),
  kWaterWave = MakeKeywordCode("wave"),
  kWaterRipple = MakeKeywordCode("rppl"),
  kWaterColor = MakeKeywordCode("colr"),
  kWaterFadeDeep = MakeKeywordCode("fddp"),
  kWaterDepthFactor = MakeKeywordCode("dpfc"),
  kWaterShoreline = MakeKeywordCode("dpsr"),
  kWaterShorelineOffset = MakeKeywordCode("shof"),
  kWaterFoamStrength = MakeKeywordCode("forn"),
  kWaterFoam = MakeKeywordCode("fpof"),
  kWaterFlags = MakeKeywordCode("flgs"),
  kWaterDistortion = MakeKeywordCode("dist"),
  kWaterEnvironment = MakeKeywordCode("envr"),
  kWaterNormalOffset = MakeKeywordCode("nmff"),
  kWaterWaveTransparency = MakeKeywordCode("wtfs"),
  kWaterSpecular = MakeKeywordCode("spec"),
  kWaterYOffset = MakeKeywordCode("yoff"),
  kWaterFresnel = MakeKeywordCode("fres"),
};

const CBaseKeyword kWaterKeywords[] = {
    {"Texture", kWaterTexture},
    {"Wave", kWaterWave},
    {"Ripple", kWaterRipple},
    {"Color", kWaterColor},
    {"FadeDeep", kWaterFadeDeep},
    {"DepthFactor", kWaterDepthFactor},
    {"Shoreline", kWaterShoreline},
    {"ShorelineOffset", kWaterShorelineOffset},
    {"FoamStrength", kWaterFoamStrength},
    {"Foam", kWaterFoam},
    {"Flags", kWaterFlags},
    {"Distortion", kWaterDistortion},
    {"Environment", kWaterEnvironment},
    {"NormalOffset", kWaterNormalOffset},
    {"WaveTransparencyFoamScale", kWaterWaveTransparency},
    {"Specular", kWaterSpecular},
    {"YOffset", kWaterYOffset},
    {"Fresnel", kWaterFresnel},
    {"end", -1},
};

// The wave shape of phase s (in cycles): a polynomial stand-in for a cosine over each half cycle, the
// odd half cycles negated; slope is its derivative in u. The half cycle is odd exactly when floor(s) is
// odd (s / 2 is exact in floats), which saves the shaders' second floor.
inline void WaterWaveShape(float s, float* f, float* slope) {
  float whole;
  bool odd;
  if (std::fabs(s) < 8388608.0f) {
    int32_t k = int32_t(s);
    if (float(k) > s) --k;
    whole = float(k);
    odd = (k & 1) != 0;
  } else {
    // Already a whole number (or not a number at all).
    whole = s;
    odd = std::fmod(s, 2.0f) != 0.0f;
  }
  const float u = s - whole - 0.5f;
  const float u2 = u * u;
  float value = 1.0f - 4.86f * u2 + 3.44f * u2 * u2;
  float derivative = 13.76f * u2 * u - 9.72f * u;
  if (odd) {
    value = -value;
    derivative = -derivative;
  }
  *f = value;
  *slope = derivative;
}

inline CMatVector4 WaterDirectionVector(float sinPart, float cosPart, float speed, float wavelength) {
  const float l = wavelength > 0.0f ? wavelength : kWaterShortestWavelength;
  return CMatVector4(sinPart / l, 0.0f, cosPart / l, speed / l);
}

}  // namespace

CMtlWaterTemplate::CMtlWaterTemplate(CBaseStreamIn* stream)
    : m_waves{{2.0f, 120.0f, 341.0f, 24.8f},
              {0.8f, 56.0f, 288.0f, 16.0f},
              {0.4f, 12.0f, 108.0f, 17.6f},
              {0.4f, 13.6f, 149.0f, 20.0f}},
      m_ripples{{1.0f, 65.0f, 90.0f, 3.9f},
                {0.7f, 31.0f, 44.0f, 9.6f},
                {0.5f, 18.0f, 122.0f, 5.1f},
                {0.8f, 20.0f, 66.0f, 6.37f}},
      m_colors{{0.140625f, 0.207031f, 0.183594f, 0.0f},
               {0.261719f, 0.425781f, 0.390625f, 0.0f},
               {1.0f, 1.0f, 1.0f, 0.0f}} {
  // The mean height of the defaults is only worth its samples when no text replaces them.
  Derive(stream == nullptr);
  if (!stream) return;
  std::string text;
  text.reserve(800);
  char c = 0;
  while (!stream->IsEnd() && stream->Read(&c, 1)) text.push_back(c);
  Parse(text);
  for (int i = 0; i < kTextureCount; ++i)
    if (!m_textureNames[i].empty()) m_textures[i] = new CDspStdTexture(m_textureNames[i].c_str(), 0, 0, 26);
  Derive(true);
}

CMtlWaterTemplate::~CMtlWaterTemplate() {
  for (CDspTexture*& texture : m_textures) {
    delete texture;
    texture = nullptr;
  }
}

void CMtlWaterTemplate::Parse(const std::string& text) {
  CUtlScriptParser parser(text);
  // Lines beyond the template's four waves, four ripples and three colours are read and dropped.
  int waves = 0, ripples = 0, colors = 0;
  std::string word;
  float v[5];
  // A value that cannot be read (the text ended) ends the parse; the line is not stored. A value that is not
  // finite ("1e39", "nan") drops its line, which keeps its defaults, and the parse goes on.
  bool finite = true;
  auto values = [&](int n) {
    finite = true;
    for (int i = 0; i < n; ++i) {
      v[i] = 0.0f;
      if (!parser.ReadFloat(v[i])) return false;
      if (!std::isfinite(v[i])) finite = false;
    }
    return true;
  };
  // Where the parse ended before the text did, for the modder: the keyword whose line could not be read.
  auto stopped = [&](const std::string& at) {
    m_stoppedAt = at;
    Win32::OutputDebugStringA(("water template: reading stopped at \"" + at + "\"\n").c_str());
  };
  m_stoppedAt.clear();
  for (;;) {
    // Each round reads a non-empty identifier or ends, so any text ends the loop. What is left unread (a
    // number after an unknown word, a '#') is reported.
    if (!parser.ReadKeyword(word) || word.empty()) {
      parser.SkipWhitespace(false);
      if (!parser.IsAtEnd()) stopped(std::string(1, parser.Current()));
      return;
    }
    const int32_t code = FindKeyword(kWaterKeywords, word);
    switch (code) {
      case kWaterTexture: {
        int32_t index = -1;
        std::string name;
        if (!parser.ReadInt(index) || !parser.ReadQuotedString(name)) return stopped(word);
        if (index == 0 || index == 1) m_textureNames[index] = name;
        break;
      }
      case kWaterWave:
      case kWaterRipple: {
        if (!values(4)) return stopped(word);
        int& count = code == kWaterWave ? waves : ripples;
        if (finite && count < kWaveCount)
          (code == kWaterWave ? m_waves : m_ripples)[count] = {v[0], v[1], v[2], v[3]};
        ++count;
        break;
      }
      case kWaterColor:
        if (!values(4)) return stopped(word);
        if (finite && colors < kColorCount) m_colors[colors].Set(v[0], v[1], v[2], 1.0f - v[3]);
        ++colors;
        break;
      case kWaterFlags:
        if (!parser.ReadInt(m_flags)) return stopped(word);
        break;
      case kWaterFoam:
        if (!values(5)) return stopped(word);
        if (!finite) break;
        m_foamOffset = v[0];
        for (int i = 0; i < 4; ++i) m_foamScales[i] = v[1 + i];
        break;
      case kWaterDistortion:
      case kWaterEnvironment:
      case kWaterWaveTransparency: {
        if (!values(2)) return stopped(word);
        if (!finite) break;
        float* out = code == kWaterDistortion    ? m_distortion
                     : code == kWaterEnvironment ? m_environment
                                                 : m_waveTransparencyFoamScale;
        out[0] = v[0];
        out[1] = v[1];
        break;
      }
      case kWaterNormalOffset:
        if (!values(3)) return stopped(word);
        if (!finite) break;
        for (int i = 0; i < 3; ++i) m_normalOffset[i] = v[i];
        break;
      case kWaterSpecular:
        if (!values(3)) return stopped(word);
        if (!finite) break;
        m_specular.Set(v[0], v[1], v[2], 0.0f);
        break;
      case kWaterFresnel:
        if (!values(3)) return stopped(word);
        if (!finite) break;
        m_fresnel.Set(v[0], v[1] - v[0], v[2], 0.0f);
        break;
      case kWaterFadeDeep:
      case kWaterDepthFactor:
      case kWaterShoreline:
      case kWaterShorelineOffset:
      case kWaterFoamStrength:
      case kWaterYOffset: {
        if (!values(1)) return stopped(word);
        if (!finite) break;
        float dropped = 0.0f;
        float& out = code == kWaterFadeDeep          ? m_fadeDeep
                     : code == kWaterShoreline       ? m_shoreline
                     : code == kWaterShorelineOffset ? m_shorelineOffset
                     : code == kWaterFoamStrength    ? m_foamStrength
                     : code == kWaterYOffset         ? m_yOffset
                                                     : dropped;  // DepthFactor is read and not used
        out = v[0];
        break;
      }
      default:
        // Not a keyword: it reads no values, so the next token is taken as the next keyword.
        break;
    }
  }
}

void CMtlWaterTemplate::Derive(bool withMeanHeight) {
  float rippleSum = 0.0f;
  for (int i = 0; i < kWaveCount; ++i) {
    const Wave& w = m_waves[i];
    const float d = w.direction * kWaterDegreesToRadians;
    m_waveVectors[i] = WaterDirectionVector(-std::sin(d), -std::cos(d), w.speed, w.wavelength);
    const Wave& r = m_ripples[i];
    const float e = r.direction * kWaterDegreesToRadians;
    m_rippleVectors[2 * i] = WaterDirectionVector(-std::cos(e), std::sin(e), r.speed, r.wavelength);
    m_rippleVectors[2 * i + 1] = WaterDirectionVector(-std::sin(e), -std::cos(e), r.speed, r.wavelength);
    rippleSum += r.amplitude;
  }
  m_waveAmplitudes.Set(m_waves[0].amplitude, m_waves[1].amplitude, m_waves[2].amplitude,
                       m_waves[3].amplitude);
  m_rippleConstants[0].Set(m_ripples[0].amplitude, m_ripples[1].amplitude, m_ripples[2].amplitude,
                           m_ripples[3].amplitude);
  m_rippleConstants[1].Set(m_normalOffset[0] - 0.5f * rippleSum, m_normalOffset[1] - 0.5f * rippleSum,
                           m_normalOffset[2] - 0.5f * rippleSum, m_foamOffset);
  m_slopeWeights.Set(-m_waves[0].amplitude * m_waveVectors[0].x, -m_waves[1].amplitude * m_waveVectors[1].x,
                     -m_waves[2].amplitude * m_waveVectors[2].x, -m_waves[3].amplitude * m_waveVectors[3].x);
  if (!withMeanHeight) return;
  double sum = 0.0;
  int samples = 0;
  for (int x = 0; x < 400; x += 3)
    for (int z = 0; z < 400; z += 3) {
      float height = 0.0f;
      EvaluateSurface(0.0f, CMatVector3(float(x), 0.0f, float(z)), &height, nullptr);
      sum += height;
      ++samples;
    }
  m_meanHeight = float(sum / samples);
}

float CMtlWaterTemplate::GetAmplitudeSum() const {
  return m_waves[0].amplitude + m_waves[1].amplitude + m_waves[2].amplitude + m_waves[3].amplitude;
}

float CMtlWaterTemplate::SumAbsAmplitudes() const {
  float sum = 0.0f;
  for (const Wave& w : m_waves) sum += std::fabs(w.amplitude);
  return sum;
}

void CMtlWaterTemplate::EvaluateSurface(float time, const CMatVector3& point, float* height,
                                        CMatVector3* normal) const {
  float h = 0.0f, sx = 0.0f, sz = 0.0f;
  for (int i = 0; i < kWaveCount; ++i) {
    const CMatVector4& w = m_waveVectors[i];
    const float a = m_waves[i].amplitude;
    float f = 0.0f, slope = 0.0f;
    WaterWaveShape(w.x * point.x + w.z * point.z + w.w * time, &f, &slope);
    h += a * f;
    sx += -a * w.x * slope;
    sz += -a * w.z * slope;
  }
  if (height) *height = h - GetAmplitudeSum() + m_yOffset;
  if (normal) {
    // The true normal of the surface, (Sx, 1, Sz) with S = -grad H, computed as the surface shader does, so
    // that the level's queries answer what the picture shows.
    const float length = std::sqrt(sx * sx + 1.0f + sz * sz);
    *normal = CMatVector3(sx / length, 1.0f / length, sz / length);
  }
}
