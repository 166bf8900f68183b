// Signer details and the maker-signature test on files that signer_test.py signed with
// osslsigncode: it runs SignerFixtures first (writes the file to sign), then the Signed tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PeFixture.h"
#include "ZBMakerSignature.h"
#include "ZBPEInfo.h"
#include "ZBTestKey.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

const wchar_t kMaker[] = L"Orvane Software (beijing) Co. Ltd";

// Folder shared with the host script, or an empty string when the variable is unset or empty.
// Phase relies on the empty answer to keep the tests from running without a folder.
std::wstring Dir() {
  const char* dir = std::getenv("ZYN_SIGNED_DIR");
  if (!dir || !*dir) return L"";
  // The host names a Unix path: the Wine drive Z: maps it.
  std::wstring path = L"Z:";
  // "/tmp/x" becomes "Z:\tmp\x". Bytes are widened one at a time, so the path has to be plain
  // ASCII.
  for (const char* p = dir; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

// True only when the variable names this phase and the folder is known too, so an ordinary run of
// the test program skips both the fixtures and the checks.
bool Phase(const char* phase) {
  const char* value = std::getenv("ZYN_SIGNED_PHASE");
  return value && std::string(value) == phase && !Dir().empty();
}

// Shares its name with the Win32 call, hence the `::` on the call inside. A failed ASSERT leaves
// only this helper: the calling test is marked failed but goes on.
void WriteFile(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  // Closed before the size is checked, because a failed ASSERT returns at once and would leave the
  // handle open.
  CloseHandle(file);
  ASSERT_EQ(size, written);
}

// Midnight UTC of the given day. The third member is the day of the week, which
// SystemTimeToFileTime ignores, so 0 will do.
FILETIME Utc(WORD year, WORD month, WORD day) {
  SYSTEMTIME time = {year, month, 0, day, 0, 0, 0, 0};
  FILETIME result;
  SystemTimeToFileTime(&time, &result);
  return result;
}

bool Same(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// A std::wstring must not be built from a null pointer. With the substitute text, a missing field
// fails the comparison and shows up readably in the output.
std::wstring Text(const wchar_t* text) { return text ? text : L"(null)"; }

TEST(SignerFixtures, Write) {
  if (!Phase("write")) GTEST_SKIP() << "run by signer_test.py";
  const Bytes image = MakerSignedImage();
  WriteFile(Dir() + L"\\maker.exe", image.data(), image.size());
  WriteFile(Dir() + L"\\key.bin", &TestKey::Instance().Public(), sizeof(ZBRsaPublicKey));
  const std::string end = std::to_string(image.size());
  WriteFile(Dir() + L"\\end.txt", end.data(), end.size());
}

// Runs one collection for trust and signer details and keeps the outcome beside the data. The base
// part is what GetInfo fills, so the object passes itself as the output, and its destructor
// releases the strings.
struct Signed : ZBPEINFO {
  explicit Signed(const wchar_t* name) : ZBPEINFO() {
    size = kFullSize;
    ok = collector.GetInfo((Dir() + L"\\" + name).c_str(), this, ZBPEI_TRUST | ZBPEI_SIGNER);
    // Taken straight after GetInfo, before another library call can replace the thread's error
    // record.
    error = LastError();
  }
  ~Signed() { Free(); }
  ZBPEInfo collector;
  BOOL ok;
  RecordedError error;
};

class SignedFiles : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies may take the signed
    // files for granted.
    if (!Phase("check")) GTEST_SKIP() << "run by signer_test.py";
  }
  static BOOL Accepted(const wchar_t* name, DWORD* byAuthenticode) {
    return IsFileSignedByMaker((Dir() + L"\\" + name).c_str(), byAuthenticode);
  }
};

TEST_F(SignedFiles, MakerSignature) {
  Signed info(L"maker_signed.exe");
  ASSERT_TRUE(info.ok) << Utf8(info.error.line);
  EXPECT_TRUE(ZBPEInfoHasResult(&info, ZBPEI_TRUST | ZBPEI_SIGNER | ZBPEI_MAKER_RESOURCE));
  // Compares the whole status, so a catalogue bit or any other extra flag would fail here as well.
  EXPECT_EQ(DWORD(ZBTRUST_AUTHENTICODE | ZBTRUST_MAKER_FOUND | ZBTRUST_MAKER_VALID), info.trust.status)
      << "the certificate table appended after signing leaves the maker resource valid";
  EXPECT_EQ(ZBSTATE_DONE, info.signer.state);
  EXPECT_EQ(1u, info.signer.isSigned);
  EXPECT_EQ(kMaker, Text(info.signer.subject));
  EXPECT_EQ(L"Zyn Test CA", Text(info.signer.issuer));
  // osslsigncode stores the program name as an ASCII string; Wine's decoder of the opus-info
  // attribute reads those bytes as big-endian UTF-16 pairs, Windows as the text it is.
  const std::string ascii = "Zyn Antivirus";
  std::wstring asPairs;
  // 'Z' 0x5A and 'y' 0x79 give the single character 0x5A79. The 13 characters make six pairs, and
  // the last 's' is dropped.
  for (size_t i = 0; i + 1 < ascii.size(); i += 2) asPairs += static_cast<wchar_t>((ascii[i] << 8) | ascii[i + 1]);
  const std::wstring program = Text(info.signer.programName);
  EXPECT_TRUE(program == L"Zyn Antivirus" || program == asPairs) << Utf8(program);
  EXPECT_EQ(L"http://www.example.com/zyn", Text(info.signer.moreInfoLink));
  EXPECT_TRUE(Same(Utc(2020, 1, 1), info.signer.notBefore));
  EXPECT_TRUE(Same(Utc(2040, 1, 1), info.signer.notAfter));
  // No counter-signature: its fields and the signing time stay empty.
  EXPECT_EQ(nullptr, info.signer.counterSubject);
  EXPECT_EQ(nullptr, info.signer.counterIssuer);
  // The OR is zero only if both halves of the time are zero.
  EXPECT_EQ(0u, info.signer.signingTime.dwLowDateTime | info.signer.signingTime.dwHighDateTime);

  DWORD byAuthenticode = 0;
  EXPECT_TRUE(Accepted(L"maker_signed.exe", &byAuthenticode));
  EXPECT_EQ(1u, byAuthenticode);
}

// A verified signature decides by its signer's name. The resource is found and valid here, yet the
// file is refused because the subject is not the maker.
TEST_F(SignedFiles, OtherPublisherIsRefusedDespiteTheResource) {
  Signed info(L"other_signed.exe");
  ASSERT_TRUE(info.ok) << Utf8(info.error.line);
  EXPECT_EQ(L"Other Publisher Ltd", Text(info.signer.subject));
  EXPECT_EQ(DWORD(ZBTRUST_MAKER_FOUND | ZBTRUST_MAKER_VALID), info.trust.status & 0x30);
  // Starts at 7 so that the 0 expected below proves the call wrote the value even though it
  // refused the file.
  DWORD byAuthenticode = 7;
  EXPECT_FALSE(Accepted(L"other_signed.exe", &byAuthenticode));
  EXPECT_EQ(0u, byAuthenticode);
}

TEST_F(SignedFiles, ChangedAfterSigning) {
  Signed info(L"tampered.exe");
  ASSERT_TRUE(info.ok) << Utf8(info.error.line);
  // The mask covers two facts, signed and verified; only the first may remain when the digest no
  // longer matches.
  EXPECT_EQ(DWORD(ZBTRUST_SIGNED), info.trust.status & ZBTRUST_AUTHENTICODE) << "bad digest: signed, not verified";
  DWORD byAuthenticode = 7;
  // A signature that does not verify does not decide. The answer then comes from the maker
  // resource, and byAuthenticode reports 0 to say so.
  EXPECT_TRUE(Accepted(L"tampered.exe", &byAuthenticode)) << "the maker resource does not cover the change";
  EXPECT_EQ(0u, byAuthenticode);
}

// The signer's details must be readable even though the certificate ran out at the start of 2021.
TEST_F(SignedFiles, ExpiredCertificateDetails) {
  Signed info(L"expired_signed.exe");
  ASSERT_TRUE(info.ok) << Utf8(info.error.line);
  EXPECT_EQ(kMaker, Text(info.signer.subject));
  EXPECT_TRUE(Same(Utc(2021, 1, 1), info.signer.notAfter));
}

}  // namespace

namespace {

// The counter-signer's names and dates are kept apart from the signer's own: the subject is still
// the maker, while the time stamp's certificate fills the counter fields.
TEST_F(SignedFiles, CounterSignature) {
  Signed info(L"timestamped.exe");
  ASSERT_TRUE(info.ok) << Utf8(info.error.line);
  EXPECT_EQ(kMaker, Text(info.signer.subject));
  EXPECT_EQ(L"Zyn Test TSA", Text(info.signer.counterSubject));
  EXPECT_EQ(L"Zyn Test CA", Text(info.signer.counterIssuer));
  EXPECT_TRUE(Same(Utc(2020, 1, 1), info.signer.counterNotBefore));
  EXPECT_TRUE(Same(Utc(2040, 1, 1), info.signer.counterNotAfter));
  // The server signed just now.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  // One day in FILETIME units of 100 ns: 86,400 s times 10,000,000.
  const ULONGLONG day = 864000000000ULL;
  // The subtraction is unsigned, so a signing time ahead of the clock wraps to a huge number and
  // fails too, as does a time left at zero.
  EXPECT_LT(ticks(now) - ticks(info.signer.signingTime), day);
}

}  // namespace
