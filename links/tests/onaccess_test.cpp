// The OnAccess messages: their exact bytes, and the link between real processes of a test
// program folder, each a copy of onaccess_peer.exe under the name of the program it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnAccessMessage.h"
#include "StagedFolder.h"

namespace {

// Independent little-endian encodings for the expected bytes.
std::string Le32(unsigned value) {
  // Eight digits and the terminator fill the buffer exactly. The lowest byte is printed first, so
  // Le32(1) gives "01000000".
  char hex[9];
  snprintf(hex, sizeof hex, "%02x%02x%02x%02x", value & 0xff, (value >> 8) & 0xff,
           (value >> 16) & 0xff, value >> 24);
  return hex;
}
// The low half comes first: 0x0000000100000005 becomes "05000000" and then "01000000".
std::string Le64(unsigned long long value) {
  return Le32(static_cast<unsigned>(value)) + Le32(static_cast<unsigned>(value >> 32));
}
// Encodes the ten-byte tag field: two letters and eight zero bytes, so "SO" becomes "534f" and
// sixteen zero digits. `tag` must have at least two characters, as both are read without a length
// check.
std::string Tag(const char* tag) {
  std::string hex;
  for (int i = 0; i < 10; ++i) {
    char byte[3];
    snprintf(byte, sizeof byte, "%02x", i < 2 ? static_cast<unsigned char>(tag[i]) : 0);
    hex += byte;
  }
  return hex;
}
// Each byte takes two hex digits, hence twice as many characters as bytes.
std::string Zeros(size_t bytes) { return std::string(2 * bytes, '0'); }
// A UTF-16 text field of 1024 characters holding `text` (ASCII here).
std::string TextField(const std::string& text) {
  // Each ASCII character becomes its code and a zero high byte, so "x" starts the field with
  // "7800" and 2046 zero bytes follow. `text` may hold at most 1024 characters, because the
  // unsigned subtraction in the padding would wrap for a longer one.
  std::string hex;
  for (char ch : text) {
    char unit[5];
    snprintf(unit, sizeof unit, "%02x00", static_cast<unsigned char>(ch));
    hex += unit;
  }
  return hex + Zeros(2 * (1024 - text.size()));
}
// Dumps exactly Size() bytes, so comparing two dumps checks the length of a message as well as its
// content.
std::string Hex(const OnAccessMessage& message) {
  std::string hex;
  for (DWORD i = 0; i < message.Size(); ++i) {
    char byte[3];
    snprintf(byte, sizeof byte, "%02x", message.Data()[i]);
    hex += byte;
  }
  return hex;
}

const unsigned long long kSequence = 0x0000000100000005ULL;  // 4294967301: both halves in use

struct BytesCase {
  const char* name;
  OnAccessMessage message;
  std::string expected;
};

// The expected strings spell out the layout. After the ten tag bytes, two zero bytes put the first
// 32-bit value at offset 12. In "SS" four more zero bytes put the 64-bit sequence at offset 24,
// while in "SO" it follows at 16 without them. Text fields start right after the tag, at offset
// 10.
std::vector<BytesCase> BytesCases() {
  return {
      {"SO", OnAccessMessage::SO(1, 0x0102030405060708ULL),
       Tag("SO") + "0000" + Le32(1) + Le64(0x0102030405060708ULL)},
      {"SS", OnAccessMessage::SS(2, 0, 0x1122334455667788ULL),
       Tag("SS") + "0000" + Le32(2) + Le32(0) + Zeros(4) + Le64(0x1122334455667788ULL)},
      {"ST", OnAccessMessage::ST(L"C:\\v.exe", L"Win32.Test", L"x"),
       Tag("ST") + TextField("C:\\v.exe") + TextField("Win32.Test") + TextField("x")},
      {"FN", OnAccessMessage::FN(L"C:\\in.doc"), Tag("FN") + TextField("C:\\in.doc")},
      {"GL", OnAccessMessage::GL(1), Tag("GL") + "0000" + Le32(1)},
      {"SB", OnAccessMessage::SB(0), Tag("SB") + "0000" + Le32(0)},
      {"SQ", OnAccessMessage::SQ(1), Tag("SQ") + "0000" + Le32(1)},
  };
}

TEST(OnAccessMessageTest, EveryTagHasItsExactBytes) {
  for (const BytesCase& c : BytesCases()) {
    EXPECT_EQ(Hex(c.message), c.expected) << c.name;
  }
  // The sizes add up from the fields: 10 + 2 + 4 + 8 = 24 for "SO", and 10 + 2 + 4 + 4 + 4 + 8 =
  // 32 for "SS". Each text field takes 2048 bytes, so "ST" has 10 + 3 * 2048 = 6154 and "FN" has
  // 10 + 2048 = 2058, however short the texts are.
  EXPECT_EQ(OnAccessMessage::SO(0, 0).Size(), 24u);
  EXPECT_EQ(OnAccessMessage::SS(0, 0, 0).Size(), 32u);
  EXPECT_EQ(OnAccessMessage::ST(L"", L"", L"").Size(), 6154u);
  EXPECT_EQ(OnAccessMessage::FN(L"").Size(), 2058u);
}

TEST(OnAccessMessageTest, TextsAreCutAt1023Characters) {
  const std::wstring longPath(1500, L'p');
  const OnAccessMessage message = OnAccessMessage::ST(longPath.c_str(), L"t", L"o");
  EXPECT_EQ(std::wstring(message.TextAt(OnAccessMessage::kPath)), longPath.substr(0, 1023));
  // The 1024th character of the field is the terminator.
  EXPECT_EQ(message.Data()[OnAccessMessage::kPath + 2 * 1023], 0);
  EXPECT_EQ(message.Data()[OnAccessMessage::kPath + 2 * 1023 + 1], 0);
}

TEST(OnAccessMessageTest, ShortReceivedMessageReadsZerosAndEndsItsTexts) {
  // An "ST" cut in the middle of its path: no field reads beyond what was received.
  const OnAccessMessage full = OnAccessMessage::ST(L"abcdef", L"threat", L"outcome");
  // Six bytes of the path are three UTF-16 characters, so the text must end after "abc" although
  // no terminator was received.
  const OnAccessMessage cut(full.Data(), OnAccessMessage::kPath + 6);
  EXPECT_EQ(std::wstring(cut.TextAt(OnAccessMessage::kPath)), L"abc");
  EXPECT_EQ(std::wstring(cut.TextAt(OnAccessMessage::kThreat)), L"");
  // The value field at offset 12 overlaps the path, which starts at 10: 'a' is at 10, 'b' at 12
  // and 'c' at 14. All four bytes were received, so they are read as they came, with 'b' in the
  // low half.
  EXPECT_EQ(cut.Int32At(OnAccessMessage::kValue), 0x00630062);  // "bc" of the path
  // Only the two letters are given. The tag still matches and the value reads as 0, because
  // whatever was not received counts as zero.
  const BYTE tagOnlyBytes[] = {'G', 'L'};
  const OnAccessMessage tagOnly(tagOnlyBytes, sizeof tagOnlyBytes);
  EXPECT_TRUE(tagOnly.HasTag("GL"));
  EXPECT_EQ(tagOnly.Int32At(OnAccessMessage::kValue), 0);
  // A tag field without its NUL names no tag.
  const BYTE noNulBytes[] = {'S', 'O', 'S', 'O', 'S', 'O', 'S', 'O', 'S', 'O', 0};
  // The zero in the array is its eleventh byte, just past the ten-byte tag field, so it must not
  // count as the end of the tag.
  EXPECT_FALSE(OnAccessMessage(noNulBytes, sizeof noNulBytes).HasTag("SO"));
}

// A test program folder with the peer program under the names of the suite's programs.
class OnAccessLinkTest : public ::testing::Test {
 protected:
  // The names matter: an end of the link accepts its peer by program name and folder, so one peer
  // program can play every part once it is copied under the right name.
  void SetUp() override {
    for (const wchar_t* name : {L"Zynvg.exe", L"Zynrp.exe", L"depZyn.exe"})
      ASSERT_TRUE(folder_.CopyFromBin(L"onaccess_peer.exe", name));
  }
  // Ends whatever a test left running when it stopped before WaitAll. After a WaitAll the list is
  // empty and nothing happens here.
  void TearDown() override {
    for (HANDLE process : running_) {
      TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }

  // Starts `program` of the folder with its steps; its log goes to `program`.log.
  void Start(const std::wstring& program, const std::wstring& role,
             const std::vector<std::wstring>& steps) {
    // The log name and each step are quoted, so a step with spaces stays one argument. A step must
    // not contain a double quote itself.
    std::wstring arguments = L"\"" + program + L".log\" " + role;
    for (const std::wstring& step : steps)
      arguments += L" \"" + step + L"\"";
    HANDLE process = folder_.Start(program, arguments);
    ASSERT_NE(process, nullptr) << "cannot start " << std::string(program.begin(), program.end());
    running_.push_back(process);
  }
  // Waits for every started program to end.
  void WaitAll() {
    for (HANDLE process : running_) {
      EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
      CloseHandle(process);
    }
    // The handles are closed by now. Clearing the list keeps TearDown from using them again.
    running_.clear();
  }
  // Returns only lines that end in a newline; text after the last newline is dropped. Call it
  // after WaitAll, when the program has finished writing.
  std::vector<std::string> Log(const std::wstring& program) {
    std::vector<std::string> lines;
    const std::string text = folder_.ReadFile(program + L".log");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  zyntest::StagedFolder folder_;
  std::vector<HANDLE> running_;
};

using Lines = std::vector<std::string>;

TEST_F(OnAccessLinkTest, MainProgramAndQuitMessagesReachTheServiceByteForByte) {
  Start(L"Zynrp.exe", L"none",
        {L"rawread|OnAccessSet|Zynvg.exe|2|20000", L"rawread|OnAccessOQ|depZyn.exe|1|20000"});
  // Sending only queues a message, so the closing sleep keeps the program alive while the reader
  // takes both.
  Start(L"Zynvg.exe", L"main", {L"SO|1|4294967301", L"SB|0", L"sleep|3000"});
  Start(L"depZyn.exe", L"none", {L"quit|1|8000"});
  WaitAll();
  EXPECT_EQ(Log(L"Zynrp.exe"), (Lines{"RAW " + Tag("SO") + "0000" + Le32(1) + Le64(kSequence),
                                      "RAW " + Tag("SB") + "0000" + Le32(0),
                                      "RAW " + Tag("SQ") + "0000" + Le32(1)}));
}

TEST_F(OnAccessLinkTest, ServiceMessagesReachTheMainProgramByteForByte) {
  Start(L"Zynvg.exe", L"none", {L"rawread|OnAccessGet|Zynrp.exe|4|20000"});
  Start(L"Zynrp.exe", L"service",
        {L"SS|2|0|4294967301", L"ST|C:\\v.exe|Win32.Test|x", L"FN|C:\\in.doc", L"GL|1",
         L"sleep|3000"});
  WaitAll();
  // The expected bytes come from OnAccessMessage itself here, which is enough because
  // EveryTagHasItsExactBytes checks those same encodings against the independent ones.
  EXPECT_EQ(Log(L"Zynvg.exe"),
            (Lines{"RAW " + Hex(OnAccessMessage::SS(2, 0, kSequence)),
                   "RAW " + Hex(OnAccessMessage::ST(L"C:\\v.exe", L"Win32.Test", L"x")),
                   "RAW " + Hex(OnAccessMessage::FN(L"C:\\in.doc")),
                   "RAW " + Hex(OnAccessMessage::GL(1))}));
}

TEST_F(OnAccessLinkTest, HandlersRunInArrivalOrderWithTheirFields) {
  // The first dispatch only starts the readers, even with messages already waiting.
  Start(L"Zynrp.exe", L"service",
        {L"GL|1", L"ST|C:\\病毒.exe|Win32.Test|已清除", L"FN|C:\\收到.doc", L"SS|1|0|7",
         L"dispatch|1|20000"});
  Start(L"Zynvg.exe", L"main",
        {L"sleep|1000", L"dispatchonce", L"dispatch|4|20000", L"quit|0|1500"});
  WaitAll();
  // The number before each text is its length in characters, not bytes: the path with two Chinese
  // characters counts 9. This shows that non-ASCII text crosses the link whole.
  EXPECT_EQ(Log(L"Zynvg.exe"),
            (Lines{"DISPATCHED 0", "OnGL 1",
                   "OnST 9 C:\\病毒.exe|10 Win32.Test|3 已清除", "OnFN 9 C:\\收到.doc",
                   "OnSS 1 0 7"}));
  EXPECT_EQ(Log(L"Zynrp.exe"), Lines{"OnSQ 0"});
}

TEST_F(OnAccessLinkTest, TagsSCAndUnknownAreConsumedAndShortMessagesExposeNothing) {
  const std::string st = Hex(OnAccessMessage::ST(L"AAAA", L"BBBB", L"CCCC"));
  const std::string gl = Hex(OnAccessMessage::GL(1));
  const std::string sc = Tag("SC") + "0000" + Le32(0);
  const std::string xy = Tag("XY") + "0000" + Le32(0);
  const std::string shortSt = Tag("ST") + "4100";  // one character of a path, no terminator
  // Each frame is a length in bytes and its hex: 10 + 2 + 4 = 16 for a message with one value, 10
  // + 2 = 12 for the short "ST". The short one follows a full "ST" on purpose, as leftovers of
  // "AAAA", "BBBB" or "CCCC" would then show up in its texts.
  const std::string frames = "16:" + sc + "|16:" + xy + "|6154:" + st + "|12:" + shortSt + "|16:" + gl;
  Start(L"Zynrp.exe", L"none",
        {L"rawserve|OnAccessGet|20000|" + std::wstring(frames.begin(), frames.end())});
  // Five frames are served but three dispatches are awaited, because "SC" and "XY" are taken off
  // the pipe without running a handler.
  Start(L"Zynvg.exe", L"main", {L"dispatch|3|20000"});
  WaitAll();
  EXPECT_EQ(Log(L"Zynvg.exe"),
            (Lines{"OnST 4 AAAA|4 BBBB|4 CCCC", "OnST 1 A|0 |0 ", "OnGL 1"}));
}

TEST_F(OnAccessLinkTest, ServiceAnswersSOWithSSOfTheSameSequence) {
  Start(L"Zynrp.exe", L"service", {L"echo", L"dispatch|1|20000", L"sleep|2000"});
  Start(L"Zynvg.exe", L"main", {L"SO|1|4294967301", L"dispatch|2|20000"});
  WaitAll();
  EXPECT_EQ(Log(L"Zynrp.exe"), Lines{"OnSO 1 4294967301"});
  // The sequence needs more than 32 bits, so an answer that kept only its low half would read 5
  // here.
  EXPECT_EQ(Log(L"Zynvg.exe"), (Lines{"OnSS 0 0 4294967301", "OnGL 0"}));
}

TEST_F(OnAccessLinkTest, QuitPairReachesBothProgramsAndIsDispatchedLast) {
  // The main program takes no messages until "SQ" and "GL" are both waiting; "SQ" arrived
  // first but is handed over after the other reader's messages.
  Start(L"Zynvg.exe", L"main", {L"dispatchonce", L"sleep|6000", L"dispatch|2|20000"});
  Start(L"depZyn.exe", L"none", {L"quit|1|6000"});
  // The three seconds before "GL" make sure that "SQ" arrived first, and both are waiting well
  // before the main program wakes after six.
  Start(L"Zynrp.exe", L"service", {L"sleep|3000", L"GL|1", L"dispatch|1|20000", L"sleep|3000"});
  WaitAll();
  EXPECT_EQ(Log(L"Zynvg.exe"), (Lines{"DISPATCHED 0", "OnGL 1", "OnSQ 1"}));
  EXPECT_EQ(Log(L"Zynrp.exe"), Lines{"OnSQ 1"});
}

TEST_F(OnAccessLinkTest, LongTextsArriveCutTo1023Characters) {
  // "@1500" stands for a generated text of that length. The three lengths lie far above the limit,
  // one above it and exactly on it, and all must arrive as the same 1023 characters.
  Start(L"Zynrp.exe", L"service",
        {L"ST|@1500|@1024|@1023", L"FN|@1024", L"dispatch|1|20000"});
  Start(L"Zynvg.exe", L"main", {L"dispatch|2|20000", L"quit|0|1500"});
  WaitAll();
  // The repeating alphabet makes a shifted or wrongly cut text differ from the expected one, which
  // a single repeated letter would not.
  const std::string pattern = [] {
    std::string text;
    for (int i = 0; i < 1023; ++i)
      text += static_cast<char>('a' + i % 26);
    return text;
  }();
  const std::string text = "1023 " + pattern;
  EXPECT_EQ(Log(L"Zynvg.exe"),
            (Lines{"OnST " + text + "|" + text + "|" + text, "OnFN " + text}));
}

struct Impostor {
  const wchar_t* program;  // where the stranger runs, relative to the program folder
  const char* why;
};

class OnAccessImpostorTest : public OnAccessLinkTest,
                             public ::testing::WithParamInterface<Impostor> {};

TEST_P(OnAccessImpostorTest, StrangerNeitherReadsNorWritesTheMainProgramsPipes) {
  const std::wstring impostor = GetParam().program;
  // In a subfolder the copy needs its own runtime DLLs beside it, because Windows looks for them
  // in the folder of the executable. Without them the stranger might not start, and the test would
  // prove nothing.
  if (impostor.find(L'\\') != std::wstring::npos) {
    ASSERT_TRUE(CreateDirectoryW((folder_.Path() + L"other").c_str(), nullptr));
    for (const wchar_t* dll : {L"libgcc_s_dw2-1.dll", L"libstdc++-6.dll", L"libwinpthread-1.dll"})
      ASSERT_TRUE(folder_.CopyFromBin(dll, std::wstring(L"other\\") + dll));
  }
  ASSERT_TRUE(folder_.CopyFromBin(L"onaccess_peer.exe", impostor));
  const std::string gl = Hex(OnAccessMessage::GL(1));
  // The stranger serves "GL" on the main program's reading pipe and reads its writing pipe,
  // without checking anyone; the real service comes only after it has gone.
  Start(L"Zynvg.exe", L"main", {L"SO|1|9", L"dispatch|2|20000"});
  Start(impostor, L"none",
        {L"rawserve|OnAccessGet|4000|16:" + std::wstring(gl.begin(), gl.end()),
         L"rawopen|OnAccessSet|3000"});
  // The stranger's two steps last up to 4 + 3 seconds, so after eight it has gone and the real
  // service finds the pipes free.
  Sleep(8000);
  Start(L"Zynrp.exe", L"service", {L"echo", L"dispatch|1|20000", L"sleep|2000"});
  WaitAll();
  EXPECT_EQ(Log(impostor), Lines{}) << GetParam().why;
  EXPECT_EQ(Log(L"Zynrp.exe"), Lines{"OnSO 1 9"}) << "the request waited for the real service";
  // The stranger offers "GL" with 1 and the real service sends 0, so an accepted stranger would
  // show up as "OnGL 1".
  EXPECT_EQ(Log(L"Zynvg.exe"), (Lines{"OnSS 0 0 9", "OnGL 0"})) << GetParam().why;
}

// Each stranger differs from the real service in one respect only, so neither the name check nor
// the folder check can hide a failure of the other.
INSTANTIATE_TEST_SUITE_P(Strangers, OnAccessImpostorTest,
                         ::testing::Values(Impostor{L"Zynrp2.exe", "wrong name"},
                                           Impostor{L"other\\Zynrp.exe", "wrong folder"}));

}  // namespace
