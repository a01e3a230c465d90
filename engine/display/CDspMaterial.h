// The base of every material: the generic parameter lists a material stream carries (textures, colours,
// scalars, choice values, the parameter flags word), the state flags and the blend mode that picks the
// render list. Each kind draws through its family's handler.
//
// Material stream (the stream's byte order): u16 type code; u32 "has flags"; u32 count of textures
// {u32 code, string name, u32 level skip}; u32 count of colours {u32 code, 3 f32}; u32 count of scalars
// {u32 code, f32}; u32 count of choice values {u32}; the u32 flags word when "has flags" is not 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamIn;
class CDspContext;
class CDspMaterialDynamicData;
class CDspTexture;
class CDspView;
struct CDspMaterialDescription;

// Parameter codes: four characters, the first in the most significant byte.
constexpr uint32_t kDspCodeDiffuse = 0x64666673;    // "dffs"
constexpr uint32_t kDspCodeSpecular = 0x7370636C;   // "spcl"
constexpr uint32_t kDspCodeConstant1 = 0x63737431;  // "cst1"
constexpr uint32_t kDspCodeConstant2 = 0x63737432;
constexpr uint32_t kDspCodeConstant3 = 0x63737433;
constexpr uint32_t kDspCodeConstant4 = 0x63737434;

struct CDspMaterialTextureParameter {
  uint32_t code = 0;
  std::string fileName;
  uint32_t levelSkip = 0;
};

struct CDspMaterialColorParameter {
  uint32_t code = 0;
  float color[3] = {0, 0, 0};
};

struct CDspMaterialScalarParameter {
  uint32_t code = 0;
  float value = 0.0f;
};

class CDspMaterial {
 public:
  // State flags.
  static constexpr uint32_t kUploadWorld = 0x1;
  static constexpr uint32_t kAlphaTested = 0x2;
  static constexpr uint32_t kNoFog = 0x8;

  CDspMaterial() = default;
  explicit CDspMaterial(uint32_t blendMode) : m_blendMode(blendMode) {}
  // Reads the parameter blocks; a stream that fails is marked failed and the lists stay as far as read.
  CDspMaterial(CBaseStreamIn& stream, uint32_t blendMode);
  virtual ~CDspMaterial();

  virtual bool NextPass(CDspView* view, const CDspContext* context, int pass);
  virtual void EndPasses(int viewPass, bool hadExtraPasses);
  virtual uint32_t PassThrough(uint32_t value) { return value; }
  virtual uint16_t GetTypeCode() const = 0;
  virtual uint32_t GetBlendMode() const { return m_blendMode; }
  virtual uint32_t GetRenderLayers() const { return 1; }
  virtual CDspTexture* GetTexture(uint32_t code) const;
  virtual void Describe(CDspMaterialDescription& description) const;
  // Apply's answer when the material draws nothing (in this pass, or without what it needs); no vertex format
  // has every bit set (0 is a format: the effects' meshes bring their own declaration).
  static constexpr uint32_t kNoDraw = 0xFFFFFFFFu;
  // Binds shaders, textures, constants and states; answers the vertex format bits the draw needs, or kNoDraw.
  virtual uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) = 0;

  // A new material of the stream's type code, or null. A stream that already failed, a code nobody
  // makes, or a stream cut short or with counts beyond its bytes gives null and leaves the stream failed.
  static CDspMaterial* Read(CBaseStreamIn& stream);

  bool ReadParameters(CBaseStreamIn& stream);
  bool FindTextureParameter(uint32_t code, std::string* fileName, uint32_t* levelSkip) const;
  bool FindColorParameter(uint32_t code, float color[3]) const;
  bool FindScalarParameter(uint32_t code, float* value) const;
  void CopyParameters(CDspMaterial* target) const;

  const std::vector<CDspMaterialTextureParameter>& GetTextureParameters() const { return m_textures; }
  const std::vector<CDspMaterialColorParameter>& GetColorParameters() const { return m_colors; }
  const std::vector<CDspMaterialScalarParameter>& GetScalarParameters() const { return m_scalars; }
  const std::vector<uint32_t>& GetChoiceValues() const { return m_choices; }
  uint32_t GetParameterFlags() const { return m_parameterFlags; }
  uint32_t GetStateFlags() const { return m_stateFlags; }
  void SetStateFlags(uint32_t flags) { m_stateFlags = flags; }
  void SetBlendMode(uint32_t mode) { m_blendMode = mode; }

 protected:
  std::vector<CDspMaterialTextureParameter> m_textures;
  std::vector<CDspMaterialColorParameter> m_colors;
  std::vector<CDspMaterialScalarParameter> m_scalars;
  std::vector<uint32_t> m_choices;
  uint32_t m_parameterFlags = 0;
  uint32_t m_stateFlags = kUploadWorld;
  uint32_t m_blendMode = 0;
};
