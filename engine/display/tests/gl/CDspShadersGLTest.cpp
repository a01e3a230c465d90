// Every generated variant compiles and links on the GL face with its handler's partner: each vertex
// variant is drawn with the partner's first pixel variant and each pixel variant with the partner's first
// vertex variant, over a clear colour no shader gives; a variant that fails leaves the clear colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/display/CDspShaders.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"

namespace shaders_gl {

constexpr int kWidth = 96, kHeight = 64;
constexpr uint32_t kClear = 0xFF123456;

class ShadersGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayServer::Ensure() || !D3D9GL::Available()) {
      if (std::getenv("CI")) FAIL() << "The GL face cannot start (no Xvfb and no EGL display) under CI";
      GTEST_SKIP() << "No X server (Xvfb) and no EGL display: the GL face cannot be tested here";
    }
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    painter = std::make_unique<view_scene::Painter>(display);
    ASSERT_TRUE(display->BeginFrame());
  }
  void TearDown() override { StopDisplayOnGLFace(); }

  // Identity world and view-projection, neutral fog, identity bones at every palette register (an unbound
  // index stream reads (0, 0, 0, 1): bone 0 and the last bone that fits).
  static void UploadNeutralConstants(const CDspGeneratedVertexShader& vs) {
    const float rows[11][4] = {{1, 0, 0, 0}, {0, 1, 0, 0},  {0, 0, 1, 0},
                               {1, 0, 0, 0}, {0, 1, 0, 0},  {0, 0, 1, 0},
                               {0, 0, 0, 1}, {0, 0, -5, 0}, {-1, 100000, -1, 100000},
                               {0, 0, 0, 1}, {0, 0, 0, 0}};
    CDspVertexStateDX9::Get()->SetConstants(&rows[0][0], 0, 11);
    for (int bone = 0; vs.GetPaletteRegister() >= 0 && vs.GetPaletteRegister() + 3 * bone + 3 <= 256; ++bone)
      CDspVertexStateDX9::Get()->SetConstants(&rows[0][0], uint32_t(vs.GetPaletteRegister() + 3 * bone), 3);
  }

  // Draws the bound pair over the whole view; true when the centre pixel is no longer the clear colour.
  // placement: vertex constants from c0 on that place the quad of a class whose neutral constants would
  // not cover the view.
  bool DrawsSomething(CDspView* view, CDspGeneratedVertexShader& vs, const std::vector<float>& placement) {
    view->Clear(3, kClear);
    UploadNeutralConstants(vs);
    if (!placement.empty())
      CDspVertexStateDX9::Get()->SetConstants(placement.data(), 0, uint32_t(placement.size() / 4));
    view_scene::Vertex quad[4];
    view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
    painter->Quad(view, quad, CDspVertexStateDX9::Get()->GetShader(),
                  CDspRenderStateDX9::Get()->GetPixelShader());
    const std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    return pixels.size() == size_t(kWidth * kHeight) &&
           (pixels[size_t(kHeight / 2) * kWidth + kWidth / 2] & 0xFFFFFF) != (kClear & 0xFFFFFF);
  }

  // vertexVariants false checks only the pixel variants (the vertex class was checked with another).
  void CheckPair(CDspGeneratedVertexShader& vs, CDspGeneratedPixelShader& ps,
                 const std::vector<float>& placement = {}, bool vertexVariants = true) {
    CDspView* view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    CDspRenderStateDX9::Get()->SetDepthMode(6);
    CDspRenderStateDX9::Get()->SetCullMode(0);
    CDspShaderDescriptor first{};
    ps.GetDescriptor(0, &first);
    for (int i = 0; vertexVariants && i < vs.GetDescriptorCount(); ++i) {
      CDspShaderDescriptor row{};
      vs.GetDescriptor(i, &row);
      ASSERT_TRUE(vs.Select(row.feature));
      ASSERT_TRUE(ps.Apply(first.feature, nullptr));
      EXPECT_TRUE(DrawsSomething(view, vs, placement))
          << "vertex feature " << row.feature << " model " << row.model;
    }
    vs.GetDescriptor(0, &first);
    for (int i = 0; i < ps.GetDescriptorCount(); ++i) {
      CDspShaderDescriptor row{};
      ps.GetDescriptor(i, &row);
      ASSERT_TRUE(vs.Select(first.feature));
      ASSERT_TRUE(ps.Apply(row.feature, nullptr));
      EXPECT_TRUE(DrawsSomething(view, vs, placement))
          << "pixel feature " << row.feature << " model " << row.model;
    }
    view->End(nullptr, true);
    view->Release();
  }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<view_scene::Painter> painter;
};

TEST_F(ShadersGLTest, StandardVariantsCompileAndLink) {
  CShdVS_Standard vs;
  CShdPS_Standard ps;
  CheckPair(vs, ps);
}

TEST_F(ShadersGLTest, SingleColorVariantsCompileAndLink) {
  CShdVS_SingleColor vs;
  CShdPS_SingleColor ps;
  CheckPair(vs, ps);
}

TEST_F(ShadersGLTest, UnlitVariantsCompileAndLink) {
  CShdVS_MonoColor mono;
  CShdPS_MonoColor monoPixels;
  CheckPair(mono, monoPixels);
  CShdVS_VertexColor vertex;
  CShdPS_VertexColor vertexPixels;
  CheckPair(vertex, vertexPixels);
  CShdVS_Textured textured;
  CShdPS_Textured texturedPixels;
  CheckPair(textured, texturedPixels);
  CShdVS_ShadowCaster caster;
  CShdPS_ShadowCaster casterPixels;
  CheckPair(caster, casterPixels);
  CShdVS_HeatHaze haze;
  CShdPS_Perturpation hazePixels;
  CheckPair(haze, hazePixels);
}

TEST_F(ShadersGLTest, PostEffectVariantsCompileAndLink) {
  CShdVS_ColorMatrix colorMatrix;
  CShdPS_ColorMatrix colorMatrixPixels;
  CheckPair(colorMatrix, colorMatrixPixels);
  CShdVS_GammaRamp gammaRamp;
  CShdPS_GammaRamp gammaRampPixels;
  CheckPair(gammaRamp, gammaRampPixels);
  CShdVS_OverlayFX overlay;
  CShdPS_OverlayFX overlayPixels;
  // A layer over the whole view: extent, cell, stretch, rotation.
  CheckPair(overlay, overlayPixels, {2, 2, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1});
  CShdVS_Glow glow;
  CShdPS_Glow glowPixels;
  CheckPair(glow, glowPixels);
  CShdPS_GlowBlur glowBlur;
  CheckPair(glow, glowBlur);
  CShdPS_AddToScreen addToScreen;
  CheckPair(glow, addToScreen);
  CShdVS_Blur blur;
  CShdPS_Blur blurPixels;
  CheckPair(blur, blurPixels);
  CShdPS_BlurCopy blurCopy;
  CheckPair(blur, blurCopy);
  CShdVS_Slide slide;
  CShdPS_Slide slidePixels;
  // Rotation, then (scale, scale, position).
  CheckPair(slide, slidePixels, {1, 0, 0, 1, 1, 1, 0, 0});
}

}  // namespace shaders_gl

namespace shaders_gl {

// The material families' classes, one family a case; a vertex class shared by several pixel classes
// has its variants checked once.
TEST_F(ShadersGLTest, MPVariantsCompileAndLink) {
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.5f);
  CShdVS_MPDiffuseSpecular lit;
  CShdPS_MPDiffuse diffuse;
  CShdPS_MPDiffuseBlended blended;
  CShdPS_MPDiffuseSpecular specular;
  CShdPS_MPDiffuseSpecularFade fade;
  CShdPS_MPDiffuseSpecularAlpha alpha;
  CheckPair(lit, diffuse);
  for (CDspGeneratedPixelShader* ps :
       {static_cast<CDspGeneratedPixelShader*>(&blended), static_cast<CDspGeneratedPixelShader*>(&specular),
        static_cast<CDspGeneratedPixelShader*>(&fade), static_cast<CDspGeneratedPixelShader*>(&alpha)})
    CheckPair(lit, *ps, {}, false);
  CShdVS_MPDiffuseUnshaded unshaded;
  CShdPS_MPDiffuseUnshaded unshadedPixels;
  CheckPair(unshaded, unshadedPixels);
  CShdVS_MPDiffuseUnshadedLayered layered;
  CShdPS_MPDiffuseUnshadedLayered layeredPixels;
  CShdPS_MPDiffuseUnshadedLayeredBlended layeredBlended;
  CheckPair(layered, layeredPixels);
  CheckPair(layered, layeredBlended, {}, false);
  CShdVS_MPDiffuseUnshadedSpecularLayered specularLayered;
  CShdPS_MPDiffuseUnshadedSpecularLayered specularLayeredPixels;
  CheckPair(specularLayered, specularLayeredPixels);
}

TEST_F(ShadersGLTest, DiffuseSpecularAndTransparentMonoColorVariantsCompileAndLink) {
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.5f);
  CShdVS_DiffuseSpecular ds;
  CShdPS_DiffuseSpecular plain;
  CShdPS_DiffuseSpecularOverlay overlay;
  CShdPS_DiffuseSpecularReflection reflection;
  CShdPS_DiffuseSpecularReflectionOverlay both;
  CheckPair(ds, plain);
  for (CDspGeneratedPixelShader* ps :
       {static_cast<CDspGeneratedPixelShader*>(&overlay), static_cast<CDspGeneratedPixelShader*>(&reflection),
        static_cast<CDspGeneratedPixelShader*>(&both)})
    CheckPair(ds, *ps, {}, false);
  CShdVS_TransparentDiffuseMonoColor mono;
  CShdPS_TransparentDiffuseMonoColor monoPixels;
  CheckPair(mono, monoPixels);
}

TEST_F(ShadersGLTest, TangentNormalVariantsCompileAndLink) {
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.5f);
  CShdVS_TangentNormalLayered tn;
  CShdPS_TangentNormal plain;
  CShdPS_TangentNormalLayered layered;
  CShdPS_TangentNormalSpecular specular;
  CShdPS_TangentNormalSpecularLayered both;
  CheckPair(tn, plain);
  for (CDspGeneratedPixelShader* ps :
       {static_cast<CDspGeneratedPixelShader*>(&layered), static_cast<CDspGeneratedPixelShader*>(&specular),
        static_cast<CDspGeneratedPixelShader*>(&both)})
    CheckPair(tn, *ps, {}, false);
}

TEST_F(ShadersGLTest, SkinAndShowMipVariantsCompileAndLink) {
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0.5f);
  CShdVS_Skin skin;
  CShdPS_Skin skinPixels;
  CShdPS_SkinTinted tinted;
  CheckPair(skin, skinPixels);
  CheckPair(skin, tinted, {}, false);
  CShdVS_ShowMip showMip;
  CShdPS_ShowMip showMipPixels;
  CheckPair(showMip, showMipPixels);
}

}  // namespace shaders_gl
