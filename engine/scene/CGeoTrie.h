// The spatial trie of the level visuals: a box tree built once over a fixed list of objects, its cells
// halved along the axes that are still large enough, an object straddling a split kept in every cell it
// touches. The scene holders (CScnTrie) and the terrain decals walk it with their own queries.
//
// An object that would sit in more than maxCopies cells stays instead in the node whose split would
// have passed that number: copies into every leaf made the entries grow with (large objects x leaves),
// 40 million of them for 5,000 objects the size of the level. Every walk visits the objects of inner
// nodes as well as leaves, so queries still find each object wherever the walk reaches a cell of its;
// they may report such an object where the walk reaches its node but none of the leaves it would have
// been copied into (a superset, as the cells' answers always are; callers test objects themselves).
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatVector3.h"

struct CGeoTrieParams {
  uint32_t minObjects = 1;  // a node with fewer objects is never split
  // Per axis: a split is made only when the child's extent (half the node's) is at least this.
  CMatVector3 minChildExtent;
  // The most cells one object is copied into; 0: no bound. 64 lets an object cover eight by eight
  // leaves on the ground before it is kept higher up.
  uint32_t maxCopies = kDefaultMaxCopies;
  static constexpr uint32_t kDefaultMaxCopies = 64;
};

// What the trie asks of its object type: the world box.
template <typename T>
struct CGeoTrieTypesDefault {
  using Object = T;
  static const CMatBox& GetBox(const T& object) { return object.GetWorldBox(); }
};

// Closed intervals on all three axes: touching counts.
inline bool GeoTrieBoxesMeet(const CMatBox& a, const CMatBox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

template <typename Types>
class CGeoTrieNode : public CBaseSmallObject {
 public:
  using Object = typename Types::Object;

  explicit CGeoTrieNode(const CMatBox& cell) : bounds(cell) {}
  ~CGeoTrieNode() override {
    for (CGeoTrieNode* child : children) delete child;
  }
  CGeoTrieNode(const CGeoTrieNode&) = delete;
  CGeoTrieNode& operator=(const CGeoTrieNode&) = delete;

  bool IsLeaf() const { return children.empty(); }

  std::vector<Object*> objects;         // a leaf's objects; in an inner node those kept from copying
  std::vector<CGeoTrieNode*> children;  // owned; empty in a leaf, 1 to 8 in an inner node
  CMatBox bounds;                       // the node's cell
};

template <typename Types, typename Node = CGeoTrieNode<Types>>
class CGeoTrie : public CBaseSmallObject {
 public:
  using Object = typename Types::Object;
  static constexpr float kFar = 3.4028235e38f;

  // The objects are borrowed; the trie keeps pointers to them.
  CGeoTrie(const std::vector<Object*>& objects, const CGeoTrieParams& params) {
    CMatBox cell(CMatVector3(kFar, kFar, kFar), CMatVector3(-kFar, -kFar, -kFar));
    for (Object* o : objects) {
      const CMatBox& b = Types::GetBox(*o);
      cell.min = CMatVector3(Min(cell.min.x, b.min.x), Min(cell.min.y, b.min.y), Min(cell.min.z, b.min.z));
      cell.max = CMatVector3(Max(cell.max.x, b.max.x), Max(cell.max.y, b.max.y), Max(cell.max.z, b.max.z));
    }
    m_root = new Node(cell);
    m_root->objects = objects;
    std::unordered_map<const Object*, uint32_t> copies;
    // Built with an explicit list rather than recursion: every child holds fewer objects than its parent,
    // so the depth never exceeds the object count, but that may still be deep for odd boxes.
    std::vector<Node*> todo{m_root};
    while (!todo.empty()) {
      Node* node = todo.back();
      todo.pop_back();
      Split(*node, params, copies);
      for (auto* child : node->children) todo.push_back(static_cast<Node*>(child));
    }
  }
  ~CGeoTrie() override { delete m_root; }
  CGeoTrie(const CGeoTrie&) = delete;
  CGeoTrie& operator=(const CGeoTrie&) = delete;

  Node* GetRoot() const { return m_root; }

 private:
  static float Min(float a, float b) { return b < a ? b : a; }
  static float Max(float a, float b) { return b > a ? b : a; }

  // Turns a node holding its object list into an inner node with its octant children, or leaves it a leaf.
  static void Split(Node& node, const CGeoTrieParams& params,
                    std::unordered_map<const Object*, uint32_t>& copies) {
    const std::vector<Object*>& list = node.objects;
    const size_t n = list.size();
    if (n < params.minObjects) return;
    const CMatBox& b = node.bounds;
    const CMatVector3 h = (b.max - b.min) * 0.5f;
    uint32_t mask = 0;
    if (params.minChildExtent.x <= h.x) mask |= 1;
    if (params.minChildExtent.y <= h.y) mask |= 2;
    if (params.minChildExtent.z <= h.z) mask |= 4;
    if (mask == 0) return;
    std::vector<std::pair<CMatBox, std::vector<Object*>>> octants;
    for (uint32_t j = 0; j < 8; ++j) {
      if ((j & mask) != j) continue;
      CMatBox cell = b;
      Cut(cell.min.x, cell.max.x, h.x, (mask & 1) != 0, (j & 1) != 0);
      Cut(cell.min.y, cell.max.y, h.y, (mask & 2) != 0, (j & 2) != 0);
      Cut(cell.min.z, cell.max.z, h.z, (mask & 4) != 0, (j & 4) != 0);
      std::vector<Object*> inside;
      for (Object* o : list)
        if (GeoTrieBoxesMeet(Types::GetBox(*o), cell)) inside.push_back(o);
      // A child that would hold everything would not narrow anything down.
      if (inside.size() == n) return;
      octants.emplace_back(cell, std::move(inside));
    }
    // Objects whose copies would pass the bound stay in this node and leave the octants' lists.
    std::vector<Object*> kept;
    if (params.maxCopies > 0) {
      std::unordered_map<const Object*, uint32_t> cells;
      for (const auto& octant : octants)
        for (const Object* o : octant.second) ++cells[o];
      for (Object* o : list) {
        const uint32_t k = cells[o];
        if (k < 2) continue;
        uint32_t& held = copies[o];
        if (held == 0) held = 1;
        if (held + k - 1 > params.maxCopies) {
          kept.push_back(o);
          cells[o] = 0;
        } else {
          held += k - 1;
        }
      }
      if (!kept.empty()) {
        const auto isKept = [&](const Object* o) { return cells[o] == 0; };
        for (auto& octant : octants)
          octant.second.erase(std::remove_if(octant.second.begin(), octant.second.end(), isKept),
                              octant.second.end());
      }
    }
    for (auto& [cell, inside] : octants) {
      if (inside.empty()) continue;
      Node* child = new Node(cell);
      child->objects = std::move(inside);
      node.children.push_back(child);
    }
    node.objects = std::move(kept);
    node.objects.shrink_to_fit();
  }
  // On a split axis the cell keeps the lower or the upper half; otherwise the whole range.
  static void Cut(float& lo, float& hi, float half, bool split, bool upper) {
    if (!split) return;
    if (upper)
      lo = lo + half;
    else
      hi = hi - half;
  }

  Node* m_root = nullptr;
};
