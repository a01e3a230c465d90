// The loader's requests as their callers see them: a whole file read (and deciphered) off the main
// thread, and a pak archive opened from a file or from such a read. Both are shared by reference count
// and polled from the main thread.
#pragma once

#include <cstdint>
#include <utility>

#include "code_shared/base/CBaseReferenceable.h"
#include "code_shared/base/CBaseSmallObject.h"

class CFsPak;

namespace Network::File {

// A holder of one reference of a shared request or item; null holds nothing.
template <class T>
class CRef {
 public:
  CRef() = default;
  CRef(T* object) : m_object(object) {  // NOLINT: taking a reference is what the conversion means
    if (m_object) m_object->AddRef();
  }
  CRef(const CRef& other) : CRef(other.m_object) {}
  CRef(CRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ~CRef() { Reset(); }
  CRef& operator=(CRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  void Reset() {
    if (T* object = std::exchange(m_object, nullptr)) object->Release();
  }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  bool operator==(const CRef& other) const { return m_object == other.m_object; }

 private:
  T* m_object = nullptr;
};

class CFile : public CBaseReferenceable, public CBaseSmallObject {
 public:
  static constexpr int kInProgress = 0;
  static constexpr int kDone = 1;
  static constexpr int kFailed = 2;

  CFile() : CBaseReferenceable(0) {}
  ~CFile() override = default;

  virtual int GetStatus() = 0;
  // The worker fails the request at its next chunk.
  virtual void Cancel() = 0;
  // Both wait until the request has finished; null and 0 after a failure.
  virtual const uint8_t* GetData() = 0;
  virtual uint32_t GetSize() = 0;
  // The worker's job.
  virtual void Process() = 0;
};

class CPak : public CBaseReferenceable, public CBaseSmallObject {
 public:
  static constexpr int kPending = 0;
  static constexpr int kReady = 1;
  static constexpr int kFailed = 2;

  CPak() : CBaseReferenceable(0) {}
  ~CPak() override = default;

  virtual int GetStatus() = 0;
  // The opened archive once ready, else null. The request owns it.
  virtual CFsPak* GetArchive() = 0;
  // The file request a deciphered archive reads from, or null.
  virtual CFile* GetFileRequest() = 0;
  // The worker's job, after the entry's file request.
  virtual void Process() = 0;
};

}  // namespace Network::File
