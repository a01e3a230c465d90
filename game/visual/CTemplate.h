// The shared description of one kind of visible object: a name and named parts, each part a list of
// asset file names. The kinds obtain their assets from the asset caches when resolved and give them back
// when unresolved.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CBaseStream.h"

namespace Visual {

class CAssetManager;
class CTemplateListener;

enum ETemplateKind : int32_t {
  kTemplateResource = 0,
  kTemplateAnimation = 1,
  kTemplateEffect = 2,
  kTemplatePhysic = 3,
  kTemplateShadow = 4,
};

struct CTemplatePart {
  uint32_t mode = 0;  // 0 all assets, 1 and 2 one asset picked by the instance's selector
  uint16_t index = 0;
  std::vector<std::string> assetNames;
};

class CTemplate : public CBaseSmallObject {
 public:
  static constexpr uint16_t kNoPart = 0xFFFF;

  ~CTemplate() override = default;
  CTemplate(const CTemplate&) = delete;
  CTemplate& operator=(const CTemplate&) = delete;

  // Obtains every missing asset; true when every slot of every part is filled.
  virtual bool ResolveAssets(CAssetManager& assets) = 0;
  // Gives every held asset back and forgets it.
  virtual void ReleaseAssets(CAssetManager& assets) = 0;

  bool Resolve(CAssetManager& assets) {
    m_resolved = ResolveAssets(assets);
    return m_resolved;
  }
  void Unresolve(CAssetManager& assets) {
    ReleaseAssets(assets);
    m_resolved = false;
  }
  // kNoPart when the template has no part of that name.
  uint16_t FindPartIndex(const std::string& name) const;

  // False when the record did not read in full; such a template is not used.
  bool IsComplete() const { return m_complete; }
  CTemplateListener* GetListener() const { return m_listener; }
  const std::string& GetName() const { return m_name; }
  bool IsResolved() const { return m_resolved; }
  int32_t GetInstanceCount() const { return m_instanceCount; }
  // Kept by the instances.
  void AddInstance() { ++m_instanceCount; }
  void RemoveInstance() { --m_instanceCount; }
  int32_t GetKindValue() const { return m_kindValue; }
  uint8_t GetFlagByte() const { return m_flagByte; }
  const std::map<int16_t, CTemplatePart>& GetParts() const { return m_parts; }
  const std::map<std::string, int16_t>& GetPartIndexByName() const { return m_partIndexByName; }
  uint16_t GetPartNameCount() const { return m_partNameCount; }

 protected:
  // Reads the common record; on a failed read IsComplete stays false.
  CTemplate(CTemplateListener* listener, int32_t kindValue, CBaseStreamIn& in);
  // The index of a part name, given out on first sight.
  int16_t IndexOfName(const std::string& name);
  void MarkIncomplete() { m_complete = false; }

  // Fills the null slots of one part from a cache; onFilled(slot) runs for each slot just filled.
  template <typename T, typename Cache, typename OnFilled>
  static bool FillSlots(Cache& cache, const CTemplatePart& part, std::vector<T*>& slots,
                        OnFilled&& onFilled) {
    bool all = true;
    for (size_t i = 0; i < slots.size() && i < part.assetNames.size(); ++i) {
      if (!slots[i]) {
        slots[i] = cache.Acquire(part.assetNames[i]);
        if (slots[i]) onFilled(i);
      }
      if (!slots[i]) all = false;
    }
    return all;
  }
  template <typename T, typename Cache, typename OnRelease>
  static void EmptySlots(Cache& cache, const CTemplatePart& part, std::vector<T*>& slots,
                         OnRelease&& onRelease) {
    for (size_t i = 0; i < slots.size() && i < part.assetNames.size(); ++i) {
      if (!slots[i]) continue;
      onRelease(i);
      cache.Release(part.assetNames[i]);
      slots[i] = nullptr;
    }
  }
  // Per part, the slots of the kinds without data of their own (effects, clips).
  template <typename T>
  using SlotMap = std::map<int16_t, std::vector<T*>>;
  // One null slot per asset name of every part.
  template <typename T>
  void MakeSlots(SlotMap<T>& slots) const {
    for (const auto& [index, part] : m_parts) slots[index].assign(part.assetNames.size(), nullptr);
  }
  template <typename T, typename Cache>
  bool ResolveSlots(Cache& cache, SlotMap<T>& slots) const {
    bool all = true;
    for (const auto& [index, part] : m_parts)
      if (!FillSlots(cache, part, slots[index], [](size_t) {})) all = false;
    return all;
  }
  template <typename T, typename Cache>
  void ReleaseSlots(Cache& cache, SlotMap<T>& slots) const {
    for (const auto& [index, part] : m_parts) EmptySlots(cache, part, slots[index], [](size_t) {});
  }
  // Reads the one byte that follows the common record of the effect and animation kinds and makes the
  // slots; a failed read leaves the template incomplete.
  template <typename T>
  void ReadSlotBody(CBaseStreamIn& in, SlotMap<T>& slots);

  // Modes 1 and 2 pick one slot, even a null one; mode 0 gives every present slot. Appends to out and
  // answers how many were appended.
  template <typename T>
  static int SelectSlots(const CTemplatePart& part, const std::vector<T*>& slots, uint32_t selector,
                         std::vector<T*>& out) {
    if (part.mode == 0) {
      int n = 0;
      for (T* s : slots)
        if (s) {
          out.push_back(s);
          ++n;
        }
      return n;
    }
    if (part.mode > 2 || slots.empty()) return 0;
    out.push_back(slots[selector % slots.size()]);
    return 1;
  }

 private:
  CTemplateListener* m_listener;
  std::string m_name;
  bool m_resolved = false;
  bool m_complete = false;
  int32_t m_instanceCount = 0;
  std::map<int16_t, CTemplatePart> m_parts;
  int32_t m_kindValue;
  uint8_t m_flagByte = 0;
  std::map<std::string, int16_t> m_partIndexByName;
  uint16_t m_partNameCount = 0;
};

template <typename T>
void CTemplate::ReadSlotBody(CBaseStreamIn& in, SlotMap<T>& slots) {
  if (!IsComplete()) return;
  uint8_t ignored = 0;
  if (!in.Read(&ignored, 1)) {
    MarkIncomplete();
    return;
  }
  MakeSlots(slots);
}

}  // namespace Visual
