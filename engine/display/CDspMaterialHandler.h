// The one handler of a material family: made on the family's first Apply, kept in the display's handler
// table, told of device resets and released with the display. Each family keeps its handler in a slot of
// its own, emptied when the handler is released, so the next display start makes a fresh one. The
// family's handler owns the family's generated shaders.
#pragma once

#include <string>

class CDspMaterialHandler {
 public:
  // Takes the lowest free slot of the display's handler table (-1 without a display or when it is full).
  explicit CDspMaterialHandler(const char* name);
  virtual ~CDspMaterialHandler();
  // Empties the family's slot and deletes the handler.
  virtual void Release();
  virtual void OnDeviceReset() {}

  int GetSlot() const { return m_slot; }
  const std::string& GetName() const { return m_name; }

  // The family's handler, made and stored in slot on first use.
  template <class Handler>
  static Handler* Acquire(CDspMaterialHandler*& slot) {
    if (!slot) {
      Handler* made = new Handler();
      made->m_familySlot = &slot;
      slot = made;
    }
    return static_cast<Handler*>(slot);
  }

 private:
  CDspMaterialHandler(const CDspMaterialHandler&) = delete;
  CDspMaterialHandler& operator=(const CDspMaterialHandler&) = delete;

  std::string m_name;
  int m_slot = -1;
  CDspMaterialHandler** m_familySlot = nullptr;
};
