/*
 * Reads a key list into a sorted set and answers whether a pair of object and threat name is in
 * it. Load cuts the file into lines, TakeLine turns a fitting line into a key, and Contains looks
 * up the key that MakePairKey builds. The constructor already calls Load; a second Load adds to
 * the set without clearing it.
 */
#include "Md5ListFile.h"

#include "ZBFileOpen.h"
#include "ZynHandle.h"

namespace {

constexpr size_t kDigits = 32;
// A line longer than this cannot hold a key, whatever white space surrounds it; only its length
// is kept track of.
constexpr size_t kLongestUsefulLine = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& line) {
  size_t first = 0;
  size_t last = line.size();
  while (first < last && IsBlank(line[first])) ++first;
  while (last > first && IsBlank(line[last - 1])) --last;
  return line.substr(first, last - first);
}

}  // namespace

CMd5ListFile::CMd5ListFile(const CString& path) : m_path(path) { Load(); }

CMd5ListFile::~CMd5ListFile() { m_keys.clear(); }

BOOL CMd5ListFile::Load() {
  ZynKernelHandle file(ZBOpenForRead(m_path));
  if (!file.IsValid()) return FALSE;
  LARGE_INTEGER size = {};
  GetFileSizeEx(file.Get(), &size);
  // The most full lines the file can hold: 32 digits and a line feed take 33 bytes, and the + 1
  // stands for a missing last line feed. Two keys in 65 bytes give 66 / 33 = 2.
  const size_t limit = static_cast<size_t>((size.QuadPart + 1) / (kDigits + 1));

  std::string line;
  bool tooLong = false;
  char chunk[4096];
  DWORD read = 0;
  // The text in `line` is kept between chunks, so a key split at a chunk border stays whole.
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
    for (DWORD i = 0; i < read; ++i) {
      if (chunk[i] == '\n') {
        if (!tooLong) TakeLine(line, limit);
        line.clear();
        tooLong = false;
      } else if (line.size() < kLongestUsefulLine) {
        line.push_back(chunk[i]);
      } else {
        tooLong = true;
      }
    }
  }
  if (!tooLong) TakeLine(line, limit);
  return TRUE;
}

void CMd5ListFile::TakeLine(const std::string& line, size_t limit) {
  const std::string digits = Trimmed(line);
  if (digits.size() != kDigits || m_keys.size() >= limit) return;
  wchar_t wide[kDigits + 1];
  for (size_t i = 0; i < kDigits; ++i) wide[i] = static_cast<unsigned char>(digits[i]);
  wide[kDigits] = L'\0';
  Md5Key key;
  HexToMd5Key(wide, &key);
  m_keys.insert(key);
}

BOOL CMd5ListFile::Contains(const CString& objectName, const CString& threatName) const {
  Md5Key key;
  if (!MakePairKey(objectName, threatName, &key)) return FALSE;
  return m_keys.count(key) != 0 ? TRUE : FALSE;
}

BOOL CMd5ListFile::MakePairKey(const CString& objectName, const CString& threatName, Md5Key* key) {
  const int separator = objectName.Find(L"=>");
  // In "a.zip=>b.exe" the separator is at 5 and the hashed text starts at 7; "a.zip=>" has length
  // 7 and gives no key.
  if (separator < 0 || separator + 2 >= objectName.GetLength()) return FALSE;
  const std::string text = ToAnsiString(objectName.Mid(separator + 2) + threatName);
  return Md5OfText(text.c_str(), key);
}
