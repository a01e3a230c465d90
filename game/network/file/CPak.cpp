#include "game/network/file/CPak.h"

#include "code_shared/fs/CFsPak.h"

namespace Network::File::Internal {

CPak::CPak(const std::string& path) : m_fromFile(1), m_path(path) {}

CPak::CPak(File::CFile* request) : m_fromFile(0), m_request(request) {}

// The archive goes before the request whose memory it reads.
CPak::~CPak() { m_archive.reset(); }

int CPak::GetStatus() {
  CBaseScopedLock guard(m_lock);
  return m_status;
}

CFsPak* CPak::GetArchive() {
  CBaseScopedLock guard(m_lock);
  return m_status == kReady ? m_archive.get() : nullptr;
}

void CPak::Abandon() {
  CBaseScopedLock guard(m_lock);
  if (m_status == kPending) m_status = kFailed;
}

void CPak::Process() {
  if (GetStatus() != kPending) return;
  std::unique_ptr<CFsPak> archive;
  if (m_fromFile) {
    // A damaged pak of a package fails its request; it is no fatal data error of the game's own.
    archive = std::make_unique<CFsPak>(m_path, false);
  } else if (m_request && m_request->GetStatus() == File::CFile::kDone && m_request->GetSize() != 0) {
    archive = std::make_unique<CFsPak>(m_request->GetData(), m_request->GetSize(), false);
  }
  if (archive && !archive->HasSource()) archive.reset();
  CBaseScopedLock guard(m_lock);
  m_archive = std::move(archive);
  m_status = m_archive ? kReady : kFailed;
}

}  // namespace Network::File::Internal
