/*
 * Turns a textual path into a chain of directory entries, one per level, and gathers the data
 * entries below it as hits. Lookups by version or by type and name search in all languages first,
 * then pick one hit by exact language or by the group fixed in Attach, and map its data RVA to a
 * file offset before reading. Internal methods report failure by throwing; the public calls turn
 * that into a return value. Attach must come first, since reader, mapper and directory offset are
 * shared by all reads.
 */
#include "ZBRCFromFile.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <algorithm>

#include "ZBPEPublic.h"
#include "ZBString.h"
#include "ZBVersionBlock.h"

namespace {

constexpr DWORD kMaxPathChars = 260;
constexpr DWORD kLanguageLevel = 2;      // type, name, language
constexpr DWORD kVisitBudget = 0x10000;  // directory entries one search may walk
constexpr DWORD kMaxStringTables = 16;
// Version data up to this size is read into a stack buffer; larger data goes to the heap.
constexpr DWORD kSmallVersion = 2048;

// Best first. A value below 1024 is a bare primary language and accepts any sublanguage of it, so
// 2052 is tried before the broader 4; 0 accepts language-neutral entries.
const WORD kPreferSimplified[] = {2052, 4, 1033, 9, 0};
const WORD kPreferTraditional[] = {1028, 4, 1033, 9, 0};
const WORD kPreferOther[] = {1033, 9, 0};

struct Component {
  bool isId = false;
  DWORD id = 0;
  wchar_t name[ZBRCFromFile::kMaxNameChars + 2] = {};  // '%' + name + NUL
};

struct PathParts {
  Component parts[ZBRCFromFile::kMaxDepth];
  DWORD count = 0;
  size_t size() const { return count; }
  const Component& operator[](size_t i) const { return parts[i]; }
};

// The components of a resource path ("/type/name/language", "%n" an id, "%%x" the name "%x").
void ParsePath(const wchar_t* path, PathParts& out) {
  // The increment steps over the slash that p was left on. A path ending in a slash therefore gets
  // an empty last component, which is looked up as a name of length zero.
  for (const wchar_t* p = path + 1;; ++p) {
    const wchar_t* end = wcschr(p, L'/');
    const size_t length = end ? static_cast<size_t>(end - p) : wcslen(p);
    if (out.count == ZBRCFromFile::kMaxDepth) ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"资源目录深度超过最大值");
    // The extra character leaves room for the escaping '%'. The array starts zeroed and is one
    // longer still, so the copy below stays terminated.
    if (length > ZBRCFromFile::kMaxNameChars + 1) ZB_THROW_APP(ZBAPP_WRONG_USE, L"名字太长");
    Component& c = out.parts[out.count++];
    wmemcpy(c.name, p, length);
    if (c.name[0] == L'%' && c.name[1] != L'%') {
      int value = 0;
      // %i reads decimal, 0x hexadecimal and leading-zero octal, so "%16" and "%0x10" both give
      // 16. A negative number becomes a huge DWORD, which Search answers as not found.
      if (swscanf(c.name + 1, L"%i", &value) != 1) ZB_THROW_APP(ZBAPP_WRONG_USE, L"资源搜索路径包含了无效的ID");
      c.isId = true;
      c.id = static_cast<DWORD>(value);
    } else if (c.name[0] == L'%') {
      // Moving length characters takes the terminator along: for "%%x" the three moved are '%',
      // 'x' and NUL.
      wmemmove(c.name, c.name + 1, length);
    }
    if (!end) break;
    p = end;
  }
}

// Hits of one search, freed with it.
class HitArray {
 public:
  HitArray() : m_hits(static_cast<ZBResourceHit*>(ZBAlloc(kBytes))) {
    if (!m_hits) ZB_THROW_SYS(L"申请内存失败");
    std::memset(m_hits.get(), 0, kBytes);
  }
  // Frees the entries of m_count hits, then the array through m_hits. SetCount has to follow the
  // search directly, or a later throw would leak the entries.
  ~HitArray() { ZBRCFromFile::FreeHits(m_hits.get(), m_count); }
  HitArray(const HitArray&) = delete;
  HitArray& operator=(const HitArray&) = delete;
  ZBResourceHit* Get() { return m_hits.get(); }
  void SetCount(int count) { m_count = count; }

 private:
  static constexpr size_t kBytes = ZBRCFromFile::kMaxChoiceHits * sizeof(ZBResourceHit);
  ZBHeapPtr<ZBResourceHit> m_hits;
  int m_count = 0;
};

}  // namespace

// State of one search. chain holds the entries from the root to the current position, and its
// slots are overwritten as the walk moves on, so a hit needs its own copy. The extra slot serves a
// walk at depth kMaxDepth, which Collect still accepts.
struct ZBRCFromFile::Walk {
  BOOL recurse;
  DWORD maxDepth;
  WORD language;
  ZBResourceHit* hits;
  DWORD capacity;
  DWORD count;
  DWORD budget;
  WORD currentLanguage;
  ZBResourceEntry chain[kMaxDepth + 1];

  void AddHit(DWORD depth) {
    if (count == capacity) ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"输出缓冲区不足");
    auto* entries = static_cast<ZBResourceEntry*>(ZBAlloc(depth * sizeof(ZBResourceEntry)));
    if (!entries) ZB_THROW_SYS(L"申请内存失败");
    std::memcpy(entries, chain, depth * sizeof(ZBResourceEntry));
    // The count rises after the allocation has succeeded, so the first count hits own their
    // entries even when a later one throws.
    hits[count++] = {currentLanguage, static_cast<WORD>(depth), entries};
  }
};

ZBRCFromFile::LanguageGroup ZBRCFromFile::GroupOfCodePage(UINT codePage) {
  switch (codePage) {
    case 936:
    case 10008:
    case 20936:
    case 50227:
    case 50935:
    case 50936:
    case 51936:
    case 52936:
    case 54936:
      return kSimplifiedChinese;
    case 950:
    case 10002:
    case 50229:
    case 50937:
    case 51950:
      return kTraditionalChinese;
    // Any page not listed, UTF-8 (65001) among them, falls into the group that prefers English.
    default:
      return kOther;
  }
}

bool ZBRCFromFile::LanguageMatches(WORD wanted, WORD actual) {
  // The low ten bits are the primary language. Wanted 4 matches 2052 (0x804) and 1028 (0x404),
  // while wanted 2052 does not match 1028, because both are full identifiers.
  if (wanted < 1024 || actual < 1024) return (wanted & 0x3FF) == (actual & 0x3FF);
  return wanted == actual;
}

DWORD ZBRCFromFile::ChooseByPreference(const WORD* languages, DWORD count, LanguageGroup group) {
  const WORD* preference = group == kSimplifiedChinese    ? kPreferSimplified
                           : group == kTraditionalChinese ? kPreferTraditional
                                                          : kPreferOther;
  // The number of preferences still worth testing, at first the length of the list. A match at
  // rank i lowers it to i, so later candidates must do better and the first of equals wins. For
  // kOther and {1031, 2057, 1033}, 2057 matches 9 at rank 1, then 1033 matches at rank 0 and ends
  // the search with index 2.
  DWORD limit = group == kOther ? 3 : 5;
  DWORD choice = 0;
  for (DWORD h = 0; h < count && limit > 0; ++h) {
    for (DWORD i = 0; i < limit; ++i) {
      if (LanguageMatches(preference[i], languages[h])) {
        choice = h;
        limit = i;
        break;
      }
    }
  }
  return choice;
}

// The pointers are kept without ownership, so reader and mapper must outlive their use here.
void ZBRCFromFile::Attach(ZBFileReader* reader, ZBRvaMapper* mapper, ULONGLONG directoryOffset, UINT codePage) {
  m_reader = reader;
  m_mapper = mapper;
  m_directory = directoryOffset;
  m_group = GroupOfCodePage(codePage ? codePage : GetACP());
}

// Releases the entry arrays but not the hits array itself. A count of -1, as a failed
// FindResources returns, does nothing.
void ZBRCFromFile::FreeHits(ZBResourceHit* hits, int count) {
  for (int i = 0; i < count; ++i) {
    ZBFree(hits[i].entries);
    hits[i].entries = nullptr;
  }
}

void ZBRCFromFile::RequireAttached() const {
  if (!m_reader) ZB_THROW_APP(ZBAPP_NOT_INIT, L"对象没有初始化");
}

void ZBRCFromFile::ReadBytes(void* buffer, DWORD length, ULONGLONG offset) {
  if (!m_reader->Read(buffer, length, offset, nullptr)) ZBRethrowLastError();
}

ULONGLONG ZBRCFromFile::FindEntry(ULONGLONG directoryOffset, const wchar_t* name, WORD id, ZBResourceEntry* entry) {
  IMAGE_RESOURCE_DIRECTORY header;
  ReadBytes(&header, sizeof header, directoryOffset);
  const size_t nameLength = name ? wcslen(name) : 0;
  if (nameLength > kMaxNameChars) ZB_THROW_APP(ZBAPP_WRONG_USE, L"名字太长");
  // Named and numbered entries lie in one array right after the header, so one loop covers both.
  const DWORD count = header.NumberOfNamedEntries + header.NumberOfIdEntries;
  for (DWORD i = 0; i < count; ++i) {
    ZBResourceEntry e;
    ReadBytes(&e, sizeof e, directoryOffset + sizeof header + i * sizeof e);
    bool match = false;
    if (e.name & IMAGE_RESOURCE_NAME_IS_STRING) {
      if (name) {
        const ULONGLONG at = m_directory + (e.name & 0x7FFFFFFF);
        WORD length = 0;
        ReadBytes(&length, sizeof length, at);
        wchar_t stored[kMaxNameChars];
        // A stored name is a length word followed by unterminated characters. Equal lengths are
        // required before reading, which also keeps the read within stored, as nameLength was
        // checked above. The comparison is case-sensitive.
        if (length == nameLength) {
          ReadBytes(stored, length * sizeof(wchar_t), at + sizeof length);
          match = wmemcmp(stored, name, length) == 0;
        }
      }
    } else {
      match = !name && (e.name & 0xFFFF) == id;
    }
    if (match) {
      *entry = e;
      // Offsets in entries count from the root of the resource directory, not from the directory
      // being searched; the high bit is a flag and is masked off.
      return m_directory + (e.offsetToData & 0x7FFFFFFF);
    }
  }
  return kNotFound;
}

void ZBRCFromFile::Collect(Walk& walk, ULONGLONG directory, DWORD depth) {
  // depth is the zero-based level of the entries about to be read. Reaching maxDepth ends this
  // branch quietly, so subdirectories at the limit yield no hits.
  if (depth >= walk.maxDepth) return;
  if (depth > kMaxDepth) ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"资源目录深度超过最大值");
  IMAGE_RESOURCE_DIRECTORY header;
  ReadBytes(&header, sizeof header, directory);
  const DWORD count = header.NumberOfNamedEntries + header.NumberOfIdEntries;
  for (DWORD i = 0; i < count; ++i) {
    // Directories that point back at themselves or share subtrees must not make a search
    // walk without end.
    if (walk.budget == 0) ZB_THROW_APP(ZBAPP_BAD_DATA, L"资源目录格式错误");
    --walk.budget;
    // Writing into the slot of this level keeps the parents' entries in front of it, ready for
    // AddHit to copy depth + 1 of them. For "/%16" the names sit at depth 1, the languages at
    // depth 2, and a usual hit has depth 3.
    ZBResourceEntry& e = walk.chain[depth];
    ReadBytes(&e, sizeof e, directory + sizeof header + i * sizeof e);
    // Clears the language left by an earlier branch, so a hit that ends above the language level
    // reports 0.
    if (depth < kLanguageLevel) walk.currentLanguage = 0;
    if (depth == kLanguageLevel) {
      const WORD language = static_cast<WORD>(e.name & 0xFFFF);
      // Skips the whole subtree of another language; 0 accepts all of them.
      if (walk.language && language != walk.language) continue;
      walk.currentLanguage = language;
    }
    // Without recurse a subdirectory is itself recorded as a hit, and its last entry then has the
    // directory bit set.
    if ((e.offsetToData & IMAGE_RESOURCE_DATA_IS_DIRECTORY) && walk.recurse)
      Collect(walk, m_directory + (e.offsetToData & 0x7FFFFFFF), depth + 1);
    else
      walk.AddHit(depth + 1);
  }
}

int ZBRCFromFile::Search(const wchar_t* path, BOOL recurse, DWORD maxDepth, WORD language, ZBResourceHit* hits,
                         DWORD capacity) {
  if (capacity == 0) ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"输出缓冲区不足");
  if (!path || path[0] != L'/') ZB_THROW_APP(ZBAPP_WRONG_USE, L"资源搜索路径必须以'/'开始");
  PathParts parts;
  ParsePath(path, parts);
  Walk walk = {recurse, maxDepth, language, hits, capacity, 0, kVisitBudget, 0, {}};
  ULONGLONG at = m_directory;
  for (size_t level = 0; level < parts.size(); ++level) {
    const Component& c = parts[level];
    // The component before this one must have led to a directory; otherwise its data entry would
    // be read as a directory header.
    if (level > 0 && !(walk.chain[level - 1].offsetToData & IMAGE_RESOURCE_DATA_IS_DIRECTORY))
      ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到指定的资源");
    // The cast to WORD below would cut a larger number down to a wrong match: 65552 (0x10010)
    // would find type 16.
    if (c.isId && c.id > 0xFFFF) ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到指定的资源");
    at = FindEntry(at, c.isId ? nullptr : c.name, static_cast<WORD>(c.id), &walk.chain[level]);
    if (at == kNotFound) ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到指定的资源");
    // A language named in the path must agree with the language argument unless that is 0. It is
    // stored here because Collect sets it just when it walks the language level itself.
    if (level == kLanguageLevel && c.isId) {
      if (language && c.id != language) ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到指定的资源");
      walk.currentLanguage = static_cast<WORD>(c.id);
    }
  }
  const DWORD depth = static_cast<DWORD>(parts.size());
  // The path already ends at a data entry, so there is nothing to walk and that entry is the one
  // hit.
  if (!(walk.chain[depth - 1].offsetToData & IMAGE_RESOURCE_DATA_IS_DIRECTORY)) {
    walk.AddHit(depth);
    return 1;
  }
  try {
    Collect(walk, at, depth);
  } catch (THREADERRORTYPE) {
    // The caller learns no count when this throws, so the hits gathered so far are released here.
    FreeHits(hits, static_cast<int>(walk.count));
    throw;
  }
  return static_cast<int>(walk.count);
}

int ZBRCFromFile::FindResources(const wchar_t* path, BOOL recurse, DWORD maxDepth, WORD language, ZBResourceHit* hits,
                                DWORD capacity) {
  // Keeps this value when the search throws, since the assignment is then not reached.
  int count = -1;
  ZBCallBoundary([&] {
    RequireAttached();
    count = Search(path, recurse, maxDepth, language, hits, capacity);
  });
  return count;
}

// Searches `path` (all languages) and answers the hit of `language`, or the preferred one for
// language 0; null when there is none. `hits` keeps every hit for the caller to free.
ZBResourceHit* ZBRCFromFile::FindAndChoose(const wchar_t* path, WORD language, ZBResourceHit* hits, int* count) {
  try {
    *count = Search(path, TRUE, 5, 0, hits, kMaxChoiceHits);
  } catch (THREADERRORTYPE kind) {
    LONG code = 0;
    // The thrown kind covers all application errors, so the recorded code is needed to tell a
    // missing resource from the others, which are passed on.
    if (kind == ZBE_APP && ZBGetLastErrorText(&code, nullptr) == ZBE_APP && code == ZBAPP_NOT_FOUND) {
      *count = 0;
      return nullptr;
    }
    throw;
  }
  if (*count == 0) return nullptr;
  // A given language must match exactly, with no fall-back to its primary language; the preference
  // list serves language 0.
  if (language) {
    for (int i = 0; i < *count; ++i) {
      if (hits[i].language == language) return &hits[i];
    }
    return nullptr;
  }
  WORD languages[kMaxChoiceHits];
  for (int i = 0; i < *count; ++i) languages[i] = hits[i].language;
  return &hits[ChooseByPreference(languages, static_cast<DWORD>(*count), m_group)];
}

// The last entry of the hit points to the data entry by an offset from the directory root. The
// OffsetToData inside the result is an RVA instead and must go through the mapper before reading.
IMAGE_RESOURCE_DATA_ENTRY ZBRCFromFile::ReadDataEntry(const ZBResourceHit& hit) {
  IMAGE_RESOURCE_DATA_ENTRY data;
  ReadBytes(&data, sizeof data, m_directory + (hit.entries[hit.depth - 1].offsetToData & 0x7FFFFFFF));
  return data;
}

void ZBRCFromFile::ReadVersion(ZBVersionStrings* version) {
  HitArray hits;
  int count = 0;
  const ZBResourceHit* hit = FindAndChoose(L"/%16", 0, hits.Get(), &count);
  // Handed over before any later step can throw, so that the hits are freed on each way out.
  hits.SetCount(count);
  if (!hit) ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到版本资源");
  // From here on the resource exists, so a failure below leaves this state for GetVersionInfo to
  // report; success replaces it.
  version->state = ZBSTATE_DAMAGED;
  const IMAGE_RESOURCE_DATA_ENTRY data = ReadDataEntry(*hit);
  if (data.Size > kMaxVersionSize) ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"版本信息太大, 缓冲区不足");
  const LONGLONG offset = m_mapper->RvaToOffset(data.OffsetToData);
  if (offset <= 0) ZB_THROW_APP(ZBAPP_BAD_DATA, L"版本信息偏移无效");

  BYTE small[kSmallVersion];
  ZBHeapPtr<BYTE> large;
  BYTE* bytes = small;
  if (data.Size > kSmallVersion) {
    large.reset(static_cast<BYTE*>(ZBAlloc(data.Size)));
    if (!large) ZB_THROW_SYS(L"申请内存失败");
    bytes = large.get();
  }
  ReadBytes(bytes, data.Size, static_cast<ULONGLONG>(offset));

  const ZBVersionBlock root(bytes, data.Size);
  if (!root.KeyIs(L"VS_VERSION_INFO")) ZB_THROW_APP(ZBAPP_BAD_DATA, L"版本信息格式不正确");
  // A value shorter than the structure fills just its leading fields.
  std::memcpy(&version->fixed, root.Value(),
              root.ValueBytes() < sizeof version->fixed ? root.ValueBytes() : sizeof version->fixed);

  // The string table: the one the translation table prefers when it is there, else the
  // preferred one of those present.
  const ZBVersionBlock strings = root.Child(L"StringFileInfo");
  ZBVersionBlock table = strings.IsValid() ? strings.FirstChild() : strings;
  const ZBVersionBlock translation = root.Child(L"VarFileInfo").Child(L"Translation");
  bool found = false;
  if (translation.IsValid() && translation.ValueBytes() >= 4 && strings.IsValid()) {
    WORD languages[kMaxChoiceHits];
    const DWORD pairs = std::min<DWORD>(translation.ValueBytes() / 4, kMaxChoiceHits);
    // The value is an array of four-byte pairs, language then code page; the languages alone take
    // part in the choice.
    for (DWORD i = 0; i < pairs; ++i) std::memcpy(&languages[i], translation.Value() + 4 * i, 2);
    const DWORD chosen = ChooseByPreference(languages, pairs, m_group);
    WORD pair[2];
    std::memcpy(pair, translation.Value() + 4 * chosen, 4);
    wchar_t key[16];
    // The table's key is both words in hexadecimal: 0x0409 and 0x04B0 give "040904b0".
    swprintf(key, 16, L"%04x%04x", pair[0], pair[1]);
    table = strings.Child(key);
    found = table.IsValid();
  }
  if (!found && strings.IsValid()) {
    ZBVersionBlock tables[kMaxStringTables];
    WORD languages[kMaxStringTables];
    DWORD n = 0;
    for (ZBVersionBlock t = strings.FirstChild(); t.IsValid() && n < kMaxStringTables; t = t.NextSibling(strings)) {
      // The first four hexadecimal digits of the key are the language. A key that does not parse
      // leaves 0, which ranks as language-neutral.
      WORD language = 0, codePage = 0;
      swscanf(t.Key(), L"%04hx%04hx", &language, &codePage);
      tables[n] = t;
      languages[n++] = language;
    }
    found = n > 0;
    if (found) table = tables[ChooseByPreference(languages, n, m_group)];
  }
  // Without a string table the fixed block alone still counts as success.
  if (!found) return;

  for (int i = 0; i < ZBVersionStrings::kCount; ++i) {
    const ZBVersionBlock value = table.Child(ZBVersionStrings::kNames[i]);
    if (!value.IsValid()) continue;
    const DWORD length = value.TextLength();
    auto* copy = static_cast<wchar_t*>(ZBAlloc((length + 1) * sizeof(wchar_t)));
    if (!copy) ZB_THROW_SYS(L"内存不足");
    std::memcpy(copy, value.Value(), length * sizeof(wchar_t));
    copy[length] = L'\0';
    // Stored at once, so that GetVersionInfo's FreeAll releases it if a later string fails.
    version->strings[i] = copy;
  }
}

BOOL ZBRCFromFile::GetVersionInfo(ZBVersionStrings* version) {
  version->FreeAll();
  try {
    RequireAttached();
    // The state moves forward with the work: absent until a resource is found, damaged while it is
    // read, done at the end. An application error keeps the stage reached; other kinds reset it to
    // ZBSTATE_NONE.
    version->state = ZBSTATE_ABSENT;
    ReadVersion(version);
    version->state = ZBSTATE_DONE;
    return TRUE;
  } catch (THREADERRORTYPE kind) {
    version->FreeAll();
    if (kind != ZBE_APP) version->state = ZBSTATE_NONE;
    return FALSE;
  }
}

BOOL ZBRCFromFile::GetResourceData(LPCWSTR type, LPCWSTR name, WORD language, void* buffer, DWORD* size) {
  return ZBCallBoundary([&] {
    RequireAttached();
    // A string that begins with '%' is written "%%..." so that it is not taken for an id.
    auto part = [](LPCWSTR value, wchar_t* out, size_t capacity) {
      // The number 10 becomes "%10" and the string "%x" becomes "%%x", which ParsePath turns back
      // into an id and a name.
      if (IS_INTRESOURCE(value)) return swprintf(out, capacity, L"%%%u", static_cast<unsigned>(LOWORD(value)));
      return swprintf(out, capacity, value[0] == L'%' ? L"%%%ls" : L"%ls", value);
    };
    wchar_t typePart[kMaxPathChars], namePart[kMaxPathChars], path[kMaxPathChars];
    if (part(type, typePart, kMaxPathChars) < 0 || part(name, namePart, kMaxPathChars) < 0 ||
        swprintf(path, kMaxPathChars, L"/%ls/%ls", typePart, namePart) < 0)
      ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"缓冲区不足");
    HitArray hits;
    int count = 0;
    const ZBResourceHit* hit = FindAndChoose(path, language, hits.Get(), &count);
    hits.SetCount(count);
    if (!hit) ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到Zyn签名资源");
    const IMAGE_RESOURCE_DATA_ENTRY data = ReadDataEntry(*hit);
    // A size query ends here, before the data's RVA is mapped, so it can succeed where the read
    // itself would fail.
    if (!buffer) {
      *size = data.Size;
      return;
    }
    // *size keeps the caller's capacity in this case; the needed size comes from a call with a
    // null buffer.
    if (*size < data.Size) ZB_THROW_APP(ZBAPP_BUFFER_SMALL, L"缓冲区不足");
    const LONGLONG offset = m_mapper->RvaToOffset(data.OffsetToData);
    if (offset <= 0) ZB_THROW_APP(ZBAPP_BAD_DATA, L"资源偏移无效");
    ReadBytes(buffer, data.Size, static_cast<ULONGLONG>(offset));
    *size = data.Size;
  });
}
