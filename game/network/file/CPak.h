// A pak archive opened on the loader's worker: from its file, or from the memory of a finished file
// request, which it keeps because the archive reads that memory without copying it.
#pragma once

#include <memory>
#include <string>

#include "code_shared/base/CBaseCriticalSection.h"
#include "game/network/file/CFile.h"

namespace Network::File::Internal {

class CPak final : public File::CPak {
 public:
  // From the archive file at path.
  explicit CPak(const std::string& path);
  // Over the data of request, once it has finished.
  explicit CPak(File::CFile* request);
  ~CPak() override;

  int GetStatus() override;
  CFsPak* GetArchive() override;
  File::CFile* GetFileRequest() override { return m_request.Get(); }
  void Process() override;
  // The loader gave the request up unprocessed: it fails at once.
  void Abandon();

 private:
  uint8_t m_fromFile;
  CBaseCriticalSection m_lock;
  int m_status = kPending;
  std::unique_ptr<CFsPak> m_archive;
  std::string m_path;
  CRef<File::CFile> m_request;
};

}  // namespace Network::File::Internal
