// The sound interface: the one process-wide sound main object through which all audio goes, its groups,
// and the factory that picks the back-end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/sound/CSndSound.h"

class CSndSoundGroup {
 public:
  virtual void SetPitch(float pitch) = 0;
  virtual void SetVolume(float volume) = 0;
  virtual void SetMuted(bool muted) = 0;
  virtual ~CSndSoundGroup() = default;
};

// The group of back-ends that have no real groups: accepts everything, does nothing.
class CSndSoundGroupNull : public CSndSoundGroup {
 public:
  void SetPitch(float) override {}
  void SetVolume(float) override {}
  void SetMuted(bool) override {}
};

// The listener as the mixer takes it, derived from the camera transform.
struct CSndListener {
  CMatVector3 position;
  CMatVector3 velocity;
  CMatVector3 forward;
  CMatVector3 up;
};

class CSndMain {
 public:
  CSndMain();
  virtual ~CSndMain();
  CSndMain(const CSndMain&) = delete;
  CSndMain& operator=(const CSndMain&) = delete;

  // The process-wide object; null before creation and after destruction.
  static CSndMain* Get() { return s_instance; }

  virtual void Update() = 0;
  virtual uint64_t GetDSPClock() { return 0; }
  virtual float GetOutputRate() { return 48000.0f; }
  virtual void PreloadSound(const std::string& /*name*/) {}
  virtual bool IsAvailable() { return true; }
  // Makes the named template known; true when it is (or already was) in the table.
  virtual bool LoadSoundTemplates(const std::string& name, int bufferCount, int maxChannels, bool is3D,
                                  int spare) = 0;
  // The template with one reference that belongs to the caller, or null.
  virtual CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int spare, int maxChannels);
  // A new sound of the named template (one reference), or null.
  virtual CSndSound* CreateSound(const std::string& name, bool is3D, int spare, int maxChannels);
  virtual CSndStream* CreateStreamFromMemory(const void* /*data*/, unsigned /*size*/, bool /*copy*/) {
    return nullptr;
  }
  virtual CSndStream* CreateStreamFromFile(const std::string& /*name*/) { return nullptr; }
  virtual CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& /*streams*/, bool /*is3D*/) {
    return nullptr;
  }
  // frameSeconds: the frame time used to derive the listener's velocity.
  virtual void SetListener(const CMatMatrix43& transform, float frameSeconds) = 0;
  virtual void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) = 0;
  virtual void SetMuted(bool muted) { m_muted = muted; }
  virtual void Reserved() {}
  virtual CSndSoundGroup* GetGroup(unsigned /*index*/) { return &m_nullGroup; }
  virtual void* GetOutputHandle() = 0;

  // The search folders, starting with one empty entry so full relative names are found first.
  void AddSoundDirectory(const std::string& directory) { m_directories.push_back(directory); }
  void ClearSoundDirectories() { m_directories.clear(); }
  const std::vector<std::string>& GetSoundDirectories() const { return m_directories; }
  bool IsMuted() const { return m_muted; }
  const CMatMatrix43& GetListener() const { return m_listener; }

  // Removes a template from the table (called by the template's Release).
  void RemoveTemplate(CSndSoundTemplate* soundTemplate);
  CSndSoundTemplate* FindTemplate(const std::string& name) const;
  size_t GetTemplateCount() const { return m_templates.size(); }

 protected:
  static std::string LowerName(const std::string& name);
  // Position (row 3), forward (row 2) and up (row 1) of the new transform, and the velocity from the
  // previous transform: the difference over frameSeconds, or the raw difference when that is not above 0.
  // The new transform becomes the previous one.
  CSndListener TakeListener(const CMatMatrix43& transform, float frameSeconds);
  void AddTemplate(const std::string& lowerName, CSndSoundTemplate* soundTemplate) {
    m_templates[lowerName] = soundTemplate;
  }
  void DeleteAllTemplates();
  const std::map<std::string, CSndSoundTemplate*>& GetTemplates() const { return m_templates; }

  std::vector<std::string> m_directories{std::string()};
  bool m_muted = false;
  CMatMatrix43 m_listener{};
  CSndSoundGroupNull m_nullGroup;

 private:
  std::map<std::string, CSndSoundTemplate*> m_templates;
  static CSndMain* s_instance;
};

// True for a name that stays below the sound directories: no ".." segment, no drive, no leading
// separator. Names come from data files.
bool IsSoundNameContained(const std::string& name);
// The first sound directory of main under which the name (lower-cased, "/" turned into a backslash)
// exists as a loose file or an archive entry; its path is written to path. False when none has it or the
// name is not contained.
bool FindSoundFile(const std::string& name, CSndMain* main, std::string* path);

// Sound back-end kinds of the factory.
enum { kSndMainDirectSound = 0, kSndMainFMOD = 1, kSndMainSilent = 2 };

// Creates the sound main object once (later calls keep the first). window: the main window, opaque here.
void CreateSoundMain(int type, void* window);
// Deletes the sound main object, if any.
void DestroySoundMain();
