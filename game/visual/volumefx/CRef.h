// A counted reference to a shared volume-effect object (materials, templates, instances): holding one
// keeps the object alive, the last one to go deletes it.
#pragma once

#include <utility>

namespace Visual::VolumeFX {

template <typename T>
class CRef {
 public:
  CRef() = default;
  // Takes over a reference the caller already holds (a new object's first).
  static CRef Adopt(T* object) {
    CRef r;
    r.m_object = object;
    return r;
  }
  // Adds a reference of its own.
  explicit CRef(T* object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  CRef(const CRef& other) : CRef(other.m_object) {}
  CRef(CRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  CRef& operator=(CRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~CRef() {
    if (m_object) m_object->Release();
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace Visual::VolumeFX
