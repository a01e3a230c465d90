// The one handler of a material family: made on first use, kept in the display's handler table, told of
// device resets and released with the display. Families derive their own handlers from it.
#pragma once

class CDspMaterialHandler {
 public:
  // Takes a slot of the display's handler table (none when there is no display or the table is full).
  CDspMaterialHandler();
  virtual ~CDspMaterialHandler();
  // Deletes the handler; its slot is freed.
  virtual void Release() { delete this; }
  // Called after a device reset so the family can make its device objects again.
  virtual void OnDeviceReset() {}
  int GetSlot() const { return m_slot; }

 private:
  int m_slot = -1;
};
