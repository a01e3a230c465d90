// The sample's template library read as a player sees it: every text element, in every state its style
// draws it in, stands at a contrast ratio of at least 4.5 : 1 against the face under it. The face is the
// element's own widget image for that state (with the overlay a plain button or a checked toggle draws),
// else the picture of the same screen under it, else what the screen stands on: the menu video, the
// options overlay's dimming over anything, or the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowTemplate.h"
#include "tools/imagebuild/CImageBuild.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SColour {
  double r = 0, g = 0, b = 0;  // 0..255
};

double Channel(double c) {
  c /= 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(const SColour& c) {
  return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
double Contrast(const SColour& a, const SColour& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
SColour Over(const SColour& top, double alpha, const SColour& under) {
  return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
          top.b * alpha + under.b * (1 - alpha)};
}
// The interface shader doubles texel times colour: 0x80 counts as one.
double Doubled(double c) { return std::min(255.0, 2.0 * c); }
SColour Rgb(uint32_t argb) {
  return {double((argb >> 16) & 0xFF), double((argb >> 8) & 0xFF), double(argb & 0xFF)};
}
double Alpha(uint32_t argb) { return double(argb >> 24) / 255.0; }

// What a screen may stand on: the main menu's video (its green and its bar), the world (anything from
// black to white).
const std::vector<SColour> kVideo = {{30, 140, 50}, {240, 220, 40}};
const std::vector<SColour> kWorld = {{0, 0, 0}, {255, 255, 255}};

class SampleContrastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = ReadFile(std::string(EF_SAMPLE_DATA_DIR) +
                                       "/../sample_stage/interface_fonts/bin_win32/interface/interface.cui");
    ASSERT_FALSE(bytes.empty()) << "the sample's template library is built with the tests";
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(library.Load(in));
  }

  // The texture's picture, built from the sample's description of it.
  const ImageBuild::Image* Texture(int32_t id) {
    auto known = textures.find(id);
    if (known != textures.end()) return &known->second;
    const auto file = library.GetTextures().find(id);
    if (file == library.GetTextures().end()) return nullptr;
    std::string name = file->second.file;
    name = name.substr(0, name.rfind('.'));
    ImageBuild::Image image;
    std::string error;
    const std::string text = ReadFile(std::string(EF_SAMPLE_SCRIPTS_DIR) + "/../images/" + name + ".txt");
    EXPECT_TRUE(ImageBuild::Parse(text, &image, &error)) << name << ": " << error;
    return &(textures[id] = image);
  }

  // The image drawn over the rectangle `drawn`, in white: its mean colour (doubled) and coverage over
  // the part `part` of that rectangle. False without such an image.
  bool ImageFace(int32_t imageId, const CUIRect& drawn, const CUIRect& part, SColour* colour, double* alpha) {
    const auto image = library.GetImages().find(imageId);
    if (image == library.GetImages().end()) return false;
    const ImageBuild::Image* texture = Texture(image->second.textureId);
    if (texture == nullptr || texture->rgba.empty()) return false;
    const CUIRect& s = image->second.source;
    const double w = std::max(1, drawn.right - drawn.left), h = std::max(1, drawn.bottom - drawn.top);
    auto sx = [&](int x) { return s.left + (x - drawn.left) * (s.right - s.left) / w; };
    auto sy = [&](int y) { return s.top + (y - drawn.top) * (s.bottom - s.top) / h; };
    const int x0 = std::clamp(int(std::floor(sx(part.left))), 0, texture->width - 1);
    const int x1 = std::clamp(int(std::ceil(sx(part.right))), x0 + 1, texture->width);
    const int y0 = std::clamp(int(std::floor(sy(part.top))), 0, texture->height - 1);
    const int y1 = std::clamp(int(std::ceil(sy(part.bottom))), y0 + 1, texture->height);
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &texture->rgba[(size_t(y) * texture->width + x) * 4];
        const double pa = p[3] / 255.0;
        r += Doubled(p[0]) * pa, g += Doubled(p[1]) * pa, b += Doubled(p[2]) * pa, a += pa;
      }
    const double n = double(x1 - x0) * (y1 - y0);
    *alpha = a / n;
    *colour = a > 0 ? SColour{r / a, g / a, b / a} : SColour{};
    return true;
  }

  const CUITemplates::Style* Style(int32_t id) const {
    const auto it = library.GetStyles().find(id);
    return it == library.GetStyles().end() ? nullptr : &it->second;
  }
  static bool HasState(const CUITemplates::Style& style, int32_t state) {
    for (const auto& c : style.colours)
      if (c.state == state) return true;
    return false;
  }
  static uint32_t StateColour(const CUITemplates::Style& style, int32_t state) {
    for (const auto& c : style.colours)
      if (c.state == state) return c.colour.first;
    return 0xFFFFFFFFu;  // the shared default record
  }
  static int32_t SlotImage(const CUITemplates::Style& style, int32_t slot) {
    for (const auto& [s, image] : style.imageSlots)
      if (s == slot) return image;
    return -1;
  }

  CUITemplates library;
  std::map<int32_t, ImageBuild::Image> textures;
};

struct SPlaced {
  const CUIWindowTemplate* record;
  CUIRect rect;
  size_t order;
};

void Place(const CUIWindowTemplate& record, const CUIRect& parent, std::vector<SPlaced>& out) {
  const CUIRect rect = LayoutRectangle(record.layout, parent);
  out.push_back({&record, rect, out.size()});
  for (const auto& child : record.children) Place(*child, rect, out);
}

bool Contains(const CUIRect& outer, const CUIRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

TEST_F(SampleContrastTest, EveryTextStandsOutFromItsFaceInEveryState) {
  // The screens under the options overlay and the item count window: the overlay's dimming over the
  // menu video or the world.
  const std::vector<int32_t> overlayPages = {187, 139, 7, 140, 167, 94, 5, 168, 171, 178, 179, 190, 166};
  const std::vector<int32_t> menuScreens = {186, 188};
  // The module screens of their own, drawn over the cleared (black) view: the starting teams, the ending.
  const std::vector<int32_t> blackScreens = {174, 175, 183, 184, 185};
  const CUITemplates::Style* dimStyle = nullptr;
  for (const auto& [id, style] : library.GetStyles())
    if (style.name == "background_overlapping_inactive") dimStyle = &style;  // names are kept in lower case
  ASSERT_NE(dimStyle, nullptr);
  SColour dimColour;
  double dimAlpha = 0;
  ASSERT_TRUE(ImageFace(SlotImage(*dimStyle, 0), {0, 0, 64, 64}, {0, 0, 64, 64}, &dimColour, &dimAlpha));
  // Drawn in the style's image colour.
  const uint32_t dimTint = StateColour(*dimStyle, kUIStateImage);
  dimColour = {dimColour.r * ((dimTint >> 16) & 0xFF) / 255.0, dimColour.g * ((dimTint >> 8) & 0xFF) / 255.0,
               dimColour.b * (dimTint & 0xFF) / 255.0};
  dimAlpha *= Alpha(dimTint);

  int checked = 0;
  std::vector<std::string> faults;
  const CUIRect screen{0, 0, 1280, 720};
  for (const auto& [templateId, entry] : library.GetTemplates()) {
    std::vector<SPlaced> placed;
    for (const auto& record : entry.windows) Place(*record, screen, placed);
    // What the screen stands on.
    auto listed = [templateId = templateId](const std::vector<int32_t>& list) {
      return std::find(list.begin(), list.end(), templateId) != list.end();
    };
    std::vector<SColour> backdrops = listed(menuScreens)    ? kVideo
                                     : listed(blackScreens) ? std::vector<SColour>{{0, 0, 0}}
                                                            : kWorld;
    if (listed(overlayPages)) {
      std::vector<SColour> under = kVideo;
      under.insert(under.end(), kWorld.begin(), kWorld.end());
      backdrops.clear();
      for (const SColour& c : under) backdrops.push_back(Over(dimColour, dimAlpha, c));
    }
    for (const SPlaced& text : placed) {
      const CUIWindowTemplate& w = *text.record;
      const bool button = w.kind == 3;
      if (button ? (w.texts[0].id < 0 || w.imageId >= 0) : w.kind != 1) continue;
      const CUITemplates::Style* style = Style(w.styleId);
      if (style == nullptr) continue;
      // The picture of the screen under the text, drawn before it.
      std::vector<SColour> under = backdrops;
      for (const SPlaced& other : placed) {
        if (&other == &text || other.record->kind != 2) continue;
        if (other.record->layer > w.layer || (other.record->layer == w.layer && other.order > text.order))
          continue;
        if (!Contains(other.rect, text.rect)) continue;
        // A picture shows its own image, else its style's first slot, in the style's image colour.
        const CUITemplates::Style* pictureStyle = Style(other.record->styleId);
        const int32_t image = other.record->imageId >= 0 ? other.record->imageId
                              : pictureStyle             ? SlotImage(*pictureStyle, 0)
                                                         : -1;
        SColour colour;
        double alpha = 0;
        if (image < 0 || !ImageFace(image, other.rect, text.rect, &colour, &alpha)) continue;
        const uint32_t tint = pictureStyle ? StateColour(*pictureStyle, kUIStateImage) : 0xFFFFFFFFu;
        colour = {colour.r * Rgb(tint).r / 255.0, colour.g * Rgb(tint).g / 255.0,
                  colour.b * Rgb(tint).b / 255.0};
        alpha *= Alpha(tint);
        for (SColour& c : under) c = Over(colour, alpha, c);
      }
      // The style's text states with the face slots a button draws them on (background, overlay).
      struct SCase {
        const char* name;
        int32_t textState, background, overlay;
      };
      std::vector<SCase> cases;
      if (button) {
        cases = {{"normal", kUIStateText, 0, 4},
                 {"under the pointer", kUIStateTextHover, 3, 7},
                 {"pressed", kUIStateTextPressed, 2, 6},
                 {"disabled", kUIStateTextDisabled, 1, 5}};
      } else {
        cases = {{"normal", kUIStateText, -1, -1}};
        if (HasState(*style, kUIStateTextDisabled))
          cases.push_back({"disabled", kUIStateTextDisabled, -1, -1});
      }
      const bool toggle = (w.flags & 4) != 0;
      for (const SCase& c : cases)
        for (const bool checkedState : toggle ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
          std::vector<SColour> faces = under;
          for (const int32_t slot : {c.background, (!toggle || checkedState) ? c.overlay : -1}) {
            if (slot < 0) continue;
            SColour colour;
            double alpha = 0;
            if (!ImageFace(SlotImage(*style, slot), text.rect, text.rect, &colour, &alpha)) continue;
            for (SColour& f : faces) f = Over(colour, alpha, f);
          }
          // A tool tip draws its own background in the style's state 8.
          constexpr int32_t kToolTipBackground = 8;
          if (HasState(*style, kToolTipBackground))
            for (SColour& f : faces)
              f = Over(Rgb(StateColour(*style, kToolTipBackground)),
                       Alpha(StateColour(*style, kToolTipBackground)), f);
          const uint32_t argb = StateColour(*style, c.textState);
          const SColour ink{Doubled(Rgb(argb).r), Doubled(Rgb(argb).g), Doubled(Rgb(argb).b)};
          for (const SColour& face : faces) {
            ++checked;
            const double ratio = Contrast(Over(ink, Alpha(argb), face), face);
            if (ratio < 4.5) {
              std::ostringstream line;
              line << "template " << templateId << " " << w.name << " " << c.name
                   << (checkedState ? " checked" : "") << ": " << ratio << " : 1 (face " << int(face.r) << ","
                   << int(face.g) << "," << int(face.b) << ")";
              faults.push_back(line.str());
            }
          }
        }
    }
  }
  EXPECT_GT(checked, 200);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// A checked toggle looks different from one under the pointer, and both from a plain one.
TEST_F(SampleContrastTest, ACheckedToggleDiffersFromOneUnderThePointer) {
  const CUITemplates::Style* toggle = nullptr;
  for (const auto& [templateId, entry] : library.GetTemplates())
    for (const auto& record : entry.windows)
      if (record->name == "VSETT_ViewDistanceA") {
        EXPECT_NE(record->flags & 4, 0u) << "the video choices are toggles";
        toggle = Style(record->styleId);
      }
  ASSERT_NE(toggle, nullptr);
  const CUIRect r{0, 0, 90, 30};
  auto face = [&](int32_t background, int32_t overlay) {
    SColour colour{}, over{};
    double alpha = 0, overAlpha = 0;
    EXPECT_TRUE(ImageFace(SlotImage(*toggle, background), r, r, &colour, &alpha));
    if (overlay >= 0 && ImageFace(SlotImage(*toggle, overlay), r, r, &over, &overAlpha))
      colour = Over(over, overAlpha, colour);
    return colour;
  };
  auto apart = [](const SColour& a, const SColour& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
  };
  const SColour plain = face(0, -1), hover = face(3, -1), checked = face(0, 4), checkedHover = face(3, 7);
  EXPECT_GT(apart(plain, hover), 60);
  EXPECT_GT(apart(checked, hover), 60);
  EXPECT_GT(apart(checked, plain), 60);
  EXPECT_GT(apart(checkedHover, hover), 60);
}

}  // namespace

namespace {

// Every element of the sample's screens lies on a 1280 x 720 screen, and no text crosses the edge of
// another element of its screen (a title over a list's frame, a button on a frame's border): a text and
// an element it meets lie one inside the other.
TEST_F(SampleContrastTest, TheScreensLieOnTheScreenAndNoTextCrossesAnotherElement) {
  const CUIRect screen{0, 0, 1280, 720};
  auto meets = [](const CUIRect& a, const CUIRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (const auto& [templateId, entry] : library.GetTemplates()) {
    std::vector<SPlaced> placed;
    for (const auto& record : entry.windows) Place(*record, screen, placed);
    for (const SPlaced& p : placed) {
      EXPECT_TRUE(Contains(screen, p.rect))
          << "template " << templateId << " " << p.record->name << " at " << p.rect.left << "," << p.rect.top
          << " - " << p.rect.right << "," << p.rect.bottom;
      const bool text = p.record->kind == 1 || (p.record->kind == 3 && p.record->texts[0].id >= 0);
      if (!text) continue;
      for (const SPlaced& other : placed) {
        if (&other == &p || !meets(p.rect, other.rect)) continue;
        EXPECT_TRUE(Contains(other.rect, p.rect) || Contains(p.rect, other.rect))
            << "template " << templateId << ": " << p.record->name << " crosses " << other.record->name;
      }
    }
  }
}

}  // namespace
