/*
 * Implements the silent back-end's bookkeeping. Loading puts a template into the shared table
 * without looking for a file, and sounds made from it only ask their back-end whether it is muted.
 * Playlists hold a reference on each of their streams until the entry is replaced or the list is
 * cleared.
 */
#include "engine/sound/CSndMainNull.h"

CSndSound* CSndSoundTemplateNull::CreateSound() { return new CSndSoundNull(this); }

void CSndSoundTemplateNull::Release() { m_owner->RemoveTemplate(this); }

bool CSndSoundNull::Play(bool, bool, uint64_t) {
  // The cast relies on the constructor, which takes no other kind of template.
  auto* owner = static_cast<CSndSoundTemplateNull*>(m_template)->GetOwner();
  return !owner->IsMuted();
}

CSndPlaylistNull::CSndPlaylistNull(CSndMainNull* owner, const std::vector<CSndStream*>& streams)
    : m_owner(owner), m_entries(streams) {
  for (CSndStream* stream : m_entries) {
    if (stream != nullptr) stream->AddRef();
  }
  m_order.reserve(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) m_order.push_back(static_cast<int>(i));
}

CSndPlaylistNull::~CSndPlaylistNull() { Clear(); }

bool CSndPlaylistNull::SetEntry(unsigned index, CSndStream* stream) {
  if (index >= m_entries.size()) return false;
  // The new stream gains its reference before the old one loses its own. Setting the same stream
  // again at a count of one would otherwise delete it.
  if (stream != nullptr) stream->AddRef();
  ReleaseSoundStream(m_entries[index]);
  m_entries[index] = stream;
  return true;
}

bool CSndPlaylistNull::SetOrder(const std::vector<int>& order) {
  m_order = order;
  return false;
}

void CSndPlaylistNull::Clear() {
  Stop();
  for (CSndStream* stream : m_entries) ReleaseSoundStream(stream);
  m_entries.clear();
}

CSndMainNull::~CSndMainNull() { DeleteAllTemplates(); }

bool CSndMainNull::LoadSoundTemplates(const std::string& name, int, int maxChannels, bool is3D, int) {
  if (FindTemplate(name) != nullptr) return true;
  // The list starts with one empty entry, so this fails only once the directories have been
  // cleared.
  if (m_directories.empty()) return false;
  AddTemplate(LowerName(name), new CSndSoundTemplateNull(this, is3D, maxChannels));
  return true;
}

CSndPlaylist* CSndMainNull::CreatePlaylist(const std::vector<CSndStream*>& streams, bool) {
  return new CSndPlaylistNull(this, streams);
}
