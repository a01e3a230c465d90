// The scene holder around one spatial trie: wraps the scene's objects (entities, water instances) with
// per-view marks and answers the frustum, sphere, box and collect-all queries and removals.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "code_shared/base/CMatSphere.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/scene/CGeoTrie.h"

// One wrapped object: the object (borrowed; it must answer GetWorldBox) and one mark per view, so that
// a frustum query reports it once per view and stamp although it may sit in several leaves.
template <typename E>
class CScnTrieObject : public CBaseSmallObject {
 public:
  CScnTrieObject(E* wrapped, uint32_t viewCount) : object(wrapped), marks(new uint32_t[viewCount]()) {}
  const CMatBox& GetWorldBox() const { return object->GetWorldBox(); }

  E* object;
  std::unique_ptr<uint32_t[]> marks;
};

template <typename E>
class CScnTrie {
 public:
  using Item = CScnTrieObject<E>;
  using Trie = CGeoTrie<CGeoTrieTypesDefault<Item>>;
  using Node = CGeoTrieNode<CGeoTrieTypesDefault<Item>>;

  // maxCopies: the most cells one object is copied into (0: into every cell it touches).
  CScnTrie(const std::vector<E*>& objects, uint32_t viewCount, uint32_t minObjects,
           const CMatVector3& minChildExtent, uint32_t maxCopies = CGeoTrieParams::kDefaultMaxCopies)
      : m_viewCount(viewCount), m_params{minObjects, minChildExtent, maxCopies} {
    m_items.reserve(objects.size());
    for (E* e : objects) m_items.push_back(new Item(e, viewCount));
    m_trie = new Trie(m_items, m_params);
  }
  ~CScnTrie() {
    delete m_trie;
    for (Item* item : m_items) delete item;
  }
  CScnTrie(const CScnTrie&) = delete;
  CScnTrie& operator=(const CScnTrie&) = delete;

  // Appends every object of the leaves reached whose mark for the view is below stamp, and marks it.
  // Cells are tested with BoxInFrustum, objects not at all. A view index beyond the view count reports
  // nothing.
  void QueryFrustum(const CDspViewFrustum& frustum, uint32_t view, uint32_t stamp, std::vector<E*>& out) {
    if (view >= m_viewCount) return;
    Walk(
        [&](Node& node) {
          for (Item* o : node.objects)
            if (o->marks[view] < stamp) {
              o->marks[view] = stamp;
              out.push_back(o->object);
            }
        },
        [&](const Node& child) { return BoxInFrustum(child.bounds, frustum); });
  }
  // Each object once, in ascending order of its address.
  void QuerySphere(const CMatSphere& sphere, std::vector<E*>& out) {
    Gather(out, [&](const Node& child) { return SphereTouchesBox(sphere, child.bounds); });
  }
  void QueryBox(const CMatBox& box, std::vector<E*>& out) {
    Gather(out, [&](const Node& child) { return GeoTrieBoxesMeet(box, child.bounds); });
  }
  void CollectAll(std::vector<E*>& out) {
    Gather(out, [](const Node&) { return true; });
  }
  // Erases the object's first entry in every node walked; without searchAll only cells meeting its
  // current world box are walked. The count of erasures.
  uint32_t Remove(E* object, bool searchAll) {
    uint32_t removed = 0;
    const CMatBox box = object->GetWorldBox();
    Walk(
        [&](Node& node) {
          for (auto it = node.objects.begin(); it != node.objects.end(); ++it)
            if ((*it)->object == object) {
              node.objects.erase(it);
              ++removed;
              break;
            }
        },
        [&](const Node& child) { return searchAll || GeoTrieBoxesMeet(child.bounds, box); });
    return removed;
  }

  Trie& GetTrie() { return *m_trie; }
  uint32_t GetViewCount() const { return m_viewCount; }
  const CGeoTrieParams& GetParams() const { return m_params; }
  const std::vector<Item*>& GetItems() const { return m_items; }

 private:
  // Depth first, the most recently pushed node next; the root is taken untested.
  template <typename Visit, typename Enter>
  void Walk(Visit&& visit, Enter&& enter) {
    Node* root = m_trie->GetRoot();
    if (!root) return;
    m_stack.clear();
    m_stack.push_back(root);
    while (!m_stack.empty()) {
      Node* node = m_stack.back();
      m_stack.pop_back();
      visit(*node);
      for (auto* child : node->children)
        if (enter(*child)) m_stack.push_back(child);
    }
  }
  // Appended to out, then sorted and made unique in place: a set would allocate for every object found.
  template <typename Enter>
  void Gather(std::vector<E*>& out, Enter&& enter) {
    const size_t first = out.size();
    Walk(
        [&](Node& node) {
          for (Item* o : node.objects) out.push_back(o->object);
        },
        enter);
    const auto begin = out.begin() + std::ptrdiff_t(first);
    std::sort(begin, out.end(), std::less<E*>());
    out.erase(std::unique(begin, out.end()), out.end());
  }

  std::vector<Item*> m_items;
  std::vector<Node*> m_stack;
  Trie* m_trie = nullptr;
  uint32_t m_viewCount;
  CGeoTrieParams m_params;
};
