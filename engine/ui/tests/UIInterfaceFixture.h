// A desktop over the recording display and the recording sound back-end, with the test font registered
// as "universe", a text table in context 7 and file errors recorded rather than fatal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspBuffer.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/tests/UIRecordingFixture.h"
#include "engine/ui/tests/UITestFont.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/uiwriter/CUIDescription.h"

// Keeps the names of the elements and buttons a template makes, in the order they arrive.
class RecordingVisitor : public CUITemplatesVisitor {
 public:
  using CUITemplatesVisitor::CUITemplatesVisitor;
  // Both vectors grow together, so names[i] always belongs to elements[i]; Find relies on this.
  // The pointers are only borrowed and are good as long as the elements live.
  void OnElementCreated(const std::string& name, CUIWindowElement* element) override {
    names.push_back(name);
    elements.push_back(element);
  }
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement*) override {
    buttons.push_back(name);
  }
  // Compares exactly, case included, and returns the first match when a name arrived twice, or
  // null when it never arrived.
  CUIWindowElement* Find(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return elements[i];
    return nullptr;
  }
  std::vector<std::string> names, buttons;
  std::vector<CUIWindowElement*> elements;
};

class UIInterfaceTest : public UIRecordingTest {
 protected:
  // The base class goes first, since the desktop needs the recording device. The error callback is
  // set before the desktop exists, so errors raised while it is built are recorded too.
  void SetUp() override {
    UIRecordingTest::SetUp();
    errors.clear();
    // The lambda captures nothing and gets the fixture back through self. That raw pointer is why
    // TearDown has to clear the callback.
    CFsFileSystem::Instance().SetErrorCallback(
        this, [](void* self, uint32_t code, uint32_t severity, const std::string& path) {
          static_cast<UIInterfaceTest*>(self)->errors.push_back({code, severity, path});
        });
    sound = std::make_unique<CSndMainRecording>();
    desktop = std::make_unique<CUIDesktop>(CUIRect{0, 0, 800, 600}, 2000, 2000, 100, 0);
    auto font = std::make_unique<CUIFont>();
    LoadFont(*font, TestFont());
    desktop->AddFont("universe", std::move(font));
    CFmtTextTableWriter texts;
    // Makes "Text1" to "Text4" under the ids 1 to 4. Adding the id to '0' gives a digit only up to
    // 9.
    for (uint32_t id = 1; id <= 4; ++id)
      texts.AddText("eng", id, u"Text" + std::u16string(1, char16_t(u'0' + id)));
    const std::string table = texts.Write();
    CBaseMemoryStreamIn in(table.data(), uint32_t(table.size()), false, false);
    desktop->AddTextTable(7, std::make_unique<CUIText>(in, "eng"));
    // Opens a frame so that a test can draw at once.
    desktop->GetDisplay().BeginFrame();
  }
  // Takes things down in the reverse order of SetUp: the desktop goes while the sound back-end and
  // the device still stand.
  void TearDown() override {
    desktop.reset();
    sound.reset();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    UIRecordingTest::TearDown();
  }

  // Turns a text description into library bytes for Load. A parse error fails the test through
  // EXPECT_TRUE but does not stop it, because ASSERT_TRUE cannot be used in a function that
  // returns a value; the bytes written so far are still returned.
  static std::string Library(const std::string& description) {
    CFmtUIWriter writer;
    std::string error;
    EXPECT_TRUE(ParseUIDescription(description, writer, error)) << error;
    return writer.Write();
  }
  static bool Load(CUITemplates& templates, const std::string& bytes) {
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    return templates.Load(in);
  }
  // The image quads (or glyph quads) of the frame so far, four vertices each; the display is flushed.
  std::vector<CUITextureVertex> ImageVertices() {
    return StreamVertices<CUITextureVertex>(desktop->GetDisplay().GetImageStream());
  }
  std::vector<CUIFontVertex> GlyphVertices() {
    return StreamVertices<CUIFontVertex>(desktop->GetDisplay().GetGlyphStream());
  }
  // The count and the buffer index are read before Flush, so they describe the frame drawn up to
  // here. The vertices are copied out while the buffer is locked, as the mapped pointer must not
  // be used after the unlock. If the lock fails the result is empty, which is why tests assert the
  // size before they index.
  template <class Vertex, class Stream>
  std::vector<Vertex> StreamVertices(const Stream& stream) {
    CUIDisplay& ui = desktop->GetDisplay();
    const uint32_t count = stream.GetCount();
    const uint32_t index = ui.GetBufferIndex();
    ui.Flush(800, 600);
    std::vector<Vertex> out;
    void* data = nullptr;
    const int handle = stream.GetSet(index)->GetHandle();
    if (!CDspBuffer::Get()->LockVertexBufferAll(handle, &data)) return out;
    out.assign(static_cast<Vertex*>(data), static_cast<Vertex*>(data) + count);
    CDspBuffer::Get()->UnlockVertexBuffer(handle);
    return out;
  }

  struct Error {
    uint32_t code, severity;
    std::string path;
  };
  // File errors in the order they were reported; SetUp empties the list.
  std::vector<Error> errors;
  // Declared before the desktop, so that the desktop is also destroyed first if TearDown has not
  // reset them.
  std::unique_ptr<CSndMainRecording> sound;
  std::unique_ptr<CUIDesktop> desktop;
};
