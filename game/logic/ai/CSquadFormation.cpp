#include "game/logic/ai/CSquadFormation.h"

#include <algorithm>
#include <numeric>

namespace Logic::BK {

namespace {
// A group has at most six soldiers; beyond that the n! search is not run at all.
constexpr size_t kFormationSearchLimit = 6;

// Sorted keys compared from the largest element down; the first difference decides.
bool FormationKeyLower(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t k = a.size(); k-- > 0;) {
    if (a[k] != b[k]) return a[k] < b[k];
  }
  return false;
}
}  // namespace

bool AssignSlots(const std::vector<float>& costs, size_t members, std::vector<CMatVector3>& destinations) {
  const size_t d = destinations.size();
  if (members == 0 || members > kFormationSearchLimit || d < members || costs.size() < members * d) return false;
  float largest = 0.0f;
  for (size_t i = 0; i < members; ++i)
    for (size_t j = 0; j < d; ++j) largest = std::max(largest, costs[i * d + j]);
  std::vector<size_t> permutation(members);
  std::iota(permutation.begin(), permutation.end(), size_t(0));
  std::vector<size_t> best = permutation;
  std::vector<float> bestKey(members, largest + 1.0f);
  std::vector<float> key(members);
  do {
    for (size_t i = 0; i < members; ++i) key[i] = costs[i * d + permutation[i]];
    std::sort(key.begin(), key.end());
    if (FormationKeyLower(key, bestKey)) {
      bestKey = key;
      best = permutation;
    }
  } while (std::next_permutation(permutation.begin(), permutation.end()));
  bool changed = false;
  std::vector<CMatVector3> assigned(destinations.begin(), destinations.begin() + static_cast<std::ptrdiff_t>(members));
  for (size_t i = 0; i < members; ++i) {
    assigned[i] = destinations[best[i]];
    changed = changed || best[i] != i;
  }
  destinations = assigned;
  return changed;
}

}  // namespace Logic::BK
