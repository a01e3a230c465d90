// What the kinds' tests share: records made by the effect writer from a kind's code and blocks, a manager
// over the recording layer, effects whose sound elements get a recording player as the game gives them one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "glowcraft/kinds/GcxParticleKinds.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"
#include "tools/effectwriter/CFmtEffectWriter.h"

namespace glowcraft {

// Vectors as lists, for comparisons that print what differs.
inline std::vector<float> V(const CMatVector3& v) { return {v.x, v.y, v.z}; }
inline std::vector<float> V(const CMatVector4& v) { return {v.x, v.y, v.z, v.w}; }

// Logs what a sound element asks of the game.
struct GcxRecordingSoundPlayer : GcxEffectSoundElementResponder {
  struct Played {
    uint32_t entry;
    float volume, pitch;
    bool loop;
  };
  std::vector<Played> played;
  std::vector<std::vector<float>> positions;
  int stops = 0;
  void SetPosition(const float p[3]) override { positions.push_back({p[0], p[1], p[2]}); }
  void Play(uint32_t entry, float volume, float pitch, bool loop) override {
    played.push_back({entry, volume, pitch, loop});
  }
  void Stop() override { ++stops; }
};

// Gives every sound element a player of its own when it is created, as the game does.
struct GcxPlayingEffectResponder : CGcxRecordingEffectResponder {
  std::vector<std::unique_ptr<GcxRecordingSoundPlayer>> players;
  void OnSoundElement(GcxEffectSoundElement* element, int32_t index) override {
    CGcxRecordingEffectResponder::OnSoundElement(element, index);
    players.emplace_back(new GcxRecordingSoundPlayer);
    if (element) element->SetResponder(players.back().get());
  }
};

class GcxKindTest : public ::testing::Test {
 protected:
  struct Record {
    std::string code;
    std::string blocks;  // the kind's blocks after its version and common block
    CFmtEffectCommonBlock common;
  };

  void SetUp() override {
    RegisterParticleKinds();
    manager.reset(new CGcxManager(layer, 0x13, 1.0f));
  }
  void TearDown() override {
    effects.clear();
    templates.clear();
    manager.reset();
  }

  static std::string File(const std::vector<Record>& records, float elementScale = 1.0f) {
    CFmtEffectFile file;
    file.elementScale = elementScale;
    for (const Record& r : records) {
      CFmtEffectRecord& record = file.records.emplace_back();
      record.name = r.code;
      record.code = CFmtEffectWriter::Code(r.code);
      record.body = std::string("\x01\x00", 2) + CFmtEffectWriter::CommonBlock(r.common) + r.blocks;
    }
    return CFmtEffectWriter::Write(file);
  }
  CGcxEffectTemplate* LoadFile(const std::string& bytes) {
    responder.files["fx"] = bytes;
    templates.emplace_back(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("fx", &responder)));
    return templates.back().get();
  }
  template <typename T>
  T* Load(const Record& record, float elementScale = 1.0f) {
    const auto& list = LoadFile(File({record}, elementScale))->GetElementTemplates();
    return list.empty() ? nullptr : static_cast<T*>(list[0]);
  }
  CGcxEffect* Play() {
    effects.emplace_back(static_cast<CGcxEffect*>(templates.back()->CreateEffect(&effectResponder)));
    return effects.back().get();
  }
  template <typename T>
  T* PlayElement(size_t index = 0) {
    CGcxEffect* effect = Play();
    return index < effect->GetElements().size() ? dynamic_cast<T*>(effect->GetElements()[index]) : nullptr;
  }

  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  GcxPlayingEffectResponder effectResponder;
  struct Deleter {
    void operator()(GcxManager* m) const { m->Release(); }
    void operator()(GcxEffectTemplate* t) const { t->Release(); }
    void operator()(GcxEffect* e) const { e->Release(); }
  };
  std::unique_ptr<CGcxManager, Deleter> manager;
  std::vector<std::unique_ptr<CGcxEffectTemplate, Deleter>> templates;
  std::vector<std::unique_ptr<CGcxEffect, Deleter>> effects;
};

}  // namespace glowcraft
