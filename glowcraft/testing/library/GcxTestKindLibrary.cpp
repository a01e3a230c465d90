// The test build of the library carries the test element kind in its kind table, so that the game's side
// can load and play effect files through the library's one export while the real kinds are elsewhere.
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/testing/CGcxTestElementKind.h"

namespace glowcraft {
namespace {

struct GcxTestKindRegistration {
  GcxTestKindRegistration() {
    CGcxEffectTemplate::RegisterKind(CGcxTestElementKind::kTestCode, &CGcxTestElementKind::ReadTestCode);
  }
};

const GcxTestKindRegistration kGcxTestKindRegistration;

}  // namespace
}  // namespace glowcraft
