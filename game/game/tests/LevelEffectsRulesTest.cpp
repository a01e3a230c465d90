// The water effect, move effect and dynamic decal texts read into rules: defaults, every key, names
// resolved only when defined earlier, unknown words skipped alone, numbers that are no finite float.
#include <gtest/gtest.h>

#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/tests/LevelEffectsFixture.h"
#include "game/visual/CTemplateManager.h"

namespace {

// The widest finite float range. A rule's minimum and maximum start at these values, so a limit
// the text never sets lets every finite value through.
constexpr float kLow = -3.4028235e38f;
constexpr float kHigh = 3.4028235e38f;

// Adds nothing to the shared fixture. It only gives these tests their own suite name, while
// templates, terrain and physics come from the base.
class LevelEffectsRules : public LevelEffectsTest {};

}  // namespace

// Loads one text that mixes good, overflowing and misplaced input, then reads the result back by
// name and by material id. The text is read once from top to bottom, so the order of its blocks is
// part of what is tested.
TEST_F(LevelEffectsRules, WaterTextBecomesConditionsActionsAndTriggersByTemplate) {
  Game::CWaterEffectRules rules(templates.get());
  // Trigger ids are dealt in reading order across the whole text: 1 to 3 in the block for 2, then
  // 4 and 5 in the two blocks with ids out of range, 6 in the block for 0 and 7 in the block for
  // 1. Moving a block changes the ids expected below.
  rules.LoadText(R"(
// a comment line
Condition Empty End
Condition Full MinSpeed 1 MaxSpeed 2 MinAngle 3 MaxAngle 4 Wobble MinXZRadius 5 MaxXZRadius 6
  MinBelowSurface 0.1 MaxBelowSurface 0.9 Cooldown 1.5 2.5 End
Condition Huge MinSpeed 1e999 MaxSpeed 1e999 MinAngle -1e999 MaxAngle 1e999 MinXZRadius 1e999
  MaxXZRadius -1e999 MinBelowSurface 1e999 MaxBelowSurface 1e999 Cooldown 1e999 -1e999 End
Action Splash PlayEffect 610 End
Action Nothing PlayEffect 999 End
Action NoId End
Material 2 Trigger Empty Splash Trigger Later Splash stray Trigger Full Nothing End
Material 2000000000 Trigger Empty Splash End
Material -1 Trigger Empty Splash End
Condition Later End
Material 0 Trigger Later Splash End
Material 1 Trigger Empty)");

  const Game::CWaterEffectCondition* empty = rules.FindCondition("Empty");
  const Game::CWaterEffectCondition* full = rules.FindCondition("Full");
  const Game::CWaterEffectCondition* huge = rules.FindCondition("Huge");
  ASSERT_TRUE(empty && full && huge);
  // "Huge" names every range key and the cooldown with numbers too large for a float, and must end
  // up equal to "Empty", which names none. A number that is not finite therefore leaves the
  // default in place instead of storing an infinity.
  for (const Game::CWaterEffectCondition* c : {empty, huge}) {
    EXPECT_EQ(c->minSpeed, kLow);
    EXPECT_EQ(c->maxSpeed, kHigh);
    EXPECT_EQ(c->minAngle, kLow);
    EXPECT_EQ(c->maxAngle, kHigh);
    EXPECT_EQ(c->minXZRadius, kLow);
    EXPECT_EQ(c->maxXZRadius, kHigh);
    EXPECT_EQ(c->minBelowSurface, kLow);
    EXPECT_EQ(c->maxBelowSurface, kHigh);
    EXPECT_EQ(c->cooldownSeconds, 0.2f);
    EXPECT_EQ(c->cooldownDistance, 0.0f);
  }
  // The unknown word "Wobble" goes alone: the key after it still reads.
  const float values[] = {full->minSpeed,        full->maxSpeed,        full->minAngle,
                          full->maxAngle,        full->minXZRadius,     full->maxXZRadius,
                          full->minBelowSurface, full->maxBelowSurface, full->cooldownSeconds,
                          full->cooldownDistance};
  // In the same order as the list above. The comparison is exact, so the reader must round 0.1 to
  // the same float as the compiler does.
  const float wanted[] = {1, 2, 3, 4, 5, 6, 0.1f, 0.9f, 1.5f, 2.5f};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(values[i], wanted[i]) << i;

  ASSERT_NE(rules.FindAction("Splash"), nullptr);
  EXPECT_EQ(rules.FindAction("Splash")->effectTemplate, templates->GetEffectTemplate(610));
  EXPECT_NE(rules.FindAction("Splash")->kept, nullptr);
  // The action itself exists even though effect 999 is unknown; only its template is null. A
  // trigger can still point at it, as the third trigger of material 2 does.
  EXPECT_EQ(rules.FindAction("Nothing")->effectTemplate, nullptr);
  EXPECT_EQ(rules.FindAction("NoId")->effectTemplate, nullptr);

  // Ids outside 0..65535 read their blocks and grow nothing; ids go on counting.
  EXPECT_EQ(rules.GetTriggerListCount(), 3u);
  // Three lists exist because the highest accepted id is 2, and the lists for 0 and 1 are made
  // along with it. The word "stray" between two triggers is skipped without losing the trigger
  // after it.
  const auto& two = rules.GetTriggers(2);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[0]->id, 1u);
  EXPECT_EQ(two[1]->id, 2u);
  EXPECT_EQ(two[2]->id, 3u);
  EXPECT_EQ(two[0]->condition, empty);
  EXPECT_EQ(two[1]->condition, nullptr);  // "Later" was defined after
  // The missing condition does not spoil the rest of the trigger: its action is still read from
  // the next word and resolved.
  EXPECT_EQ(two[1]->action, rules.FindAction("Splash"));
  EXPECT_EQ(two[2]->action, rules.FindAction("Nothing"));
  ASSERT_EQ(rules.GetTriggers(0).size(), 1u);
  // Six, not four: the triggers under 2000000000 and -1 were dropped but used up ids 4 and 5.
  EXPECT_EQ(rules.GetTriggers(0)[0]->id, 6u);
  // The same name that gave null under material 2 resolves here, because this block comes after
  // the definition.
  EXPECT_EQ(rules.GetTriggers(0)[0]->condition, rules.FindCondition("Later"));
  // The end of the text ends the last block: its trigger has no action.
  ASSERT_EQ(rules.GetTriggers(1).size(), 1u);
  EXPECT_EQ(rules.GetTriggers(1)[0]->action, nullptr);
  // The largest id in range, but beyond the three lists that exist. Asking for it gives an empty
  // list, so a caller need not compare with the count first.
  EXPECT_TRUE(rules.GetTriggers(65535).empty());
}

TEST_F(LevelEffectsRules, MoveTextBecomesMoveTypesWithContactTriggers) {
  // The decal texts must be loaded before the move rules, since "AddDecal" looks its template up
  // while the rules are being read.
  Game::CDynamicDecalTemplates decals(&terrain->GetGroundMaterials(), physics);
  decals.LoadText("Item Print Decal footprint Opacity 1 End Template Foot Item Print End");
  Game::CMoveEffectRules rules(templates.get(), &decals, physics);
  // The three "MoveType" blocks get indices 0, 1 and 2, and their triggers ids 1 and 2, then 3,
  // then 4. "Later" is defined last on purpose, so the trigger that names it finds no action.
  rules.LoadText(R"(
Condition C0 End
Condition C1 Material mud MinSpeed 1 MaxSpeed 2 MinDistanceToGround 3 MaxDistanceToGround 4
  MinRatioBelowWater 0.1 MaxRatioBelowWater 0.2 Cooldown 0.5 1.5 1 End
Condition C2 Material mud Material nosuch Cooldown 0.5 1.5 End
Condition C3 Material nosuch MinSpeed 1e999 MaxSpeed -1e999 MinDistanceToGround 1e999 MaxDistanceToGround 1e999
  MinRatioBelowWater 1e999 MaxRatioBelowWater 1e999 Cooldown 1e999 1e999 End
Action A0 PlayEffect 612 AddDecal Foot 0.25 1 2 End
Action A1 AddDecal NoSuch 0 0 0 End
MoveType Walk Trigger 0 C0 A0 Trigger 1 C1 Later End
MoveType Run Trigger 7 C2 A1 End
MoveType Walk Trigger 1 C0 A0 End
Action Later End
)");
  const Game::CMoveEffectCondition* c0 = rules.FindCondition("C0");
  const Game::CMoveEffectCondition* c1 = rules.FindCondition("C1");
  const Game::CMoveEffectCondition* c2 = rules.FindCondition("C2");
  const Game::CMoveEffectCondition* c3 = rules.FindCondition("C3");
  ASSERT_TRUE(c0 && c1 && c2 && c3);
  // C3 gives an unknown material and only overflowing numbers, so it has to match C0, which is
  // empty. A material of -1 means that none was set.
  for (const Game::CMoveEffectCondition* c : {c0, c3}) {
    EXPECT_EQ(c->minSpeed, kLow);
    EXPECT_EQ(c->maxSpeed, kHigh);
    EXPECT_EQ(c->minDistanceToGround, kLow);
    EXPECT_EQ(c->maxDistanceToGround, kHigh);
    EXPECT_EQ(c->minRatioBelowWater, kLow);
    EXPECT_EQ(c->maxRatioBelowWater, kHigh);
    EXPECT_EQ(c->cooldownSeconds, 0.2f);
    EXPECT_EQ(c->cooldownDistance, 0.0f);
    EXPECT_FALSE(c->rearm);
    EXPECT_EQ(c->material, -1);
  }
  EXPECT_EQ(c1->material, Index("mud"));
  EXPECT_EQ(c1->minSpeed, 1.0f);
  EXPECT_EQ(c1->maxSpeed, 2.0f);
  EXPECT_EQ(c1->minDistanceToGround, 3.0f);
  EXPECT_EQ(c1->maxDistanceToGround, 4.0f);
  EXPECT_EQ(c1->minRatioBelowWater, 0.1f);
  EXPECT_EQ(c1->maxRatioBelowWater, 0.2f);
  EXPECT_EQ(c1->cooldownSeconds, 0.5f);
  EXPECT_EQ(c1->cooldownDistance, 1.5f);
  // The third number after "Cooldown" switches re-arming on; C0 and C2 leave it out and stay off.
  EXPECT_TRUE(c1->rearm);
  // An unknown name keeps the material before it; a missing re-arm number reads 0.
  EXPECT_EQ(c2->material, Index("mud"));
  EXPECT_FALSE(c2->rearm);

  const Game::CMoveEffectAction* a0 = rules.FindAction("A0");
  ASSERT_NE(a0, nullptr);
  EXPECT_EQ(a0->effectTemplate, templates->GetEffectTemplate(612));
  EXPECT_EQ(a0->decalTemplate, decals.FindTemplate("Foot"));
  EXPECT_EQ(a0->decalDelay, 0.25f);
  EXPECT_EQ(a0->decalOffsetX, 1.0f);
  EXPECT_EQ(a0->decalOffsetZ, 2.0f);
  // An unknown decal name leaves the pointer null, and the action is kept.
  EXPECT_EQ(rules.FindAction("A1")->decalTemplate, nullptr);

  // Each "MoveType" takes the next index; a repeated name points at the newer list.
  EXPECT_EQ(rules.GetMoveTypeCount(), 3u);
  // The second "Walk" block took index 2 and the name moved to it. The first block is not merged
  // or removed: its two triggers are still found under index 0 below.
  EXPECT_EQ(rules.GetMoveType("Walk"), 2u);
  EXPECT_EQ(rules.GetMoveType("Run"), 1u);
  // An unknown name returns the count of move types, here 3, one past the last index. The trigger
  // list for that index is empty, so the result can be passed on without a check.
  EXPECT_EQ(rules.GetMoveType("HumanStanding"), 3u);
  EXPECT_TRUE(rules.GetTriggers(3).empty());
  const auto& first = rules.GetTriggers(0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->id, 1u);
  EXPECT_EQ(first[0]->contact, 0);
  EXPECT_EQ(first[1]->id, 2u);
  EXPECT_EQ(first[1]->contact, 1);
  EXPECT_EQ(first[1]->condition, c1);
  // The trigger keeps its place and its id 2 although "Later" was unknown when it was read, so
  // code that walks the list must expect a null action.
  EXPECT_EQ(first[1]->action, nullptr);
  ASSERT_EQ(rules.GetTriggers(1).size(), 1u);
  // The contact number is stored as written, with no need for contacts 0 to 6 to exist.
  EXPECT_EQ(rules.GetTriggers(1)[0]->contact, 7);
  // Ids run on over all move types: two in the first block, one in the second, so this one is 4.
  EXPECT_EQ(rules.GetTriggers(2)[0]->id, 4u);
}

TEST_F(LevelEffectsRules, DecalTextBecomesItemsAndTemplates) {
  Game::CDynamicDecalTemplates decals(&terrain->GetGroundMaterials(), physics);
  // "Foot" and "Anim" mix known and unknown ground materials, and "Marks" names "Later" before
  // that item is defined. Only what resolves at that moment is kept.
  decals.LoadText(R"(
Item Bare Opacity 1e999 FadeDuration 1e999 -1e999 ProgressFadeLength 1e999 MaterialRadius 1e999 XZScale 1e999 1e999 End
Item Foot Decal footprint Decal nosuch FadeDuration 0.5 2 Opacity 0.8 ProgressFadeLength 0.3 MaterialRadius 4
  XZScale 1.5 2.5 ForbiddenMaterial water 0.5 RequiredMaterial mud 0.25 RequiredMaterial nosuch 0.1 End
Item Anim AnimatedDecal Frame 1.0 footprint Frame 2.0 nosuch Frame blood BlendDuration 0.25 0.5 Looping 1 End
  AnimatedDecal End End
Template Marks Item Foot Item Later Item Anim SortKeyBase 7 Persistent 1 Lifetime 2 5 End
Template Plain End
Item Later End
)");
  const Game::CDynamicDecalItem* bare = decals.FindItem("Bare");
  const Game::CDynamicDecalItem* foot = decals.FindItem("Foot");
  const Game::CDynamicDecalItem* anim = decals.FindItem("Anim");
  ASSERT_TRUE(bare && foot && anim);
  // An item without "Opacity" is invisible.
  EXPECT_EQ(bare->opacity, 0.0f);
  // For items, an overflowing number leaves 0, unlike the ranges of the effect conditions, whose
  // defaults are the ends of the float range. The scale is 0 too unless the text gives one.
  EXPECT_EQ(bare->fadeIn, 0.0f);
  EXPECT_EQ(bare->fadeOut, 0.0f);
  EXPECT_EQ(bare->progressFadeLength, 0.0f);
  EXPECT_EQ(bare->materialRadius, 0.0f);
  EXPECT_EQ(bare->scaleX, 0.0f);
  EXPECT_EQ(bare->scaleZ, 0.0f);
  EXPECT_TRUE(bare->animations.empty());

  ASSERT_EQ(foot->animations.size(), 1u);  // the unknown ground material added nothing
  // A plain "Decal" becomes an animation of a single looping frame with the longest finite
  // duration, so still and animated decals share one form.
  ASSERT_EQ(foot->animations[0].frames.size(), 1u);
  EXPECT_EQ(foot->animations[0].frames[0].material, terrain->GetGroundMaterials().FindByName("footprint"));
  EXPECT_EQ(foot->animations[0].frames[0].duration, kHigh);
  EXPECT_TRUE(foot->animations[0].looping);
  EXPECT_EQ(foot->animations[0].blendIn, 0.0f);
  EXPECT_EQ(foot->fadeIn, 0.5f);
  EXPECT_EQ(foot->fadeOut, 2.0f);
  EXPECT_EQ(foot->opacity, 0.8f);
  EXPECT_EQ(foot->progressFadeLength, 0.3f);
  EXPECT_EQ(foot->materialRadius, 4.0f);
  EXPECT_EQ(foot->scaleX, 1.5f);
  EXPECT_EQ(foot->scaleZ, 2.5f);
  ASSERT_EQ(foot->forbidden.size(), 1u);
  EXPECT_EQ(foot->forbidden[0].index, Index("water"));
  EXPECT_EQ(foot->forbidden[0].threshold, 0.5f);
  // The required material "nosuch" is dropped instead of being stored with an invalid index, so
  // one of the two entries remains.
  ASSERT_EQ(foot->required.size(), 1u);
  EXPECT_EQ(foot->required[0].index, Index("mud"));
  EXPECT_EQ(foot->required[0].threshold, 0.25f);

  // "Frame" needs both values and a known material; an animation without frames is still appended.
  ASSERT_EQ(anim->animations.size(), 2u);
  // Of three "Frame" entries one survives: the second names an unknown material and the third has
  // no duration.
  ASSERT_EQ(anim->animations[0].frames.size(), 1u);
  EXPECT_EQ(anim->animations[0].frames[0].duration, 1.0f);
  EXPECT_EQ(anim->animations[0].blendIn, 0.25f);
  EXPECT_EQ(anim->animations[0].blendOut, 0.5f);
  EXPECT_TRUE(anim->animations[0].looping);
  EXPECT_TRUE(anim->animations[1].frames.empty());
  // "AnimatedDecal" does not loop unless told to, whereas a plain "Decal" does.
  EXPECT_FALSE(anim->animations[1].looping);

  const Game::CDynamicDecalTemplate* marks = decals.FindTemplate("Marks");
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->items.size(), 2u);  // "Later" was not defined yet
  // The template points at the items themselves, in the order of the text, so the items must live
  // as long as the templates.
  EXPECT_EQ(marks->items[0], foot);
  EXPECT_EQ(marks->items[1], anim);
  EXPECT_EQ(marks->sortKeyBase, 7);
  EXPECT_TRUE(marks->persistent);
  EXPECT_EQ(marks->minLifetime, 2.0f);
  EXPECT_EQ(marks->maxLifetime, 5.0f);
  const Game::CDynamicDecalTemplate* plain = decals.FindTemplate("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->persistent);
  EXPECT_EQ(plain->sortKeyBase, 0);
  EXPECT_EQ(plain->minLifetime, 0.0f);
  EXPECT_EQ(plain->maxLifetime, 0.0f);
  // Items and templates have separate names: "Later" exists as an item only.
  EXPECT_EQ(decals.FindTemplate("Later"), nullptr);
}
