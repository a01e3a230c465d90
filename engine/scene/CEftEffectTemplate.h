// One effect file as the library's template, with what the game keeps for its elements: a material per
// render element template; sound element templates have their sound banks preloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"

class CEftEffectElementRenderTemplate;
class CEftManager;

class CEftEffectTemplate : public GcxEffectTemplateResponder {
 public:
  // The library reads the file through LoadFile and announces the element templates during this call.
  CEftEffectTemplate(CEftManager* manager, const std::string& name);
  ~CEftEffectTemplate() override;
  CEftEffectTemplate(const CEftEffectTemplate&) = delete;
  CEftEffectTemplate& operator=(const CEftEffectTemplate&) = delete;

  int32_t OnLightTemplate(GcxEffectLightElementTemplate* elementTemplate) override;
  int32_t OnSoundTemplate(GcxEffectSoundElementTemplate* elementTemplate) override;
  int32_t OnRenderTemplate(GcxEffectRenderElementTemplate* elementTemplate) override;
  // At most capacity bytes of the file found along the search paths; 0, with fileSize unchanged, when none.
  int32_t LoadFile(const char* name, void* buffer, int32_t capacity) override;

  CEftManager* GetManager() const { return m_manager; }
  GcxEffectTemplate* GetLibraryTemplate() const { return m_libraryTemplate; }
  const std::vector<CEftEffectElementRenderTemplate*>& GetRenderTemplates() const {
    return m_renderTemplates;
  }
  // Null for an index the template does not hold.
  CEftEffectElementRenderTemplate* GetRenderTemplate(int32_t index) const;
  int32_t GetFileSize() const { return m_fileSize; }

 private:
  CEftManager* m_manager;
  GcxEffectTemplate* m_libraryTemplate = nullptr;
  std::vector<CEftEffectElementRenderTemplate*> m_renderTemplates;
  int32_t m_fileSize = 0;
};
