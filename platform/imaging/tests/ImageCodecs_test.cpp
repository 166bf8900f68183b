// The codecs against the fixtures of make_fixtures.py: every format and depth decodes to the
// source pixels, damaged files and every truncation of a good file fail, and a failed load
// leaves the image as it was.
#include <gtest/gtest.h>

#include "FCObjImage.h"
#include "ImageFixtures.h"

namespace {

using imagingtest::Fixture;

constexpr int kWidth = 37, kHeight = 23;  // every good fixture's size

std::vector<Fixture> Fixtures(bool good) {
  std::vector<Fixture> all = imagingtest::ReadManifest(), chosen;
  for (const Fixture& fixture : all)
    if (fixture.good == good) chosen.push_back(fixture);
  return chosen;
}

TEST(ImageCodecs, EveryFixtureDecodesToItsSourcePixels) {
  const std::vector<Fixture> fixtures = Fixtures(true);
  ASSERT_GE(fixtures.size(), 35u) << "the fixtures are missing: run make_fixtures.py";
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const std::wstring path = imagingtest::FixturePath(fixture.name);
    FCObjImage fromFile;
    ASSERT_TRUE(fromFile.Load(path.c_str()));
    EXPECT_EQ(fromFile.ColorBits(), fixture.bpp);
    EXPECT_LE(imagingtest::MaxDifference(fromFile, imagingtest::ExpectedPixels(fixture.name), kWidth, kHeight),
              fixture.tolerance);
    // The same bytes from memory give the same image.
    const std::vector<BYTE> bytes = imagingtest::ReadFileBytes(path);
    FCObjImage fromMemory;
    ASSERT_TRUE(fromMemory.Load(bytes.data(), bytes.size(), FCObjImage::GetImageTypeFromName(path.c_str())));
    ASSERT_EQ(fromMemory.ColorBits(), fromFile.ColorBits());
    EXPECT_EQ(memcmp(fromMemory.GetMemoryBits(), fromFile.GetMemoryBits(), fromFile.GetPitch() * kHeight), 0);
  }
}

TEST(ImageCodecs, DamagedFilesFailAndLeaveTheImageAsItWas) {
  const std::vector<Fixture> fixtures = Fixtures(false);
  ASSERT_GE(fixtures.size(), 25u);
  const FCObjImage before = imagingtest::PatternImage(3, 2, 24);
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    FCObjImage image = before;
    EXPECT_FALSE(image.Load(imagingtest::FixturePath(fixture.name).c_str()));
    ASSERT_EQ(image.Width(), 3);
    EXPECT_EQ(memcmp(image.GetMemoryBits(), before.GetMemoryBits(), before.GetPitch() * 2), 0);
  }
}

// The decoders read only what the file holds: cut anywhere, a BMP, TGA or PNG file fails.
TEST(ImageCodecs, EveryTruncationOfAFileFails) {
  for (const Fixture& fixture : Fixtures(true)) {
    const std::wstring path = imagingtest::FixturePath(fixture.name);
    const IMAGE_TYPE type = FCObjImage::GetImageTypeFromName(path.c_str());
    if (type != IMG_BMP && type != IMG_TGA && type != IMG_PNG) continue;  // JPEG, GIF: the system's
    SCOPED_TRACE(fixture.name);
    const std::vector<BYTE> bytes = imagingtest::ReadFileBytes(path);
    int loaded = 0;
    for (size_t length = 0; length < bytes.size(); ++length) {
      FCObjImage image;
      if (image.Load(bytes.data(), length, type)) {
        ADD_FAILURE() << "loads when cut to " << length << " of " << bytes.size() << " bytes";
        if (++loaded == 3) break;
      }
    }
  }
}

TEST(ImageCodecs, TheCodecFollowsTheExtensionInAnyCase) {
  const struct {
    const wchar_t* name;
    IMAGE_TYPE type;
  } cases[] = {
      {L"C:\\skin\\a.bmp", IMG_BMP}, {L"a.DIB", IMG_BMP},       {L"b.Tga", IMG_TGA},  {L"c.PNG", IMG_PNG},
      {L"d.jpg", IMG_JPG},           {L"d.JPEG", IMG_JPG},      {L"d.jpe", IMG_JPG},  {L"e.gif", IMG_GIF},
      {L"f.png.txt", IMG_UNKNOWN},   {L"png", IMG_UNKNOWN},     {L"", IMG_UNKNOWN},   {nullptr, IMG_UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(FCObjImage::GetImageTypeFromName(c.name), c.type) << (c.name ? c.name : L"null");

  FCObjImage image;
  EXPECT_FALSE(image.Load(imagingtest::FixturePath("missing.png").c_str()));
  EXPECT_FALSE(image.Load(imagingtest::FixturePath("manifest.txt").c_str()));
  EXPECT_FALSE(image.Load(nullptr, 10, IMG_BMP));
  EXPECT_FALSE(image.IsValidImage());
}

}  // namespace
