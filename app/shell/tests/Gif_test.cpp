// The animated picture control on the fixtures of make_gif_fixtures.py (their folder in
// ZYN_GIF_FIXTURES, described by manifest.txt): the block walk and the frames it finds, the
// one-frame files it builds, a mutation run that checks every read stays within the data (each
// mutant lies right before a page that must not be read), and the control in a window: still
// pictures, and animations whose off-screen canvas after each frame matches what the disposal
// methods and transparency make of it, frame after frame and around the loop.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GifReader.h"
#include "PictureEx.h"
#include "TestFiles.h"

namespace {

// A delay of -1 means the frame has no graphic control extension; a width of 0 means it has no
// image, as with plain text.
struct FrameRecord {
  int delay, disposal, left, top, width, height;
};
struct Sample {
  int x, y;
  std::string colour;  // RRGGBB or "canvas"
};
struct Fixture {
  std::string name;
  int width = 0, height = 0;
  size_t frames = 0;
  std::vector<FrameRecord> records;
  std::map<int, std::vector<Sample>> expected;  // by frame
};

// With the variable unset the buffer stays empty and the result is a lone backslash, so no
// manifest is found there and the first test reports it.
std::wstring FixtureFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ZYN_GIF_FIXTURES", folder, MAX_PATH);
  return std::wstring(folder) + L"\\";
}

// Widens each char on its own, which is right for plain ASCII names only.
std::wstring Path(const std::string& name) { return FixtureFolder() + std::wstring(name.begin(), name.end()); }

// The manifest is parsed once, on first use, and shared by all tests. Its lines for one fixture
// are joined by name, in whatever order the kinds come. A new kind needs its own branch that reads
// its values; otherwise they would be taken for the next kind and name.
const std::map<std::string, Fixture>& Fixtures() {
  static const std::map<std::string, Fixture> fixtures = [] {
    std::map<std::string, Fixture> read;
    std::istringstream manifest(zyntest::ReadBytes(FixtureFolder() + L"manifest.txt"));
    std::string kind, name;
    while (manifest >> kind >> name) {
      Fixture& f = read[name];
      f.name = name;
      if (kind == "fixture") {
        manifest >> f.width >> f.height >> f.frames;
      } else if (kind == "frame") {
        // The index is read only to get past it: records are stored in the order of their lines,
        // so the manifest must list a fixture's frames in ascending order.
        int index;
        FrameRecord r;
        manifest >> index >> r.delay >> r.disposal >> r.left >> r.top >> r.width >> r.height;
        f.records.push_back(r);
      } else if (kind == "expect") {
        int index;
        Sample s;
        manifest >> index >> s.x >> s.y >> s.colour;
        f.expected[index].push_back(s);
      }
    }
    return read;
  }();
  return fixtures;
}

std::vector<BYTE> Bytes(const std::string& name) {
  const std::string data = zyntest::ReadBytes(Path(name));
  return std::vector<BYTE>(data.begin(), data.end());
}

// Turns RRGGBB into a COLORREF, which keeps red in the low byte: "DC1E28" becomes RGB(220, 30,
// 40). The word "canvas" gives the system menu colour of the machine running the test, so no fixed
// value can stand in the manifest.
COLORREF Colour(const std::string& text) {
  if (text == "canvas") return GetSysColor(COLOR_MENU);
  const unsigned long value = std::stoul(text, nullptr, 16);
  return RGB(value >> 16, (value >> 8) & 0xFF, value & 0xFF);
}

TEST(GifReaderTest, WalksTheFixturesFrameByFrame) {
  ASSERT_FALSE(Fixtures().empty()) << "no manifest in ZYN_GIF_FIXTURES";
  for (const auto& [name, fixture] : Fixtures()) {
    const std::vector<BYTE> data = Bytes(name);
    const CGifReader reader(data.data(), data.size());
    ASSERT_TRUE(reader.IsValid()) << name;
    EXPECT_EQ(reader.Width(), fixture.width) << name;
    EXPECT_EQ(reader.Height(), fixture.height) << name;
    EXPECT_EQ(reader.CountFrames(), fixture.frames) << name;
    // The position is the walk's only state: GetNextFrame moves it past the frame it returns, so
    // each turn continues where the last one ended.
    size_t pos = reader.FirstBlock();
    for (size_t i = 0; i < fixture.frames; ++i) {
      GifFrameBlock frame;
      ASSERT_TRUE(reader.GetNextFrame(pos, &frame)) << name << " frame " << i;
      const FrameRecord& r = fixture.records[i];
      EXPECT_EQ(frame.delay, r.delay) << name << " frame " << i;
      EXPECT_EQ(frame.disposal, r.disposal) << name << " frame " << i;
      EXPECT_EQ(frame.left, r.left) << name << " frame " << i;
      EXPECT_EQ(frame.top, r.top) << name << " frame " << i;
      EXPECT_EQ(frame.width, r.width) << name << " frame " << i;
      EXPECT_EQ(frame.height, r.height) << name << " frame " << i;
      EXPECT_EQ(frame.hasImage, r.width > 0) << name << " frame " << i;
    }
    // After the expected frames the walk must stand exactly on the trailer; a wrong block length
    // would leave it elsewhere even if the count happened to match.
    EXPECT_EQ(reader.GetBlockKind(pos), GifBlockKind::Trailer) << name;
    EXPECT_FALSE(reader.SkipToNextFrame(pos)) << name;
  }
  const std::vector<BYTE> nogct = Bytes("nogct.gif");
  const CGifReader withoutTable(nogct.data(), nogct.size());
  COLORREF background = 0;
  EXPECT_EQ(withoutTable.GlobalTableSize(), 0u);
  EXPECT_FALSE(withoutTable.BackgroundColour(&background));
  const std::vector<BYTE> anim = Bytes("anim.gif");
  const CGifReader withTable(anim.data(), anim.size());
  // The size is in bytes: 8 colours of 3 bytes each.
  EXPECT_EQ(withTable.GlobalTableSize(), 24u);
  ASSERT_TRUE(withTable.BackgroundColour(&background));
  EXPECT_EQ(background, RGB(128, 128, 128));
}

TEST(GifReaderTest, BuildsAFileOfOneFramePlacedAtTheOrigin) {
  const std::vector<BYTE> data = Bytes("anim.gif");
  const CGifReader reader(data.data(), data.size());
  size_t pos = reader.FirstBlock();
  GifFrameBlock frame;
  ASSERT_TRUE(reader.GetNextFrame(pos, &frame));
  ASSERT_TRUE(reader.GetNextFrame(pos, &frame));  // the second: 20x20 at (10, 10)
  const std::vector<BYTE> file = reader.BuildFrameFile(frame);
  // The built file is the header, screen and global table (all that precedes the first block), the
  // frame's own blocks, and one trailer byte.
  ASSERT_EQ(file.size(), reader.FirstBlock() + frame.length + 1);
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.begin() + 6), std::vector<BYTE>(data.begin(), data.begin() + 6));
  EXPECT_EQ(file.back(), 0x3B);
  const CGifReader one(file.data(), file.size());
  // The screen shrinks from the animation's 60x40 to the frame's 20x20 and the frame moves from
  // (10, 10) to the origin, so decoding the file gives just the frame's own image.
  EXPECT_EQ(one.Width(), 20);
  EXPECT_EQ(one.Height(), 20);
  size_t at = one.FirstBlock();
  GifFrameBlock only;
  ASSERT_TRUE(one.GetNextFrame(at, &only));
  EXPECT_EQ(only.left, 0);
  EXPECT_EQ(only.top, 0);
  EXPECT_EQ(only.delay, frame.delay);
  EXPECT_FALSE(one.SkipToNextFrame(at));
}

TEST(GifReaderTest, DamagedBlocksEndTheWalk) {
  // Header and screen of 2x2 with no global table, then the given blocks.
  auto gif = [](const std::string& blocks) {
    // The explicit length keeps the zero bytes, at which a plain literal would end: 6 bytes of
    // signature and 7 of screen descriptor.
    std::string bytes = std::string("GIF89a\x02\x00\x02\x00\x00\x00\x00", 13) + blocks;
    return std::vector<BYTE>(bytes.begin(), bytes.end());
  };
  // A 10-byte descriptor, the code size, a sub-block of length 2 with its two bytes, and the zero
  // that ends the chain: 15 bytes. The cases cut it at chosen places; the first 13 bytes, for
  // instance, end inside the sub-block.
  const std::string image("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x44\x01\x00", 15);
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    size_t frames;
  };
  // A frame counts only if its blocks are complete, and the walk does not search for a later image
  // after damage. In the unterminated comment the image's first byte, 0x2C, is taken as a
  // sub-block length of 44 while only 14 bytes follow, so nothing is found.
  const Case cases[] = {
      {"one image", gif(image + ";"), 1},
      {"image data chain cut short", gif(image.substr(0, 13)), 0},
      {"sub-block longer than the data", gif(image.substr(0, 11) + "\x02\x40\x01"), 0},
      {"descriptor cut short", gif(image.substr(0, 6)), 0},
      {"local table past the end", gif(std::string("\x2C\0\0\0\0\x02\0\x02\0\x87\x02", 11)), 0},
      {"unterminated comment", gif("\x21\xFE\x03" "abc" + image), 0},
      {"graphic control cut short", gif("\x21\xF9\x04\x00"), 0},
      {"unknown block", gif("\x99" + image), 0},
      {"unknown extension", gif("\x21\x42\x00" + image), 0},
      {"lone extension introducer", gif("\x21"), 0},
      {"global table past the end", std::vector<BYTE>{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x87, 0, 0}, 0},
      {"too short for a screen", std::vector<BYTE>{'G', 'I', 'F', '8', '9'}, 0},
  };
  for (const Case& c : cases) {
    const CGifReader reader(c.data.data(), c.data.size());
    EXPECT_EQ(reader.CountFrames(), c.frames) << c.what;
  }
}

// A copy of the bytes that ends exactly where an inaccessible page begins: a read past the end
// faults at once.
class GuardedBytes {
 public:
  // Rounds the size up to whole pages, adds one for the guard and places the data against it. For
  // 100 bytes that is two pages, with the data starting at offset 3996. For no bytes the guard is
  // the only page, so even reading the first byte faults.
  explicit GuardedBytes(const std::vector<BYTE>& bytes) {
    const SIZE_T page = 4096;
    const SIZE_T pages = (bytes.size() + page - 1) / page + 1;
    m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(m_base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    m_data = m_base + (pages - 1) * page - bytes.size();
    // For empty input the target is the guard page itself, so nothing may be copied.
    if (!bytes.empty()) memcpy(m_data, bytes.data(), bytes.size());
    m_size = bytes.size();
  }
  ~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }
  const BYTE* Data() const { return m_data; }
  size_t Size() const { return m_size; }

 private:
  BYTE* m_base;
  BYTE* m_data;
  size_t m_size;
};

// Applies one of five kinds of damage, chosen at random. The original must not be empty, since the
// last position is its size minus one; the mutant can be empty, when it is cut at position 0.
std::vector<BYTE> Mutate(const std::vector<BYTE>& original, std::mt19937& random) {
  std::vector<BYTE> mutant = original;
  std::uniform_int_distribution<size_t> position(0, original.size() - 1);
  const BYTE special[] = {0x00, 0xFF, 0x21, 0x2C, 0x3B, 0xF9, 0x80, 0x87};
  switch (random() % 5) {
    case 0:  // cut short
      // The position is at most the size minus one, so at least one byte is lost.
      mutant.resize(position(random));
      break;
    case 1:  // a few random bytes
      for (int i = 1 + random() % 4; i > 0; --i) mutant[position(random)] = static_cast<BYTE>(random());
      break;
    case 2:  // a block byte, a size or a flag where it hurts
      mutant[position(random)] = special[random() % sizeof special];
      break;
    case 3:  // one bit
      mutant[position(random)] ^= static_cast<BYTE>(1u << (random() % 8));
      break;
    default: {  // a run of bytes removed
      const size_t first = position(random);
      // Removes 1 to 64 bytes, fewer near the end: with 100 bytes, a start of 90 and a drawn
      // length of 31, the end is held at 100 and 10 bytes go.
      const size_t last = std::min(original.size(), first + 1 + random() % 64);
      mutant.erase(mutant.begin() + first, mutant.begin() + last);
      break;
    }
  }
  return mutant;
}

// Walks everything the control reads; the frames found must lie within the data.
size_t WalkAll(const BYTE* data, size_t size) {
  const CGifReader reader(data, size);
  if (!reader.IsValid()) return 0;
  COLORREF background;
  // The result is not used; the call is made so that its reads too run against the guard page.
  reader.BackgroundColour(&background);
  const size_t counted = reader.CountFrames();
  size_t found = 0;
  GifFrameBlock frame;
  for (size_t pos = reader.FirstBlock(); reader.GetNextFrame(pos, &frame); ++found) {
    EXPECT_LE(frame.start + frame.length, size);
    // The position must land right behind the frame, so that frames neither overlap nor leave
    // bytes unexamined between one frame's end and the next search.
    EXPECT_EQ(pos, frame.start + frame.length);
    const std::vector<BYTE> file = reader.BuildFrameFile(frame);
    EXPECT_EQ(file.size(), reader.FirstBlock() + frame.length + 1);
  }
  // CountFrames and the frame-by-frame walk must agree on damaged data as well, or a list sized by
  // one would not fit the other.
  EXPECT_EQ(found, counted);
  return found;
}

TEST(GifReaderTest, MutantsNeverReadPastTheirData) {
  // The fixed seed repeats the same mutants on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 random(20240601);
  size_t mutants = 0, withFrames = 0;
  for (const auto& [name, fixture] : Fixtures()) {
    if (name == "show.gif") continue;  // the same blocks as anim.gif, larger
    const std::vector<BYTE> original = Bytes(name);
    for (int i = 0; i < 3000; ++i) {
      const GuardedBytes mutant(Mutate(original, random));
      // The comparison adds 1 for a mutant in which at least one frame was found, else 0.
      withFrames += WalkAll(mutant.Data(), mutant.Size()) > 0;
      ++mutants;
    }
    // Every prefix of the file.
    for (size_t length = 0; length <= original.size(); ++length) {
      const GuardedBytes prefix(std::vector<BYTE>(original.begin(), original.begin() + length));
      WalkAll(prefix.Data(), prefix.Size());
    }
  }
  // At 3000 mutants a fixture this needs at least four fixtures besides the skipped one, so a
  // shortened manifest does not pass unnoticed.
  EXPECT_GT(mutants, 10000u);
  EXPECT_GT(withFrames, mutants / 10);  // many mutants still hold frames: the walk goes deep
}

// A visible top-level window holding the control.
class PictureWindow {
 public:
  PictureWindow() {
    m_parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), L"gif test",
                      WS_POPUP, 0, 0, 300, 200, nullptr, nullptr);
    m_picture = std::make_unique<CPictureEx>();
    m_picture->Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 20, 20), &m_parent, 1000);
  }
  // The control goes first, while its parent window still exists.
  ~PictureWindow() {
    m_picture.reset();
    m_parent.DestroyWindow();
  }
  CPictureEx& Picture() { return *m_picture; }
  // Dispatches messages for about the given time. The signed difference stays right when the tick
  // count wraps: from 0xFFFFFFF0 to 0x10 it is 32. The 10 ms wait lets the loop check the time
  // even when no message comes.
  void Pump(DWORD ms) {
    const DWORD until = GetTickCount() + ms;
    MSG msg;
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
  }
  // Destroys the control early so that a test can time it. Picture must not be called afterwards;
  // the destructor then finds an empty pointer, which is harmless.
  void Reset() { m_picture.reset(); }

 private:
  CWnd m_parent;
  std::unique_ptr<CPictureEx> m_picture;
};

// Reads the off-screen canvas, not the window, so the result does not depend on what is visible.
// The frame must have samples in the manifest, as at throws for a missing one.
void ExpectCanvas(CPictureEx& picture, const Fixture& fixture, int frame) {
  for (const Sample& s : fixture.expected.at(frame))
    EXPECT_EQ(GetPixel(picture.GetMemDC(), s.x, s.y), Colour(s.colour))
        << fixture.name << " frame " << frame << " at " << s.x << "," << s.y << " (" << s.colour << ")";
}

TEST(PictureExTest, AnimatesTheFramesWithTheirDisposalAroundTheLoop) {
  const Fixture& fixture = Fixtures().at("anim.gif");
  PictureWindow window;
  CPictureEx& picture = window.Picture();
  ASSERT_TRUE(picture.Load(Path("anim.gif").c_str()));
  EXPECT_TRUE(picture.IsGif());
  EXPECT_TRUE(picture.IsPlaying());
  EXPECT_EQ(picture.GetFrames().size(), 4u);
  EXPECT_EQ(picture.GetSize().cx, 60);
  EXPECT_EQ(picture.GetSize().cy, 40);
  CRect rect;
  picture.GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), 60);
  EXPECT_EQ(rect.Height(), 40);
  EXPECT_EQ(picture.GetBkColor(), GetSysColor(COLOR_BTNFACE));
  // Load has already drawn the first frame, before any message is dispatched.
  ASSERT_EQ(picture.GetCurrentFrame(), 0);
  ExpectCanvas(picture, fixture, 0);

  // Every frame change, seen as it happens: frames 0 1 2 3 0 1 2 3 0.
  std::vector<int> seen{0};
  std::vector<DWORD> times{GetTickCount()};
  // Eight changes of 200 ms take about 1.6 seconds; the limit ends the test if the animation
  // stalls.
  const DWORD until = GetTickCount() + 6000;
  MSG msg;
  while (seen.size() < 9 && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      // Compared after every single message, so two changes handled in one batch are still seen
      // separately and each canvas is checked before the next frame alters it.
      if (picture.GetCurrentFrame() != seen.back()) {
        seen.push_back(picture.GetCurrentFrame());
        times.push_back(GetTickCount());
        ExpectCanvas(picture, fixture, seen.back());
      }
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
  // 200 ms a frame.
  ASSERT_EQ(times.size(), 9u);
  // Nine times enclose eight intervals. The average evens out the coarse steps of the tick count
  // and the late start of the first interval, which is timed only after the checks above.
  const DWORD average = (times.back() - times.front()) / 8;
  EXPECT_GE(average, 180u);
  EXPECT_LE(average, 400u);

  picture.Stop();
  EXPECT_FALSE(picture.IsPlaying());
  const int stopped = picture.GetCurrentFrame();
  // More than two frame delays, so an animation still running would show a different frame.
  window.Pump(500);
  EXPECT_EQ(picture.GetCurrentFrame(), stopped);
}

TEST(PictureExTest, StillPicturesAreDrawnOnce) {
  PictureWindow window;
  CPictureEx& picture = window.Picture();
  ASSERT_TRUE(picture.Load(Path("still.gif").c_str()));
  EXPECT_TRUE(picture.IsGif());
  EXPECT_FALSE(picture.IsPlaying());
  EXPECT_TRUE(picture.GetFrames().empty());
  EXPECT_EQ(picture.GetCurrentFrame(), -1);
  EXPECT_EQ(picture.GetSize().cx, 16);
  // Pixel i of the fixture has palette index i % 5.
  const COLORREF palette[] = {RGB(220, 30, 40), RGB(30, 170, 60), RGB(40, 60, 210), RGB(255, 255, 255),
                              RGB(240, 210, 20)};
  // Pixel i lies at column i % 16 and row i / 16: 17 is (1, 1) and 127 is (15, 7), both with
  // palette index 2. The later picks thus check rows below the first.
  for (int i : {0, 1, 2, 3, 4, 17, 127}) EXPECT_EQ(GetPixel(picture.GetMemDC(), i % 16, i / 16), palette[i % 5]);

  // A frame without a graphic control extension: delay -1, disposal 0.
  ASSERT_TRUE(picture.Load(Path("noext.gif").c_str()));
  ASSERT_EQ(picture.GetFrames().size(), 2u);
  EXPECT_EQ(picture.GetFrames()[0].delay, -1);
  EXPECT_EQ(picture.GetFrames()[0].disposal, 0);
  EXPECT_EQ(picture.GetFrames()[1].delay, 30);
  // The plain-text frame has nothing to draw and is left out.
  ASSERT_TRUE(picture.Load(Path("plaintext.gif").c_str()));
  EXPECT_EQ(picture.GetFrames().size(), 2u);

  // Files that are no pictures leave the control empty.
  const std::wstring junk = FixtureFolder() + L"junk.gif";
  // The text begins with a proper signature, so the refusal has to come from what follows it.
  ASSERT_TRUE(zyntest::WriteBytes(junk, "GIF89a but nothing else"));
  EXPECT_FALSE(picture.Load(junk.c_str()));
  // The failed load must also have dropped the canvas of the picture shown before.
  EXPECT_EQ(picture.GetMemDC(), nullptr);
  EXPECT_FALSE(picture.Load((FixtureFolder() + L"missing.gif").c_str()));
  DeleteFileW(junk.c_str());
}

TEST(PictureExTest, DestroyingThePlayingControlEndsItsThread) {
  PictureWindow window;
  ASSERT_TRUE(window.Picture().Load(Path("anim.gif").c_str()));
  // Longer than one 200 ms frame, so the animation is well under way when the control is
  // destroyed.
  window.Pump(300);
  const DWORD start = GetTickCount();
  window.Reset();
  EXPECT_LT(GetTickCount() - start, 1000u);
  window.Pump(300);  // a frame request still queued finds no window
}

// Mutants through the whole control: the frames it builds are what the system's decoder gets.
TEST(PictureExTest, MutantsLoadOrFailWithoutHarm) {
  PictureWindow window;
  std::mt19937 random(7);
  const std::vector<BYTE> original = Bytes("anim.gif");
  int loaded = 0;
  for (int i = 0; i < 300; ++i) {
    const std::vector<BYTE> mutant = Mutate(original, random);
    // A movable block of size 0 has no memory to lock, so an empty mutant cannot be passed on.
    if (mutant.empty()) continue;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, mutant.size());
    memcpy(GlobalLock(block), mutant.data(), mutant.size());
    GlobalUnlock(block);
    // Either result is accepted for a mutant; the sum only shows, at the end, that some did load
    // and so went through the frame building and decoding.
    loaded += window.Picture().LoadFromMemory(block, static_cast<DWORD>(mutant.size()));
    // The picture is unloaded before its block is freed, and the control is reused for the next
    // mutant, so leftovers of one load would meet the next.
    window.Picture().UnLoad();
    GlobalFree(block);
  }
  EXPECT_GT(loaded, 0);
}

}  // namespace
