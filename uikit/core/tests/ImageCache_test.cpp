// The image cache with its references: counts, sub-images and their names, and what a skin
// change does to the images that windows hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FCSkinUIManager.h"
#include "Samples.h"

using uikittest::Rgb;
using uikittest::Wide;

namespace {

// Colours are 0xRRGGBB, the order in which Rgb returns a pixel. The three brand shades are the
// thirds of strip3.bmp from left to right.
const unsigned kBrand = 0x1E6FD9, kBrandHover = 0x3580E0, kBrandPressed = 0x1B64C3, kSafe = 0x2E9E5B,
               kDanger = 0xD93A3A;

// The tests share this cache through the skin manager, so a count left behind by one test would
// show in the next.
FCImageCache& Cache() { return GetSkinUIManager()->GetImageCache(); }

// A missing entry and an entry that nobody holds both give 0, so tests that care about the
// difference ask Contains.
int CountOf(const _bstr_t& name) {
  const FCImageCacheEntry* entry = Cache().Find(name);
  return entry ? entry->count : 0;
}

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

// The references are locals of the test body, destroyed before TearDown runs. An entry still
// present there means a count was taken and not given back.
class ImageCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uikittest::SelectSampleSkin());
  }
  void TearDown() override { EXPECT_TRUE(Cache().GetEntries().empty()) << "every test gives its counts back"; }
};

}  // namespace

TEST_F(ImageCache, ReferencesCountTheirEntry) {
  const _bstr_t name(L"images/strip3.bmp");
  {
    // Attached before the image was cached, this reference holds no count, and gives none back.
    FCImageRef early;
    // Attach records the name without loading anything, so it has to come before the first SetPath
    // to give a reference without a count.
    early.Attach(name);
    FCImageRef first;
    EXPECT_EQ(first.GetImage(), Cache().GetEmptyImage());
    EXPECT_TRUE(first.SetPath(name));
    EXPECT_EQ(CountOf(name), 1);
    EXPECT_FALSE(first.SetPath(name)) << "the same name again changes nothing";
    EXPECT_EQ(CountOf(name), 1);
    FCImageRef second;
    EXPECT_TRUE(second.SetPath(name));
    EXPECT_EQ(second.GetImage(), first.GetImage()) << "one decoded copy";
    EXPECT_EQ(CountOf(name), 2);
    {
      // Two counts from first and second, one from the copy constructor and one from the
      // assignment make 4. Leaving this scope gives two of them back.
      FCImageRef copy(first);
      FCImageRef assigned;
      assigned = second;
      EXPECT_EQ(CountOf(name), 4);
      assigned = assigned;
      EXPECT_EQ(CountOf(name), 4);
    }
    EXPECT_EQ(CountOf(name), 2);
    second.Reset();
    // After Reset the reference answers with the cache's shared empty image rather than null, so
    // the image can be asked for without a check.
    EXPECT_EQ(second.GetImage(), Cache().GetEmptyImage());
    EXPECT_EQ(std::wstring(second.GetName()), L"");
    EXPECT_EQ(CountOf(name), 1);
    early.Reset();
    // If early gave back a count it never took, this would drop from 1 to 0 and delete the image
    // that first still shows.
    EXPECT_EQ(CountOf(name), 1);
  }
  EXPECT_FALSE(Cache().Contains(name)) << "the last reference deletes the image";

  // A name no loader has: empty, and nothing cached.
  FCImageRef missing;
  EXPECT_FALSE(missing.SetPath(L"images/none.bmp"));
  EXPECT_EQ(missing.GetImage(), Cache().GetEmptyImage());
  EXPECT_FALSE(Cache().Contains(L"images/none.bmp"));
  FCImageRef attached;
  attached.Attach(L"images/none.bmp");
  EXPECT_EQ(attached.GetImage(), Cache().GetEmptyImage()) << "Attach of an uncached name holds no count";
  // IsNull is false although there are no pixels: the attached name is enough. To learn whether
  // there is a picture, ask the image.
  EXPECT_FALSE(attached.IsNull());
}

TEST_F(ImageCache, SubImagesAreCutOnceUnderTheirRectangleName) {
  FCImageRef strip;
  ASSERT_TRUE(strip.SetPath(L"images/strip3.bmp"));
  // The right and bottom edges are exclusive: columns 30 to 59 and rows 0 to 19, the middle third
  // of the 90 x 20 strip. The pixels checked below are the first and last of that cut.
  FCImageRef hover = FCImageRef::GetSubImage(strip, Rect(30, 0, 60, 20));
  EXPECT_EQ(std::wstring(hover.GetName()), L"SubBlock://30_0_60_20/images/strip3.bmp");
  ASSERT_EQ(hover.GetImage()->Width(), 30);
  EXPECT_EQ(hover.GetImage()->Height(), 20);
  EXPECT_EQ(Rgb(*hover.GetImage(), 0, 0), kBrandHover);
  EXPECT_EQ(Rgb(*hover.GetImage(), 29, 19), kBrandHover);
  EXPECT_EQ(CountOf(hover.GetName()), 1);

  FCImageRef again = FCImageRef::GetSubImage(strip, Rect(30, 0, 60, 20));
  // The rectangle name is the cache key, so a second cut of the same rectangle finds the first one
  // and adds a count to it.
  EXPECT_EQ(again.GetImage(), hover.GetImage());
  EXPECT_EQ(CountOf(hover.GetName()), 2);

  // Clipped to the source: the pressed third and nothing beyond.
  FCImageRef beyond = FCImageRef::GetSubImage(strip, Rect(60, 0, 120, 40));
  // The name keeps the rectangle as asked for, 120 and 40, while the picture is clipped to 90 - 60
  // = 30 by 20. Two oversized rectangles with the same visible part therefore have different
  // names.
  EXPECT_EQ(std::wstring(beyond.GetName()), L"SubBlock://60_0_120_40/images/strip3.bmp");
  EXPECT_EQ(beyond.GetImage()->Width(), 30);
  EXPECT_EQ(beyond.GetImage()->Height(), 20);
  EXPECT_EQ(Rgb(*beyond.GetImage(), 15, 10), kBrandPressed);

  // A source below 8 bits per pixel gives an empty sub-image.
  std::unique_ptr<FCObjImage> fourBits(new FCObjImage());
  ASSERT_TRUE(fourBits->Create(16, 16, 4));
  // The cache takes over the image, hence release().
  ImageCacheInsert(L"test/four_bits", fourBits.release());
  FCImageRef four;
  // The name is cached this time, so Attach does take a count; giving it back at the end is what
  // removes the inserted entry before TearDown looks.
  four.Attach(L"test/four_bits");
  FCImageRef cut = FCImageRef::GetSubImage(four, Rect(0, 0, 8, 8));
  EXPECT_FALSE(cut.GetImage()->IsValidImage());
  // The empty result is cached under its name like any other cut.
  EXPECT_TRUE(ImageCacheContains(L"SubBlock://0_0_8_8/test/four_bits"));
}

// A name needs the exact prefix in this case, four numbers joined by underscores, a slash, and
// right > left and bottom > top. Negative numbers pass, and so does an empty source name.
// 10_0_10_10 fails with width 0, 10_10_20_10 with height 0, and 20_0_10_10 with width -10.
TEST(ImageCacheNames, SubBlockNamesNeedANonEmptyRectangle) {
  const struct {
    const wchar_t* name;
    BOOL subBlock;
  } cases[] = {
      {L"SubBlock://10_0_20_10/images/a.bmp", TRUE},
      {L"SubBlock://0_0_1_1/", TRUE},
      {L"SubBlock://-5_-5_0_0/x", TRUE},
      {L"SubBlock://10_0_10_10/x", FALSE},
      {L"SubBlock://10_10_20_10/x", FALSE},
      {L"SubBlock://20_0_10_10/x", FALSE},
      {L"SubBlock://10_0_20/x", FALSE},
      {L"SubBlock://10_0_20_10x", FALSE},
      {L"subblock://10_0_20_10/x", FALSE},
      {L"images/a.bmp", FALSE},
      {L"", FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(FCImageRef::IsSubBlockName(c.name), c.subBlock) << c.name;
  // The builder writes left, top, right, bottom, the order the check above reads.
  EXPECT_EQ(std::wstring(FCImageCache::SubBlockName(L"images/a.bmp", RECT{10, 0, 20, 10})),
            L"SubBlock://10_0_20_10/images/a.bmp");
}

// A skin change reloads cached images in place and drops the sub-images, which references
// still pointing at them keep until they cut them again.
TEST_F(ImageCache, ASkinChangeReloadsInPlaceAndPurgesSubImages) {
  FCImageRef logo;
  ASSERT_TRUE(logo.SetPath(L"images/logo.bmp"));
  // A plain pointer to compare with after the skin changes. It stays valid because logo holds a
  // count throughout.
  FCObjImage* const logoImage = logo.GetImage();
  EXPECT_EQ(Rgb(*logoImage, 12, 12), kSafe) << "the custom entry's logo";
  FCImageRef strip;
  ASSERT_TRUE(strip.SetPath(L"images/strip3.bmp"));
  FCImageRef oldCut = FCImageRef::GetSubImage(strip, Rect(0, 0, 30, 20));
  FCObjImage* const oldCutImage = oldCut.GetImage();
  FCImageRef onlyInPack;
  ASSERT_TRUE(SelectSkin(L"Pack", 2052));
  ASSERT_TRUE(onlyInPack.SetPath(Wide("images/扫描.bmp").c_str()));

  // The second skin change in this test: logo was loaded under the sample skin and has by now been
  // reloaded twice. Whoever kept the pointer sees the new pixels without asking the cache again.
  ASSERT_TRUE(SelectSkin(L"Pack", 1033));
  EXPECT_EQ(logo.GetImage(), logoImage) << "the same image object";
  EXPECT_EQ(Rgb(*logoImage, 12, 12), kBrand) << "with the package's pixels";
  EXPECT_EQ(CountOf(L"images/logo.bmp"), 1);
  EXPECT_FALSE(ImageCacheContains(oldCut.GetName())) << "sub-images are purged";
  EXPECT_EQ(oldCut.GetImage(), oldCutImage) << "and still readable through their references";
  EXPECT_EQ(Rgb(*oldCutImage, 0, 0), kBrand);

  // Cut again under the same name: a new entry, which the old reference never releases.
  FCImageRef newCut = FCImageRef::GetSubImage(strip, Rect(0, 0, 30, 20));
  // The comparison means something because oldCut still keeps its image alive; a freed address
  // could be handed out again for the new cut.
  EXPECT_NE(newCut.GetImage(), oldCutImage);
  EXPECT_EQ(CountOf(newCut.GetName()), 1);
  oldCut.Reset();
  // Both references carry the same name. A release that went by name alone would take this count
  // from 1 to 0 and delete the image under newCut.
  EXPECT_EQ(CountOf(newCut.GetName()), 1);
  EXPECT_EQ(newCut.GetImage()->Width(), 30);

  // An image the new skin lacks keeps its pixels.
  ASSERT_TRUE(SelectDefaultSkin());
  EXPECT_EQ(Rgb(*onlyInPack.GetImage(), 12, 12), kDanger);
  // The logo exists in this skin and is reloaded once more, back to the colour it began with,
  // while the image above was left alone.
  EXPECT_EQ(Rgb(*logoImage, 12, 12), kSafe);
}

TEST_F(ImageCache, InsertOverALiveNameCopiesIntoItsImage) {
  FCImageRef logo;
  ASSERT_TRUE(logo.SetPath(L"images/logo.bmp"));
  FCObjImage* const image = logo.GetImage();
  std::unique_ptr<FCObjImage> replacement(new FCObjImage());
  ASSERT_TRUE(replacement->Create(5, 7, 24));
  // The replacement's pixels go into the object that logo already points to, so the reference
  // shows 5 x 7 without being told. The entry and its count of 1 stay; the passed image belongs to
  // the cache from here on.
  FCImageCacheEntry* entry = ImageCacheInsert(L"images/logo.bmp", replacement.release());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->image.get(), image);
  EXPECT_EQ(entry->count, 1);
  EXPECT_EQ(logo.GetImage()->Width(), 5);
  EXPECT_EQ(logo.GetImage()->Height(), 7);
  // A null image is refused: no entry is made, and the null result is what tells the caller.
  EXPECT_EQ(ImageCacheInsert(L"images/other.bmp", nullptr), nullptr);
  EXPECT_FALSE(ImageCacheContains(L"images/other.bmp"));
}

TEST_F(ImageCache, HoldersBorrowOrOwn) {
  FCImageRef logo;
  ASSERT_TRUE(logo.SetPath(L"images/logo.bmp"));
  FCImageHolder borrowed;
  // A holder with no image of its own points at the cached one and copies nothing.
  borrowed.SetFromRef(logo);
  EXPECT_FALSE(borrowed.IsOwned());
  EXPECT_EQ(borrowed.GetImage(), logo.GetImage());

  FCImageHolder owned;
  owned.CreateOwned();
  ASSERT_TRUE(owned.IsOwned());
  FCObjImage* const own = owned.GetImage();
  EXPECT_FALSE(own->IsValidImage());
  // The same call on a holder that owns an image copies the pixels instead, so the holder's
  // pointer does not change.
  owned.SetFromRef(logo);
  EXPECT_EQ(owned.GetImage(), own) << "a copy in the holder's own image";
  EXPECT_EQ(own->Width(), 48);
  EXPECT_EQ(Rgb(*own, 12, 12), Rgb(*logo.GetImage(), 12, 12));
  // Remaking the holder's image at 2 x 2 proves the copy shares no pixels with the cache.
  own->Create(2, 2, 24);
  EXPECT_EQ(logo.GetImage()->Width(), 48) << "the cached image is untouched";
}
