// The AI templates text: the swap rate, the template bodies and what a malformed text leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAITemplates.h"

using namespace Logic::BK;

// The rate is one divided by the interval and capped at 1: 20 gives 0.05, while 0.5 would give 2
// and is held at 1. A negative interval also gives 1, and 1e39, too large for a float, gives 0.
TEST(aiTemplatesTest, SwapRateFromTheInterval) {
  struct Row {
    const char* text;
    float rate;
  };
  const Row rows[] = {
      {"DefenderSwapInterval (0.5)", 1.0f},
      {"DefenderSwapInterval (1)", 1.0f},
      {"DefenderSwapInterval ( 20 ) // rest of the line", 0.05f},
      // An interval that does not read gives no swaps, as a missing line does.
      {"DefenderSwapInterval ()", 0.0f},
      {"DefenderSwapInterval = 20", 0.0f},
      {"DefenderSwapInterval 20", 0.0f},
      {"DefenderSwapInterval (x)", 0.0f},
      {"DefenderSwapInterval (1e39)", 0.0f},
      {"DefenderSwapInterval (-3)", 1.0f},
      {"Template (\"a\") { }", 0.0f},
      {"", 0.0f},
  };
  for (const Row& row : rows) {
    // A new object for each row keeps a rate read from one text from showing up in the next.
    CAITemplates templates;
    templates.Parse(row.text);
    EXPECT_FLOAT_EQ(templates.swapRate, row.rate) << row.text;
  }
}

// Two templates of the same name are both kept, in the order of the text. The first lacks Berserk,
// CallHelp and CoverOverTime and shows their defaults of 10, 10 and 1, while the second sets them
// and also shows that a negative number is taken as it stands.
TEST(aiTemplatesTest, BodyKeepsTheDefaultsOfKeysItLacks) {
  CAITemplates templates;
  templates.Parse(
      "// header\nTemplate (\"raider\")\n{\n  Attack 75 Grenade 0\n}\n"
      "Template ('raider') { /* all */ Attack -5\n Berserk 20\n CallHelp 33\n CoverOverTime 2.5e0 "
      "Path 7 8 9\n Grenade 4 }");
  ASSERT_EQ(templates.templates.size(), 2u);
  const CAITemplate& first = templates.templates[0];
  EXPECT_EQ(first.name, "raider");
  EXPECT_EQ(first.GetAttack(), 75);
  EXPECT_EQ(first.GetGrenade(), 0);
  EXPECT_EQ(first.GetBerserk(), 10);
  EXPECT_EQ(first.GetCallHelp(), 10);
  EXPECT_FLOAT_EQ(first.coverOverTime, 1.0f);
  const CAITemplate& second = templates.templates[1];
  EXPECT_EQ(second.name, "raider");
  EXPECT_EQ(second.GetAttack(), -5);
  EXPECT_EQ(second.GetBerserk(), 20);
  EXPECT_EQ(second.GetCallHelp(), 33);
  EXPECT_FLOAT_EQ(second.coverOverTime, 2.5f);
  EXPECT_EQ(second.GetGrenade(), 4);  // the "Path" line is skipped, the next key read
}

// Attack meets the equals sign instead of a number and becomes 0, and reading stops there. Berserk
// was read before it and keeps its 3; Grenade 90 comes after it, so Grenade stays at its default
// of 10.
TEST(aiTemplatesTest, EqualsSignReadsZeroAndEndsTheBody) {
  const CAITemplate t = CAITemplate::Parse("x", "Berserk 3 Attack = 40 Grenade 90");
  EXPECT_EQ(t.GetAttack(), 0);
  EXPECT_EQ(t.GetBerserk(), 3);
  EXPECT_EQ(t.GetGrenade(), 10);
}

// The first header has no opening brace, so its template is given up, yet reading recovers at the
// next Template word. The equals sign at the outer level ends the text, so the template "after" is
// not added.
TEST(aiTemplatesTest, TemplateWithoutItsBracesIsDropped) {
  CAITemplates templates;
  templates.Parse(
      "Template (\"lost\")\n Attack 10\nTemplate (\"kept\") { Attack 1 }\n"
      "DefenderSwapInterval (4)\n= Template (\"after\") { }");
  ASSERT_EQ(templates.templates.size(), 1u);
  EXPECT_EQ(templates.templates[0].name, "kept");
  EXPECT_EQ(templates.templates[0].GetAttack(), 1);
  EXPECT_FLOAT_EQ(templates.swapRate, 0.25f);  // read before the '=' that ends the file
}

TEST(aiTemplatesTest, SampleFileIsReadAtTheControllersStart) {
  // Without the variable the sample is looked for below the working folder. The assertion on the
  // file then tells a wrong folder from a parsing failure.
  const char* source = std::getenv("EF_SOURCE_DIR");
  const std::string root = std::string(source ? source : ".") + "/sample/";
  ASSERT_TRUE(std::filesystem::exists(root + "configs/templatesAIdescription.txt"));
  // Declared ahead of the controller that is given it, so it is still there when the controller is
  // destroyed.
  CBaseRandom random(1);
  CAIArmyController controller(random, root);
  const CAITemplates& templates = controller.GetTemplates();
  EXPECT_GT(templates.swapRate, 0.0f);
  ASSERT_EQ(templates.templates.size(), 3u);
  for (const CAITemplate& t : templates.templates) EXPECT_FALSE(t.name.empty());
}
