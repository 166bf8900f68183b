// The picture controllers on the sample skin's images: three-state strips cut by state,
// nine-part pictures stretched and tiled (compared pixel by pixel with the rule), the 27 parts
// of a strip, fills by type and the row fills of lists.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "FCController_Fill.h"
#include "FCController_Image.h"
#include "FCGeometry.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestHelpers.h"

using uikittest::Rgb;
using uikittest::TestCanvas;
using uikittest::TestElement;

namespace {

// Colours are 0xRRGGBB as read back from images and canvases. In frame9.bmp the corners are
// kDanger, kSafe, kWarning and kBrand (top left, top right, bottom left, bottom right), the edges
// kHairline and the centre kWhite, so a misplaced part shows by its colour.
const unsigned kBrand = 0x1E6FD9, kBrandHover = 0x3580E0, kBrandPressed = 0x1B64C3, kSafe = 0x2E9E5B,
               kWarning = 0xE8A33D, kDanger = 0xD93A3A, kHairline = 0xE2E6EC, kWhite = 0xFFFFFF;

// Controllers are locals of the test body and are gone before TearDown, so an entry found there is
// a count that a controller failed to return.
class ImageControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uikittest::SelectSampleSkin());
  }
  void TearDown() override {
    EXPECT_TRUE(GetSkinUIManager()->GetImageCache().GetEntries().empty()) << "every controller gave its images back";
  }
};

// Decodes into an image of its own, outside the cache, so it takes no count and TearDown does not
// see it. A function that returns a value cannot use ASSERT_TRUE, hence EXPECT_TRUE.
FCObjImage LoadSample(const wchar_t* name) {
  FCObjImage image;
  EXPECT_TRUE(GetSkinUIManager()->LoadSkinImage(name, &image)) << name;
  return image;
}

// The pixel (x, y) of `source` drawn as nine parts at width x height, by the rule: the nine
// rectangles of the target and of the source with the same margins; in each non-empty target
// rectangle (a later one over an earlier one) the source part, replicated (column i from column
// i * sourceWidth / targetWidth) or tiled (from column i % sourceWidth); black elsewhere.
unsigned NinePartPixel(const FCObjImage& source, int margin, bool tile, int width, int height, int x, int y) {
  // Cuts a length into three half-open spans. Length 20 with margin 5 gives 0-5, 5-15 and 15-20.
  // Length 8 with margin 6 gives 0-6, 6-2 and 2-8: the middle is reversed and will be skipped, and
  // the outer two overlap.
  const auto bands = [margin](int size) {
    return std::array<std::pair<int, int>, 3>{{{0, margin}, {margin, size - margin}, {size - margin, size}}};
  };
  const auto targetColumns = bands(width), targetRows = bands(height);
  const auto sourceColumns = bands(source.Width()), sourceRows = bands(source.Height());
  // Black is the answer for a pixel that no part covers.
  unsigned colour = 0;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const auto tx = targetColumns[column], ty = targetRows[row];
      const auto sx = sourceColumns[column], sy = sourceRows[row];
      const int tw = tx.second - tx.first, th = ty.second - ty.first;
      const int sw = sx.second - sx.first, sh = sy.second - sy.first;
      // Besides skipping parts that miss the pixel, this keeps tw and th above 0 for the divisions
      // below. The source spans have no such check, so the source must be larger than twice the
      // margin in both directions.
      if (tw <= 0 || th <= 0 || x < tx.first || x >= tx.second || y < ty.first || y >= ty.second) continue;
      const int lx = x - tx.first, ly = y - ty.first;
      // Rounding down keeps the result inside the part. For a 37-pixel height and the
      // 24-pixel-high pattern with margin 6, the middle is 25 rows fed from 12: row 24 reads 24 *
      // 12 / 25 = 11 when stretched, and 24 % 12 = 0 when tiled.
      const int fromX = tile ? lx % sw : lx * sw / tw, fromY = tile ? ly % sh : ly * sh / th;
      // The loop goes on instead of returning, so the last part over a pixel wins, row by row. At
      // 8 x 8 with margin 6, pixel (3, 3) lies in all four corners and ends with the bottom-right
      // one; leaving at the first match would give the top-left.
      colour = Rgb(source, sx.first + fromX, sy.first + fromY);
    }
  return colour;
}

// Names the failing pixel, since the checks in the loops would otherwise report two bare colours.
std::string Where(int width, int height, bool tile, int x, int y) {
  return std::to_string(width) + "x" + std::to_string(height) + (tile ? " tiled" : " stretched") + " at " +
         std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

// SetThreeStatePath returns true when it has cut new states, which needs a new path, an image and
// a width divisible by 3. The 90-pixel strip gives 30 per state; 91 leaves a remainder of 1.
TEST_F(ImageControllers, ThreeStateStripsAreCutByStateOnlyWhenTheWidthDividesByThree) {
  FCController_3StateBK strip;
  ASSERT_TRUE(strip.SetThreeStatePath(L"images/strip3.bmp"));
  const struct {
    const FCImageRef& state;
    const wchar_t* name;
    unsigned colour;
  } states[] = {
      {strip.GetNormal(), L"SubBlock://0_0_30_20/images/strip3.bmp", kBrand},
      {strip.GetHover(), L"SubBlock://30_0_60_20/images/strip3.bmp", kBrandHover},
      {strip.GetPressed(), L"SubBlock://60_0_90_20/images/strip3.bmp", kBrandPressed},
  };
  for (const auto& s : states) {
    EXPECT_EQ(std::wstring(s.state.GetName()), s.name);
    ASSERT_EQ(s.state.GetImage()->Width(), 30) << s.name;
    EXPECT_EQ(s.state.GetImage()->Height(), 20) << s.name;
    EXPECT_EQ(Rgb(*s.state.GetImage(), 0, 0), s.colour) << s.name;
    // The last pixel of each cut: a cut shifted by a single column would show the neighbouring
    // state's colour here or at (0, 0).
    EXPECT_EQ(Rgb(*s.state.GetImage(), 29, 19), s.colour) << s.name;
  }
  // Kept to show that the calls below neither replace nor clear the normal state.
  const FCObjImage* normal = strip.GetNormal().GetImage();

  EXPECT_FALSE(strip.SetThreeStatePath(L"images/strip3.bmp")) << "the same path: no reload, no cut";
  EXPECT_EQ(strip.GetNormal().GetImage(), normal);

  // 91 pixels wide: not cut; the states keep what they held.
  EXPECT_FALSE(strip.SetThreeStatePath(L"images/strip3_91.bmp"));
  // The path is stored even though the call returned false, so the result tells whether the states
  // changed, not whether the path was taken.
  EXPECT_EQ(std::wstring(strip.GetThreeStatePath()), L"images/strip3_91.bmp");
  EXPECT_EQ(strip.GetNormal().GetImage(), normal);
  EXPECT_FALSE(strip.SetThreeStatePath(L"images/none.bmp"));
  EXPECT_EQ(strip.GetNormal().GetImage(), normal);

  FCController_3StateBK fresh;
  TestElement element("<e three_state_bk=\"images/strip3_91.bmp\"/>");
  fresh.LoadAttrib(element.Node());
  // With no earlier strip to fall back on, the states are empty images. GetImage can still be
  // followed without a null check.
  EXPECT_FALSE(fresh.GetNormal().GetImage()->IsValidImage());
  EXPECT_FALSE(fresh.GetPressed().GetImage()->IsValidImage());
}

TEST_F(ImageControllers, NinePartsKeepTheCornersAndStretchOrTileTheRest) {
  // The 20 x 20 frame with 5-pixel margins at 100 x 20.
  TestElement frame("<e image=\"images/frame9.bmp\" img9part_left=\"5\" img9part_right=\"5\" img9part_top=\"5\" "
                    "img9part_bottom=\"5\"/>");
  FCController_Image9Part nine;
  nine.LoadAttrib(frame.Node());
  ASSERT_TRUE(nine.IsEnabled());
  FCObjImage wide;
  // Draw makes the target itself, in the requested size.
  ASSERT_TRUE(nine.Draw(CSize(100, 20), &wide));
  ASSERT_EQ(wide.Width(), 100);
  ASSERT_EQ(wide.Height(), 20);
  EXPECT_EQ(wide.ColorBits(), 24) << "the source's depth";
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) {
      // The right margin starts at 100 - 5 = 95 and the bottom one at 20 - 5 = 15.
      const bool left = x < 5, right = x >= 95, top = y < 5, bottom = y >= 15;
      // A corner pixel also counts as an edge, so the corner colours have to be assigned after
      // this line.
      unsigned expected = (left || right || top || bottom) ? kHairline : kWhite;  // edges, the 90 x 10 centre
      if (left && top) expected = kDanger;
      if (right && top) expected = kSafe;
      if (left && bottom) expected = kWarning;
      if (right && bottom) expected = kBrand;
      // ASSERT stops at the first wrong pixel; EXPECT could print 2000 messages for one shifted
      // part.
      ASSERT_EQ(Rgb(wide, x, y), expected) << x << "," << y;
    }

  // The patterned frame, whose stripes and squares show replication and tiling, at several
  // sizes, one of them smaller than its margins.
  const FCObjImage source = LoadSample(L"images/frame9_pattern.bmp");
  // Both modes run over the same sizes, and the loop value serves as the attribute and as the
  // rule's tile flag.
  for (int tile = 0; tile < 2; ++tile) {
    const std::string xml = "<e image=\"images/frame9_pattern.bmp\" img9part_left=\"6\" img9part_right=\"6\" "
                            "img9part_top=\"6\" img9part_bottom=\"6\" img9part_tile=\"" +
                            std::to_string(tile) + "\"/>";
    TestElement element(xml.c_str());
    FCController_Image9Part pattern;
    pattern.LoadAttrib(element.Node());
    // The sizes cover different cases: 24 high needs no vertical scaling, 37 high leaves 25 rows
    // for a 12-row middle (two tiles and one row), 12 wide leaves no middle column, and 8 x 8
    // makes the corners overlap.
    for (const SIZE size : {SIZE{24, 24}, SIZE{100, 24}, SIZE{61, 37}, SIZE{168, 128}, SIZE{8, 8}, SIZE{12, 30}}) {
      FCObjImage picture;
      ASSERT_TRUE(pattern.Draw(size, &picture));
      // The size is checked before the pixels, so a wrong width is not reported as a wrong colour.
      ASSERT_EQ(picture.Width(), size.cx);
      for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
          ASSERT_EQ(Rgb(picture, x, y), NinePartPixel(source, 6, tile, size.cx, size.cy, x, y))
              << Where(size.cx, size.cy, tile, x, y);
    }
  }
}

// Tiling alone turns the treatment on, even with no margins; an image with neither leaves it off,
// as the plain element further down shows.
TEST_F(ImageControllers, NinePartEdgeCases) {
  // Margins all 0 with tiling: the treatment is on and the whole image tiles as the centre.
  TestElement tiled("<e image=\"images/frame9.bmp\" img9part_tile=\"1\"/>");
  FCController_Image9Part whole;
  whole.LoadAttrib(tiled.Node());
  ASSERT_TRUE(whole.IsEnabled());
  // Parts are numbered row by row from the top left, so 4 is the centre. With margins of 0 the
  // other eight have no area and stay empty.
  for (int part = 0; part < 9; ++part)
    EXPECT_EQ(whole.GetParts()[part].GetImage()->IsValidImage(), part == 4) << "part " << part;
  FCObjImage picture;
  ASSERT_TRUE(whole.Draw(CSize(50, 30), &picture));
  // The tile is the whole 20 x 20 image, so a pixel reads from its position modulo 20: (20, 20)
  // from (0, 0), (39, 19) from (19, 19), and (45, 5) from (5, 5), the first pixel of the centre.
  EXPECT_EQ(Rgb(picture, 20, 20), kDanger) << "the top-left corner again at (20, 20)";
  EXPECT_EQ(Rgb(picture, 39, 19), kBrand) << "the bottom-right corner of the first copy";
  EXPECT_EQ(Rgb(picture, 45, 5), kWhite);

  // Without the treatment, without an image, or at no size: nothing is drawn, and the target
  // keeps what it held (no 0-bit image is made).
  FCObjImage untouched;
  // The 3 x 3 size is a marker: a Draw that touched the target before giving up would change it.
  ASSERT_TRUE(untouched.Create(3, 3, 24));
  TestElement plain("<e image=\"images/frame9.bmp\"/>");
  FCController_Image9Part off;
  off.LoadAttrib(plain.Node());
  EXPECT_FALSE(off.IsEnabled());
  EXPECT_FALSE(off.Draw(CSize(40, 40), &untouched));
  TestElement missing("<e image=\"images/none.bmp\" img9part_left=\"5\"/>");
  FCController_Image9Part empty;
  empty.LoadAttrib(missing.Node());
  EXPECT_FALSE(empty.Draw(CSize(40, 40), &untouched));
  // Each refusal has a single cause. This controller has drawn above, so here it can be blamed on
  // the zero width alone.
  EXPECT_FALSE(whole.Draw(CSize(0, 40), &untouched));
  EXPECT_EQ(untouched.Width(), 3);
  EXPECT_EQ(untouched.ColorBits(), 24);

  // Properties cut the parts again.
  FCPropertyMap map;
  FCController_Image9Part::RegisterProperties(&map, 0);
  // No reload follows: setting the margin must itself turn the treatment on and cut the parts,
  // from a number given as text.
  ASSERT_TRUE(map.SetProperty(L"img9part_left", &off, _variant_t(L"5")));
  const int kLeftPart = 3;
  // Part 3 is the left of the middle row. It is 5 wide, and as the top and bottom margins are
  // still 0 it takes the full 20 rows.
  EXPECT_EQ(off.GetParts()[kLeftPart].GetImage()->Width(), 5);
  EXPECT_EQ(off.GetParts()[kLeftPart].GetImage()->Height(), 20);
  ASSERT_TRUE(map.SetProperty(L"image", &off, _variant_t(L"images/frame9_pattern.bmp")));
  // The margin outlives the change of image, and the cut follows the new height.
  EXPECT_EQ(off.GetParts()[kLeftPart].GetImage()->Height(), 24) << "the left column of the new image";
  _variant_t value;
  ASSERT_TRUE(map.GetProperty(L"img9part_left", &off, &value));
  // The value was set as text and comes back as an integer.
  EXPECT_EQ(V_I4(&value), 5);
}

TEST_F(ImageControllers, ThreeStateNinePartsComposeEachState) {
  TestElement element("<e three_state_bk=\"images/strip3.bmp\" img9part_left=\"4\" img9part_right=\"4\" "
                      "img9part_top=\"4\" img9part_bottom=\"4\"/>");
  FCController_3StateBK9Part button;
  button.LoadAttrib(element.Node());
  const struct {
    // Pointers to the three methods let one loop check each state.
    bool (FCController_3StateBK9Part::*draw)(SIZE, FCObjImage*) const;
    unsigned colour;
  } states[] = {{&FCController_3StateBK9Part::DrawNormal, kBrand},
                {&FCController_3StateBK9Part::DrawHover, kBrandHover},
                {&FCController_3StateBK9Part::DrawClick, kBrandPressed}};
  for (const auto& s : states) {
    FCObjImage picture;
    // The parentheses are required, since a call binds tighter than the member-pointer operator.
    // The margins of 4 leave a 22 x 12 centre in each 30 x 20 state, stretched here to 104 x 24.
    ASSERT_TRUE((button.*s.draw)(CSize(112, 32), &picture));
    ASSERT_EQ(picture.Width(), 112);
    EXPECT_EQ(picture.Height(), 32);
    // Four points lie in the four corners and one in the centre. Each state is a flat colour, so a
    // part that was not drawn or came from another state would differ.
    for (const POINT p : {POINT{0, 0}, POINT{3, 31}, POINT{60, 16}, POINT{111, 0}, POINT{111, 31}})
      EXPECT_EQ(Rgb(picture, p.x, p.y), s.colour) << p.x << "," << p.y;
  }

  // A strip that is not cut has no normal state to compose.
  FCController_3StateBK9Part uncut;
  TestElement wrong("<e three_state_bk=\"images/strip3_91.bmp\" img9part_left=\"4\"/>");
  uncut.LoadAttrib(wrong.Node());
  FCObjImage picture;
  // 91 does not divide by 3, so the states are empty. The false result is the caller's sign that
  // the picture was not made.
  EXPECT_FALSE(uncut.DrawHover(CSize(112, 32), &picture));
  EXPECT_FALSE(picture.IsValidImage());
}

TEST_F(ImageControllers, FillsDrawByType) {
  // The canvas starts grey, so 0x808080 means that nothing was drawn there. Colour values are
  // decimal COLORREFs with red in the low byte, while the canvas is read as 0xRRGGBB: 255 comes
  // back as 0xFF0000.
  const struct {
    const char* xml;
    int x, y;
    unsigned inside, corner;  // at (x, y) and at (0, 0) of a 48 x 48 rectangle on grey
  } cases[] = {
      {"<e/>", 24, 24, kWhite, kWhite},                                          // type 1, white
      {"<e filltype=\"1\" fillvalue=\"255\"/>", 24, 24, 0xFF0000, 0xFF0000},     // decimal COLORREF: red
      {"<e filltype=\"2\" fillvalue=\"images/logo.bmp\"/>", 24, 12, kSafe, kWhite},  // the custom skin's, 1:1
      {"<e filltype=\"2\" fillvalue=\"images/badge32.bmp\"/>", 24, 24, kDanger, 0x808080},  // alpha over grey
      {"<e filltype=\"3\" fillvalue=\"255\"/>", 24, 24, 0x808080, 0x808080},     // no fill
      {"<e filltype=\"0\"/>", 24, 24, 0x808080, 0x808080},
      {"<e filltype=\"2\" fillvalue=\"images/none.bmp\"/>", 24, 24, 0x808080, 0x808080},
  };
  for (const auto& c : cases) {
    TestElement element(c.xml);
    FCController_Fill fill;
    fill.LoadAttrib(element.Node());
    // A new fill and a new canvas for each row, so that no setting or pixel carries over.
    TestCanvas canvas(48, 48, 0x808080);
    fill.DrawFill(canvas.GetDC(), RectFromXYWH(0, 0, 48, 48), nullptr);
    EXPECT_EQ(canvas.Rgb(c.x, c.y), c.inside) << c.xml;
    EXPECT_EQ(canvas.Rgb(0, 0), c.corner) << c.xml;
  }
  // A colour fill leaves the DC's own brush colour as it found it.
  TestElement blue("<e filltype=\"1\" fillvalue=\"16711680\"/>");
  FCController_Fill colour;
  colour.LoadAttrib(blue.Node());
  TestCanvas canvas(8, 8, 0x808080);
  ::SetDCBrushColor(canvas.GetDC(), RGB(1, 2, 3));
  // The brush colour is state of the DC, used by whoever draws next. RGB(1, 2, 3) is neither the
  // fill's blue nor white, so finding it again shows that the fill put it back.
  colour.DrawFill(canvas.GetDC(), RectFromXYWH(0, 0, 8, 8), nullptr);
  // 16711680 is 0xFF0000, whose high byte is blue in a COLORREF.
  EXPECT_EQ(canvas.Rgb(4, 4), 0x0000FFu);
  EXPECT_EQ(::GetDCBrushColor(canvas.GetDC()), RGB(1, 2, 3));
  TestElement ignored("<e filltype=\"3\" fillvalue=\"255\"/>");
  FCController_Fill none;
  none.LoadAttrib(ignored.Node());
  EXPECT_EQ(none.GetFillColor(), RGB(0xFF, 0xFF, 0xFF)) << "type 3 does not read the value";
  const _variant_t value = none.GetFillValue();
  // Types other than 1 and 2 have no value to report, so callers must look at the variant's type
  // before reading it.
  EXPECT_EQ(V_VT(&value), VT_EMPTY);
}

TEST_F(ImageControllers, FillPropertiesFollowTheType) {
  FCPropertyMap map;
  FCController_Fill::RegisterProperties(&map, 0);
  FCController_Fill fill;
  _variant_t value;
  ASSERT_TRUE(map.GetProperty(L"fillvalue", &fill, &value));
  // A new fill has type 1, so its value is the colour, as an integer.
  EXPECT_EQ(V_VT(&value), VT_I4);
  EXPECT_EQ(V_I4(&value), 0xFFFFFF);
  ASSERT_TRUE(map.SetProperty(L"fillvalue", &fill, _variant_t(L"255")));
  EXPECT_EQ(fill.GetFillColor(), RGB(0xFF, 0, 0));
  EXPECT_THROW(map.SetProperty(L"fillvalue", &fill, _variant_t(L"red")), _com_error);
  // The conversion fails before anything is stored, so the earlier colour survives the exception.
  EXPECT_EQ(fill.GetFillColor(), RGB(0xFF, 0, 0));

  // The type has to be set before the value, because it decides whether the value is read as a
  // colour or as an image path.
  ASSERT_TRUE(map.SetProperty(L"filltype", &fill, FCIntToVariant(2)));
  ASSERT_TRUE(map.SetProperty(L"fillvalue", &fill, _variant_t(L"images/logo.bmp")));
  ASSERT_TRUE(map.GetProperty(L"fillvalue", &fill, &value));
  EXPECT_EQ(V_VT(&value), VT_BSTR);
  EXPECT_EQ(std::wstring(_bstr_t(value)), L"images/logo.bmp");
  EXPECT_EQ(fill.GetFillImage().GetImage()->Width(), 48);
  ASSERT_TRUE(map.SetProperty(L"fillcolor", &fill, FCIntToVariant(0x00FF00)));  // whatever the type
  EXPECT_EQ(fill.GetFillColor(), 0x00FF00u);

  ASSERT_TRUE(map.SetProperty(L"filltype", &fill, FCIntToVariant(5)));
  // SetProperty still returns true although type 5 stores nothing, so the result does not tell
  // whether the value was used.
  ASSERT_TRUE(map.SetProperty(L"fillvalue", &fill, _variant_t(L"images/frame9.bmp")));  // ignored
  ASSERT_TRUE(map.GetProperty(L"fillvalue", &fill, &value));
  EXPECT_EQ(V_VT(&value), VT_EMPTY);
  ASSERT_TRUE(map.GetProperty(L"fillimage", &fill, &value));
  // Changing the type clears neither the colour nor the image; the value is merely no longer
  // reported through fillvalue.
  EXPECT_EQ(std::wstring(_bstr_t(value)), L"images/logo.bmp");
  ASSERT_TRUE(map.SetProperty(L"fillimage", &fill, _variant_t(L"images/frame9.bmp")));  // whatever the type
  // The width tells which image is held: 20 for the frame, 48 for the logo.
  EXPECT_EQ(fill.GetFillImage().GetImage()->Width(), 20);
}

TEST_F(ImageControllers, ListRowsChooseTheirFill) {
  TestElement element(
      "<e item_filltype_1=\"1\" item_fillvalue_1=\"255\" item_filltype_2=\"2\" item_fillvalue_2=\"images/logo.bmp\" "
      "item_filltype_sel=\"1\" item_fillvalue_sel=\"65280\" item_fillvalue_hover=\"16711680\" "
      "item_enable_hover=\"1\"/>");
  FCController_2BK rows;
  rows.LoadAttrib(element.Node());
  // Rows count from 0, so the attributes ending in _1 serve rows 0, 2, 4 and those ending in _2
  // rows 1, 3, 5.
  EXPECT_EQ(rows.GetFillType(FCController_2BK::kFillEven), 1);
  const _variant_t even = rows.GetFillValue(FCController_2BK::kFillEven);
  EXPECT_EQ(V_I4(&even), 255);
  EXPECT_EQ(rows.GetFillImage(FCController_2BK::kFillOdd).GetImage()->Width(), 48);
  EXPECT_EQ(rows.GetFillType(FCController_2BK::kFillHovered), 0) << "without a type, its value is not read";
  EXPECT_EQ(rows.GetFill(FCController_2BK::kFillHovered).GetFillColor(), 0xFFFFFFu);

  // Selection goes before hovering: row 3 is both and takes the selected fill. With the selection
  // switch at 0, a selected row falls back to its even or odd fill.
  const struct {
    int row;
    bool selected, hovered;
    int selectionSwitch;
    FCController_2BK::Fill expected;
  } cases[] = {
      {0, false, false, 0, FCController_2BK::kFillEven},   {1, false, false, 0, FCController_2BK::kFillOdd},
      {2, true, false, 0, FCController_2BK::kFillEven},    // item_enable_sel 0: even and odd fills
      {3, true, false, 1, FCController_2BK::kFillSelected}, {3, true, true, 1, FCController_2BK::kFillSelected},
      {4, false, true, 1, FCController_2BK::kFillHovered},
  };
  for (const auto& c : cases) {
    const std::string xml = "<e item_enable_sel=\"" + std::to_string(c.selectionSwitch) + "\"/>";
    TestElement switches(xml.c_str());
    // This element carries the selection switch alone, yet row 4 still takes the hovered fill.
    rows.LoadAttrib(switches.Node());
    // Addresses are compared, not contents: GetRowFill must hand out one of the controller's own
    // fills, and a copy would not pass.
    EXPECT_EQ(&rows.GetRowFill(c.row, c.selected, c.hovered), &rows.GetFill(c.expected)) << c.row;
  }

  // Fills of type 0 draw no row background.
  rows.Reset();
  TestCanvas canvas(10, 10, 0x808080);
  // After Reset the row still gets a fill, not a null; with type 0 it draws nothing and the grey
  // stays.
  rows.GetRowFill(0, false, false).DrawFill(canvas.GetDC(), RectFromXYWH(0, 0, 10, 10), nullptr);
  EXPECT_EQ(canvas.Rgb(5, 5), 0x808080u);

  TestElement edge("<e border=\"1\" color_lt=\"255\" color_rb=\"16711680\"/>");
  FCController_Border border;
  border.LoadAttrib(edge.Node());
  EXPECT_EQ(border.GetBorder(), 1);
  // Border colours are decimal COLORREFs too: 255 is red and 16711680 is blue.
  EXPECT_EQ(border.GetColorLT(), RGB(0xFF, 0, 0));
  EXPECT_EQ(border.GetColorRB(), RGB(0, 0, 0xFF));
}
