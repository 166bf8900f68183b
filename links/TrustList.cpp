/*
 * Keeps the trusted list in two maps, one with the texts as given for saving and one with their
 * upper-case forms for look-ups that ignore case. Add and Remove change both together, and every
 * entry read from a file goes through Add, so duplicates in a file vanish on loading. Changes stay
 * in memory until Save rewrites the whole file; only the import of a legacy list saves by itself.
 */
#include "TrustList.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Base64Code.h"
#include "LegacyTrustList.h"
#include "ProtectSettings.h"
#include "ZynHandle.h"

namespace {

constexpr DWORD kMaxListFile = 16 * 1024 * 1024;

std::string ToAnsi(const CString& text) {
  // The first call measures, the second converts. The length is passed explicitly, so the result
  // counts no NUL.
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string ansi(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), &ansi[0], length, nullptr, nullptr);
  return ansi;
}

CString UpperCase(CString text) {
  text.MakeUpper();
  return text;
}

bool FileExists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The whole file, or nothing when it cannot be read or is implausibly large.
bool ReadWholeFile(const CString& path, std::vector<char>& content) {
  ZynKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxListFile) return false;
  content.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // An empty file is a valid, empty content; a read that returns fewer bytes than the size counts
  // as a failure.
  return content.empty() || (ReadFile(file.Get(), content.data(),
                                      static_cast<DWORD>(content.size()), &read, nullptr) &&
                             read == content.size());
}

}  // namespace

TrustListKind TrustListKindOf(const CString& text) {
  // The leading dot is tested first, so ".x\" is an extension, not a folder.
  if (!text.IsEmpty() && text[0] == L'.') return kTrustExtension;
  if (!text.IsEmpty() && text[text.GetLength() - 1] == L'\\') return kTrustFolder;
  return kTrustFile;
}

CString GetTrustListPath() { return GetModuleFolder() + L"sl.db"; }

CString GetLegacyTrustListPath() { return GetModuleFolder() + L"sl.xml"; }

CTrustList::CTrustList(BOOL load) {
  if (load) Load();
}

void CTrustList::Clear() {
  m_entries.clear();
  m_lookup.clear();
}

bool CTrustList::Contains(const CString& path) const {
  return m_lookup.count(UpperCase(path)) != 0;
}

// The first spelling and kind win: after "C:\a", adding "c:\A" changes nothing. This keeps one
// entry in m_entries for each key in m_lookup, which Remove relies on.
bool CTrustList::Add(const CString& path, TrustListKind kind) {
  if (Contains(path)) return false;
  m_entries[path] = kind;
  m_lookup[UpperCase(path)] = kind;
  return true;
}

bool CTrustList::Remove(const CString& path) {
  const CString upper = UpperCase(path);
  if (m_lookup.erase(upper) == 0) return true;
  // m_entries is ordered by exact text and cannot be searched without regard to case, so its keys
  // are compared one by one. The loop must stop after the erase, which invalidates the iterator.
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (UpperCase(it->first) == upper) {
      m_entries.erase(it);
      break;
    }
  }
  return true;
}

void CTrustList::Load() {
  Clear();
  const CString path = GetTrustListPath();
  if (!FileExists(path) && FileExists(GetLegacyTrustListPath())) {
    // The imported entries are already the list in memory, so sl.db is not read back.
    ImportLegacy();
    return;
  }
  std::vector<char> content;
  if (ReadWholeFile(path, content)) Parse(content.data(), content.size());
}

// The legacy file goes only once its entries are safely in sl.db.
void CTrustList::ImportLegacy() {
  const CString legacy = GetLegacyTrustListPath();
  for (const CString& text : ReadLegacyTrustList(legacy))
    if (!text.IsEmpty()) Add(text, TrustListKindOf(text));
  if (Save()) DeleteFileW(legacy);
}

void CTrustList::Parse(const char* content, size_t size) {
  const CBase64Code base64;
  const std::string_view data(content, size);
  std::vector<uint8_t> decoded;
  // Text after the last CRLF is not a line.
  for (size_t start = 0, end; (end = data.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    const int length = static_cast<int>(end - start);
    if (length == 0) continue;
    // Base64 text is longer than what it decodes to, so a buffer of the line's length is enough.
    decoded.assign(length, 0);
    const int count = base64.Decode(content + start, length, decoded.data(), length);
    // Four bytes are a 4-byte text stored without its NUL; otherwise the last byte is the NUL.
    const int textBytes = count == 4 ? 4 : count - 1;
    if (textBytes <= 0) continue;
    const char* text = reinterpret_cast<const char*>(decoded.data());
    // A 3-byte text with its NUL also decodes to four bytes; strnlen stops at that NUL and gives
    // 3, while a bare 4-byte text gives 4.
    const CString entry(text, static_cast<int>(strnlen(text, textBytes)));
    if (!entry.IsEmpty()) Add(entry, TrustListKindOf(entry));
  }
}

BOOL CTrustList::Save() const {
  const CString path = GetTrustListPath();
  if (m_entries.empty()) {
    DeleteFileW(path);
    // Success is judged by the file being gone, so saving an empty list when there was no file is
    // also a success.
    return !FileExists(path);
  }
  const CBase64Code base64;
  std::string content;
  std::vector<char> line;
  for (const auto& entry : m_entries) {
    const std::string ansi = ToAnsi(entry.first);
    if (ansi.empty()) continue;
    const int bytes =
        static_cast<int>(ansi.size()) + (ansi.size() == 4 ? 0 : 1);  // c_str() holds the NUL
    // Base64 turns each started group of 3 bytes into 4 characters, and one more is kept spare: a
    // 9-byte text with its NUL is 10 bytes, so 16 characters and a line of 17.
    line.resize((bytes + 2) / 3 * 4 + 1);
    const int length = base64.Encode(reinterpret_cast<const uint8_t*>(ansi.c_str()), bytes,
                                     line.data(), static_cast<int>(line.size()));
    content.append(line.data(), length);
    content.append("\r\n");
  }
  // The content is complete before the file is opened, because CREATE_ALWAYS empties an existing
  // sl.db at once.
  ZynKernelHandle file(
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return FALSE;
  DWORD written = 0;
  return WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}
