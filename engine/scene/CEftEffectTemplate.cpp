/*
 * Loads an effect through the library and collects the game's side of it. The library calls back
 * into this object while the constructor is still running: LoadFile delivers the bytes, then the
 * template callbacks preload sounds and create materials. Running effects later look these
 * materials up by index.
 */
#include "engine/scene/CEftEffectTemplate.h"

#include <algorithm>

#include "code_shared/fs/CFsFileInput.h"
#include "engine/scene/CEftEffectElementRenderTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/sound/CSndMain.h"

// m_manager is set before the library is called, because LoadFile already needs it during that
// call.
CEftEffectTemplate::CEftEffectTemplate(CEftManager* manager, const std::string& name) : m_manager(manager) {
  if (GcxManager* library = manager ? manager->GetEffectsManager() : nullptr)
    m_libraryTemplate = library->CreateEffectTemplate(name.c_str(), this);
}

// The materials hold pointers to the library's element templates, so they go before the library's
// template is released.
CEftEffectTemplate::~CEftEffectTemplate() {
  for (CEftEffectElementRenderTemplate* renderTemplate : m_renderTemplates) delete renderTemplate;
  if (m_libraryTemplate) m_libraryTemplate->Release();
  m_libraryTemplate = nullptr;
  m_renderTemplates.clear();
}

int32_t CEftEffectTemplate::OnLightTemplate(GcxEffectLightElementTemplate*) { return 0; }

int32_t CEftEffectTemplate::OnSoundTemplate(GcxEffectSoundElementTemplate* elementTemplate) {
  if (!elementTemplate) return 0;
  for (int i = 0; i < elementTemplate->GetSoundCount(); ++i) {
    const char* name = elementTemplate->GetSoundName(unsigned(i));
    const int flags = elementTemplate->GetSoundFlags(unsigned(i));
    if (CSndMain* sound = CSndMain::Get(); sound && name)
      sound->LoadSoundTemplates(name, flags, flags, true, 1);
  }
  return 0;
}

// The returned index is the material's place in the list, the same number GetRenderTemplate takes;
// entries are therefore never removed before the destructor.
int32_t CEftEffectTemplate::OnRenderTemplate(GcxEffectRenderElementTemplate* elementTemplate) {
  m_renderTemplates.push_back(new CEftEffectElementRenderTemplate(elementTemplate, this));
  return int32_t(m_renderTemplates.size() - 1);
}

int32_t CEftEffectTemplate::LoadFile(const char* name, void* buffer, int32_t capacity) {
  std::string path;
  if (!name || !buffer || capacity <= 0 || !m_manager || !m_manager->FindEffectFile(name, &path)) return 0;
  CFsFileInput file(path, 0);
  if (!file.IsOpen()) return 0;
  // The library's buffer holds capacity bytes: a longer file is cut there. The window is the file's or the
  // archive entry's size (an entry has no loose file behind it).
  const uint32_t bytes = uint32_t(std::min<uint64_t>(file.GetWindowSize(), uint64_t(capacity)));
  // With a capacity of 4096, a file of 10000 bytes is read up to 4096. An empty file skips the
  // read and gives 0, and unlike a failure it also sets the file size to 0.
  if (bytes > 0 && !file.Read(buffer, bytes)) return 0;
  m_fileSize = int32_t(bytes);
  return m_fileSize;
}

CEftEffectElementRenderTemplate* CEftEffectTemplate::GetRenderTemplate(int32_t index) const {
  return index >= 0 && size_t(index) < m_renderTemplates.size() ? m_renderTemplates[size_t(index)] : nullptr;
}
