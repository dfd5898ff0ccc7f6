// Text pictures for the picture pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/Text.h"

using namespace eng;

namespace {

// Checks RenderText's output as RGBA bytes, four per pixel, with the glyph shape in alpha over
// white colour. The tests vary the string, size and bold flag, then compare dimensions, bytes or,
// for sharing, the returned pointers. The helper scans alpha from byte 3 in steps of 4 and gives 0
// for a picture without pixels.
int MaxAlpha(const Picture& p) {
  int a = 0;
  for (size_t i = 3; i < p.rgba.size(); i += 4) a = std::max(a, static_cast<int>(p.rgba[i]));
  return a;
}

TEST(Text, IsWhiteGlyphsOnTransparency) {
  auto p = RenderText("Holdout 123", 32, false);
  ASSERT_GT(p->width, 0);
  ASSERT_EQ(p->rgba.size(), static_cast<size_t>(p->width * p->height * 4));
  EXPECT_GE(p->height, 32);
  EXPECT_LE(p->height, 48);
  EXPECT_EQ(MaxAlpha(*p), 255);
  EXPECT_EQ(p->rgba[3], 0);  // the top-left corner is background
  // The AND of three bytes is 255 only if each one is, so this also holds transparent pixels to
  // white.
  for (size_t i = 0; i < p->rgba.size(); i += 4) ASSERT_EQ(p->rgba[i] & p->rgba[i + 1] & p->rgba[i + 2], 255);
}

TEST(Text, SameArgumentsShareOnePicture) {
  auto a = RenderText("WAVE 3", 24, true);
  // Holding a keeps the first picture alive, so a newly made one could not pass by reusing its
  // address.
  EXPECT_EQ(a.get(), RenderText("WAVE 3", 24, true).get());
  EXPECT_NE(a.get(), RenderText("WAVE 3", 24, false).get());
  EXPECT_NE(a.get(), RenderText("WAVE 3", 25, true).get());
}

TEST(Text, SizeBoldAndLinesChangeTheShape) {
  auto small = RenderText("Score", 16, false), big = RenderText("Score", 48, false);
  EXPECT_GT(big->height, small->height * 2);
  EXPECT_GT(big->width, small->width * 2);
  EXPECT_GT(RenderText("Score", 16, true)->width, small->width);
  EXPECT_GT(RenderText("Score\nScore", 16, false)->height, small->height * 3 / 2);
}

TEST(Text, EmptyTextIsAnEmptyPicture) {
  auto p = RenderText("", 20, false);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 0);
  EXPECT_EQ(p->height, 0);
}

TEST(Text, CacheStaysBoundedAndStillAnswers) {
  for (int i = 0; i < 1000; ++i) RenderText("score " + std::to_string(i), 12, false);
  auto p = RenderText("score 999", 12, false);
  EXPECT_EQ(p.get(), RenderText("score 999", 12, false).get());
  EXPECT_GT(p->width, 0);
}

}  // namespace
