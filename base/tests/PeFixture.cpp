/*
 * Turns what a test describes through PeBuilder into the bytes of a PE32 or PE32+ file, and moves
 * such bytes to disk and back. The setters record data; Build then appends the generated sections,
 * each made for the RVA that follows the section before it, and writes headers, section data and
 * overlay into one vector. HeaderSize, SectionRva and NextRva share one layout rule, and the
 * generated contents embed addresses based on it, so these must change together. The section
 * builders reserve their tables in a Blob first and fill them in once the offsets are known. Build
 * also renews m_offsets, so Offsets describes the latest image.
 */
#include "PeFixture.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace zbtest {

namespace {

// Appends values to a byte vector; offsets are relative to its start.
class Blob {
 public:
  Bytes& bytes() { return m_bytes; }
  DWORD size() const { return static_cast<DWORD>(m_bytes.size()); }
  template <class T>
  void Put(const T& value) {
    // Copies the value's memory as it is, so numbers land in little-endian order and a struct
    // brings its own padding along.
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    m_bytes.insert(m_bytes.end(), p, p + sizeof(T));
  }
  void PutBytes(const Bytes& data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
  void PutString(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
  }
  void PutWide(const std::wstring& text, bool terminator) {
    // Cut to 16 bits per character, the UTF-16 unit that PE resources store.
    for (wchar_t c : text) Put<WORD>(static_cast<WORD>(c));
    if (terminator) Put<WORD>(0);
  }
  void Align(DWORD alignment) {
    while (m_bytes.size() % alignment) m_bytes.push_back(0);
  }
  // Overwrites bytes that exist already and never grows the vector, unlike Poke in the header, so
  // the place must have been reserved by a resize or an earlier Put.
  template <class T>
  void PokeAt(DWORD offset, const T& value) {
    memcpy(m_bytes.data() + offset, &value, sizeof(T));
  }

 private:
  Bytes m_bytes;
};

// One block of a version resource: header, key, value, children, each on a 4-byte boundary.
Bytes VersionNode(const std::wstring& key, const Bytes& value, WORD valueLength, WORD type,
                  const std::vector<Bytes>& children) {
  Blob node;
  // Placeholder for the block's length, known only once the children are in; the last PokeAt fills
  // it.
  node.Put<WORD>(0);
  node.Put<WORD>(valueLength);
  node.Put<WORD>(type);
  node.PutWide(key, true);
  node.Align(4);
  node.PutBytes(value);
  for (const Bytes& child : children) {
    // The padding goes in before a child, not after it, so a child's own length leaves out the gap
    // that follows it while the parent's length includes it.
    node.Align(4);
    node.PutBytes(child);
  }
  node.PokeAt<WORD>(0, static_cast<WORD>(node.size()));
  return node.bytes();
}

Bytes WideBytes(const std::wstring& text) {
  Blob blob;
  blob.PutWide(text, true);
  return blob.bytes();
}

bool ResIdLess(const PeResId& a, const PeResId& b) {
  // Reached only when exactly one of the two has a name. The PE format wants named entries ahead
  // of numbered ones in a directory, and BuildResources relies on this order when it counts them.
  if (a.name.empty() != b.name.empty()) return !a.name.empty();  // named entries first
  return a.name.empty() ? a.id < b.id : a.name < b.name;
}

bool ResIdEqual(const PeResId& a, const PeResId& b) { return a.name == b.name && a.id == b.id; }

}  // namespace

Bytes BuildVersionResource(const PeVersionInfo& info) {
  VS_FIXEDFILEINFO fixed = info.fixed;
  // A zero signature means the caller left the fixed block's identity unset; a signature of the
  // caller's own is kept together with its structure version, so a test can build a bad one.
  if (fixed.dwSignature == 0) {
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x10000;
  }
  Bytes fixedBytes(sizeof(fixed));
  memcpy(fixedBytes.data(), &fixed, sizeof(fixed));
  std::vector<Bytes> children;
  if (!info.stringTables.empty()) {
    std::vector<Bytes> tables;
    for (const auto& table : info.stringTables) {
      std::vector<Bytes> strings;
      for (const auto& entry : table.second) {
        // Text values count their length in characters with the terminator, not in bytes: "1.0"
        // gives 4 although it takes 8 bytes. The binary values below, with type 0, count bytes
        // instead.
        strings.push_back(VersionNode(entry.first, WideBytes(entry.second),
                                      static_cast<WORD>(entry.second.size() + 1), 1, {}));
      }
      tables.push_back(VersionNode(table.first, {}, 0, 1, strings));
    }
    children.push_back(VersionNode(L"StringFileInfo", {}, 0, 1, tables));
  }
  if (!info.translations.empty()) {
    Blob pairs;
    for (const auto& t : info.translations) {
      pairs.Put<WORD>(t.first);
      pairs.Put<WORD>(t.second);
    }
    // One Translation block holds all the pairs side by side, four bytes each, so two translations
    // give a value length of 8.
    Bytes var = VersionNode(L"Translation", pairs.bytes(), static_cast<WORD>(pairs.size()), 0, {});
    children.push_back(VersionNode(L"VarFileInfo", {}, 0, 1, {var}));
  }
  return VersionNode(info.rootKey, fixedBytes, sizeof(fixed), 0, children);
}

PeBuilder::PeBuilder(bool pe32Plus)
    : machine(pe32Plus ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386), m_pe32Plus(pe32Plus) {
  if (pe32Plus) characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LARGE_ADDRESS_AWARE;
}

// Sections belong before the first Build: the count of user sections is taken from the whole list,
// which holds the generated ones too after a build. The returned index stays valid because
// generated sections come after the user's.
size_t PeBuilder::AddSection(const std::string& name, DWORD sectionCharacteristics, Bytes data, DWORD virtualSize) {
  m_sections.push_back({name, sectionCharacteristics, std::move(data), virtualSize});
  m_userSections = m_sections.size();
  return m_userSections - 1;
}

// Keeps the section index instead of an RVA, since later imports or sections can enlarge the
// headers and shift every section; Build works out the address. The last call of SetEntry or
// SetEntryRva wins.
void PeBuilder::SetEntry(size_t index, DWORD offset) {
  m_entryInSection = true;
  m_entrySection = index;
  m_entry = offset;
}

void PeBuilder::SetEntryRva(DWORD rva) {
  m_entryInSection = false;
  m_entry = rva;
}

void PeBuilder::AddImport(const std::string& dll, std::vector<PeImport> functions) {
  m_imports.emplace_back(dll, std::move(functions));
}

void PeBuilder::SetExports(PeExports exports) {
  m_hasExports = true;
  m_exports = std::move(exports);
}

void PeBuilder::AddResource(PeResId type, PeResId name, WORD language, Bytes data) {
  m_resources.push_back({std::move(type), std::move(name), language, std::move(data)});
}

void PeBuilder::SetTls(std::vector<ULONGLONG> callbacks, ULONGLONG callbacksVa) {
  m_hasTls = true;
  m_tlsCallbacks = std::move(callbacks);
  m_tlsCallbacksVa = callbacksVa;
}

void PeBuilder::SetOverlay(Bytes overlay) { m_overlay = std::move(overlay); }

// Counts the generated sections from the recorded data, not from m_sections, so the result is the
// same before and after they are appended. With the defaults, a PE32 file with one section needs
// 0x80 + 4 + 20 + 224 + 40 = 0x1A0 bytes, rounded up to 0x200.
DWORD PeBuilder::HeaderSize() const {
  const DWORD optional = sizeOfOptionalHeader ? sizeOfOptionalHeader
                                              : (m_pe32Plus ? sizeof(IMAGE_OPTIONAL_HEADER64) : sizeof(IMAGE_OPTIONAL_HEADER32));
  const size_t generated = (!m_imports.empty()) + m_hasExports + (!m_resources.empty()) + m_hasTls;
  const size_t count = m_userSections + generated;
  return Align(static_cast<DWORD>(peOffset + 4 + sizeof(IMAGE_FILE_HEADER) + optional + 40 * count), fileAlignment);
}

// Start of the section about to be appended. It must agree with SectionRva for the same position,
// or the addresses inside a generated section would not match its header.
DWORD PeBuilder::NextRva() const {
  if (m_sections.empty()) return Align(HeaderSize(), sectionAlignment);
  const Section& last = m_sections.back();
  const DWORD size = last.virtualSize ? last.virtualSize : static_cast<DWORD>(last.data.size());
  return SectionRva(m_sections.size() - 1) + Align(size ? size : 1, sectionAlignment);
}

// Walks the sections before the index and adds their aligned sizes. With the default alignment the
// first one starts at 0x1000, and after 0x300 bytes of data the next starts at 0x2000.
DWORD PeBuilder::SectionRva(size_t index) const {
  DWORD rva = Align(HeaderSize(), sectionAlignment);
  for (size_t i = 0; i < index; ++i) {
    const Section& s = m_sections[i];
    const DWORD size = s.virtualSize ? s.virtualSize : static_cast<DWORD>(s.data.size());
    // An empty section counts as one byte and so takes a full alignment unit; otherwise it would
    // share its RVA with the next section.
    rva += Align(size ? size : 1, sectionAlignment);
  }
  return rva;
}

// Works in two passes: the first gives every table and string an offset, the second writes them.
// The order is descriptors, lookup tables, address tables, hint and name entries, DLL names. For
// one PE32 import by name the lookup table starts at 40, the address table at 48 and the hint at
// 56.
Bytes PeBuilder::BuildImports(DWORD rva) const {
  const DWORD thunk = m_pe32Plus ? 8 : 4;
  const size_t modules = m_imports.size();
  std::vector<DWORD> lookup(modules), address(modules), dllName(modules);
  std::vector<std::vector<DWORD>> hintName(modules);
  // The extra descriptor stays zero and ends the list; the extra thunk per module below does the
  // same for its table.
  DWORD at = static_cast<DWORD>((modules + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR));
  for (size_t m = 0; m < modules; ++m) {
    lookup[m] = at;
    at += static_cast<DWORD>((m_imports[m].second.size() + 1) * thunk);
  }
  for (size_t m = 0; m < modules; ++m) {
    address[m] = at;
    at += static_cast<DWORD>((m_imports[m].second.size() + 1) * thunk);
  }
  for (size_t m = 0; m < modules; ++m) {
    for (const PeImport& f : m_imports[m].second) {
      // An import by ordinal also gets an entry here, though it takes no space, so that
      // hintName[m][f] keeps matching function f.
      hintName[m].push_back(at);
      // Two bytes of hint, the name and its terminator, rounded up to an even size: a name of 12
      // characters needs 15 bytes and takes 16.
      if (!f.name.empty()) at += static_cast<DWORD>((2 + f.name.size() + 1 + 1) & ~1u);
    }
  }
  for (size_t m = 0; m < modules; ++m) {
    dllName[m] = at;
    at += static_cast<DWORD>(m_imports[m].first.size() + 1);
  }
  Blob out;
  // Zero-filled to the final size, which supplies the terminators and padding and lets the pokes
  // below stay in range.
  out.bytes().resize(at);
  for (size_t m = 0; m < modules; ++m) {
    IMAGE_IMPORT_DESCRIPTOR d = {};
    // With firstThunkOnly the lookup table is still written, but nothing points to it; a reader
    // has to use the address table.
    d.OriginalFirstThunk = firstThunkOnly ? 0 : rva + lookup[m];
    d.Name = rva + dllName[m];
    d.FirstThunk = rva + address[m];
    out.PokeAt(static_cast<DWORD>(m * sizeof(d)), d);
    const auto& functions = m_imports[m].second;
    for (size_t f = 0; f < functions.size(); ++f) {
      ULONGLONG value;
      if (functions[f].name.empty()) {
        value = functions[f].ordinal | (m_pe32Plus ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32);
      } else {
        value = rva + hintName[m][f];
        out.PokeAt<WORD>(hintName[m][f], functions[f].hint);
        memcpy(out.bytes().data() + hintName[m][f] + 2, functions[f].name.c_str(), functions[f].name.size() + 1);
      }
      // Both tables get the same value, as in a file not yet loaded. Copying only the thunk's size
      // takes the low four bytes for PE32, which hold the whole value there.
      for (DWORD table : {lookup[m], address[m]}) memcpy(out.bytes().data() + table + f * thunk, &value, thunk);
    }
    memcpy(out.bytes().data() + dllName[m], m_imports[m].first.c_str(), m_imports[m].first.size() + 1);
  }
  return out.bytes();
}

// The directory, function, name and ordinal tables have fixed places; the strings are appended
// behind them, and their RVAs are poked back into the name table. Names stay in the caller's
// order, so a test can supply an unsorted table.
Bytes PeBuilder::BuildExports(DWORD rva) const {
  const PeExports& e = m_exports;
  const DWORD functions = sizeof(IMAGE_EXPORT_DIRECTORY);
  const DWORD names = functions + static_cast<DWORD>(e.functionRvas.size() * 4);
  const DWORD ordinals = names + static_cast<DWORD>(e.names.size() * 4);
  Blob out;
  out.bytes().resize(ordinals + e.names.size() * 2);
  const DWORD dllName = out.size();
  out.PutString(e.dllName);
  IMAGE_EXPORT_DIRECTORY d = {};
  d.Name = rva + dllName;
  d.Base = e.base;
  d.NumberOfFunctions = static_cast<DWORD>(e.functionRvas.size());
  d.NumberOfNames = static_cast<DWORD>(e.names.size());
  d.AddressOfFunctions = rva + functions;
  d.AddressOfNames = rva + names;
  d.AddressOfNameOrdinals = rva + ordinals;
  out.PokeAt(0, d);
  for (size_t i = 0; i < e.functionRvas.size(); ++i) out.PokeAt<DWORD>(functions + static_cast<DWORD>(i * 4), e.functionRvas[i]);
  for (size_t i = 0; i < e.names.size(); ++i) {
    const DWORD at = out.size();
    out.PutString(e.names[i].first);
    out.PokeAt<DWORD>(names + static_cast<DWORD>(i * 4), rva + at);
    // The slot index is stored without the base: with base 5, slot 2 is exported as ordinal 7.
    out.PokeAt<WORD>(ordinals + static_cast<DWORD>(i * 2), e.names[i].second);
  }
  return out.bytes();
}

// Directories first (root, types, names, languages), then data entries, names and data.
Bytes PeBuilder::BuildResources(DWORD rva) const {
  std::vector<Resource> sorted = m_resources;
  // Equal types and names must end up side by side, because the grouping below compares only with
  // the last node. The stable sort keeps full duplicates in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Resource& a, const Resource& b) {
    if (!ResIdEqual(a.type, b.type)) return ResIdLess(a.type, b.type);
    if (!ResIdEqual(a.name, b.name)) return ResIdLess(a.name, b.name);
    return a.language < b.language;
  });
  // Tree of indices into `sorted`.
  struct NameNode {
    PeResId id;
    std::vector<size_t> items;
  };
  struct TypeNode {
    PeResId id;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (types.empty() || !ResIdEqual(types.back().id, sorted[i].type)) types.push_back({sorted[i].type, {}});
    auto& names = types.back().names;
    if (names.empty() || !ResIdEqual(names.back().id, sorted[i].name)) names.push_back({sorted[i].name, {}});
    names.back().items.push_back(i);
  }
  // A directory is a 16-byte header and 8 bytes per entry. With a single resource the root is at
  // 0, its type directory at 24, its name directory at 48 and the data entry at 72, so strings and
  // data start at 88.
  auto dirSize = [](size_t entries) { return static_cast<DWORD>(16 + 8 * entries); };
  DWORD at = dirSize(types.size());
  std::vector<DWORD> typeDir, nameDir;
  for (const TypeNode& t : types) {
    typeDir.push_back(at);
    at += dirSize(t.names.size());
  }
  for (const TypeNode& t : types) {
    for (const NameNode& n : t.names) {
      nameDir.push_back(at);
      at += dirSize(n.items.size());
    }
  }
  const DWORD dataEntries = at;
  at += static_cast<DWORD>(16 * sorted.size());
  Blob out;
  out.bytes().resize(at);
  std::map<std::wstring, DWORD> strings;
  // Gives the first half of a directory entry: the number itself, or the high bit plus the offset
  // of a string. Strings are appended on first use and shared afterwards, with a length in front
  // and no terminator.
  auto nameField = [&](const PeResId& id) -> DWORD {
    if (id.name.empty()) return id.id;
    auto found = strings.find(id.name);
    if (found == strings.end()) {
      const DWORD offset = out.size();
      out.Put<WORD>(static_cast<WORD>(id.name.size()));
      out.PutWide(id.name, false);
      found = strings.emplace(id.name, offset).first;
    }
    return 0x80000000u | found->second;
  };
  auto writeDir = [&](DWORD offset, const std::vector<std::pair<DWORD, DWORD>>& entries, size_t named) {
    IMAGE_RESOURCE_DIRECTORY dir = {};
    dir.NumberOfNamedEntries = static_cast<WORD>(named);
    dir.NumberOfIdEntries = static_cast<WORD>(entries.size() - named);
    out.PokeAt(offset, dir);
    for (size_t i = 0; i < entries.size(); ++i) {
      out.PokeAt<DWORD>(offset + 16 + static_cast<DWORD>(8 * i), entries[i].first);
      out.PokeAt<DWORD>(offset + 20 + static_cast<DWORD>(8 * i), entries[i].second);
    }
  };
  std::vector<std::pair<DWORD, DWORD>> rootEntries;
  size_t rootNamed = 0, nameIndex = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    // In the second half of an entry the high bit marks a subdirectory. These offsets count from
    // the section start, not from the image base.
    rootEntries.push_back({nameField(types[t].id), 0x80000000u | typeDir[t]});
    rootNamed += !types[t].id.name.empty();
    std::vector<std::pair<DWORD, DWORD>> typeEntries;
    size_t typeNamed = 0;
    for (const NameNode& n : types[t].names) {
      typeEntries.push_back({nameField(n.id), 0x80000000u | nameDir[nameIndex]});
      typeNamed += !n.id.name.empty();
      std::vector<std::pair<DWORD, DWORD>> languageEntries;
      // No high bit here, as the language level points to a data entry. Its number is the index
      // into `sorted`, the same index the final loop uses to fill it.
      for (size_t item : n.items) languageEntries.push_back({sorted[item].language, dataEntries + static_cast<DWORD>(16 * item)});
      // nameIndex advances over all types without a reset, in the same order in which nameDir was
      // filled.
      writeDir(nameDir[nameIndex++], languageEntries, 0);
    }
    writeDir(typeDir[t], typeEntries, typeNamed);
  }
  writeDir(0, rootEntries, rootNamed);
  for (size_t i = 0; i < sorted.size(); ++i) {
    out.Align(4);
    IMAGE_RESOURCE_DATA_ENTRY entry = {};
    // Unlike the directory offsets this one is an RVA, so the section must end up at the `rva` it
    // was built for. It is taken after the alignment, so it points at the data and not at the
    // padding.
    entry.OffsetToData = rva + out.size();
    entry.Size = static_cast<DWORD>(sorted[i].data.size());
    out.PokeAt(dataEntries + static_cast<DWORD>(16 * i), entry);
    out.PutBytes(sorted[i].data);
  }
  return out.bytes();
}

// Places the directory, a 4-byte index, 4 bytes of raw data and the callback array in a row. The
// array starts at 32 in PE32 and at 48 in PE32+.
Bytes PeBuilder::BuildTls(DWORD rva) const {
  Blob out;
  const DWORD directory = m_pe32Plus ? sizeof(IMAGE_TLS_DIRECTORY64) : sizeof(IMAGE_TLS_DIRECTORY32);
  out.bytes().resize(directory);
  const DWORD index = out.size();
  out.Put<DWORD>(0);
  const DWORD rawData = out.size();
  out.Put<DWORD>(0);
  const DWORD callbacks = out.size();
  for (ULONGLONG cb : m_tlsCallbacks) m_pe32Plus ? out.Put<ULONGLONG>(cb) : out.Put<DWORD>(static_cast<DWORD>(cb));
  // The callback list ends with a zero entry of pointer size, written even when there are no
  // callbacks.
  m_pe32Plus ? out.Put<ULONGLONG>(0) : out.Put<DWORD>(0);
  // TLS fields hold virtual addresses, not RVAs. For PE32 at base 0x400000 and RVA 0x2000, the
  // callback array is at 0x402020.
  const ULONGLONG va = imageBase + rva;
  const ULONGLONG callbacksVa = m_tlsCallbacksVa ? m_tlsCallbacksVa : va + callbacks;
  if (m_pe32Plus) {
    IMAGE_TLS_DIRECTORY64 d = {};
    d.StartAddressOfRawData = va + rawData;
    d.EndAddressOfRawData = va + rawData + 4;
    d.AddressOfIndex = va + index;
    d.AddressOfCallBacks = callbacksVa;
    out.PokeAt(0, d);
  } else {
    IMAGE_TLS_DIRECTORY32 d = {};
    d.StartAddressOfRawData = static_cast<DWORD>(va + rawData);
    d.EndAddressOfRawData = static_cast<DWORD>(va + rawData + 4);
    d.AddressOfIndex = static_cast<DWORD>(va + index);
    d.AddressOfCallBacks = static_cast<DWORD>(callbacksVa);
    out.PokeAt(0, d);
  }
  return out.bytes();
}

void PeBuilder::AddGeneratedSections() {
  // Drops the sections of an earlier build and clears the directories, so Build can run again
  // after a header value has changed.
  m_sections.resize(m_userSections);
  std::fill(std::begin(m_directoryRva), std::end(m_directoryRva), 0);
  std::fill(std::begin(m_directorySize), std::end(m_directorySize), 0);
  constexpr DWORD kData = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ;
  auto generate = [&](const char* name, DWORD flags, int directory, Bytes (PeBuilder::*build)(DWORD) const,
                      DWORD directorySize) {
    // The RVA is read before the push, while the last section is still the one in front of the new
    // one. The contents are then built for exactly this address.
    const DWORD rva = NextRva();
    Bytes data = (this->*build)(rva);
    m_directoryRva[directory] = rva;
    m_directorySize[directory] = directorySize ? directorySize : static_cast<DWORD>(data.size());
    m_sections.push_back({name, flags, std::move(data), 0});
  };
  if (!m_imports.empty()) {
    // The import directory covers just the descriptors with their terminator, while exports and
    // resources pass 0 and cover their whole section.
    generate(".idata", kData | IMAGE_SCN_MEM_WRITE, IMAGE_DIRECTORY_ENTRY_IMPORT, &PeBuilder::BuildImports,
             static_cast<DWORD>((m_imports.size() + 1) * sizeof(IMAGE_IMPORT_DESCRIPTOR)));
  }
  if (m_hasExports) generate(".edata", kData, IMAGE_DIRECTORY_ENTRY_EXPORT, &PeBuilder::BuildExports, 0);
  if (!m_resources.empty()) generate(".rsrc", kData, IMAGE_DIRECTORY_ENTRY_RESOURCE, &PeBuilder::BuildResources, 0);
  if (m_hasTls) {
    generate(".tls", kData | IMAGE_SCN_MEM_WRITE, IMAGE_DIRECTORY_ENTRY_TLS, &PeBuilder::BuildTls,
             m_pe32Plus ? sizeof(IMAGE_TLS_DIRECTORY64) : sizeof(IMAGE_TLS_DIRECTORY32));
  }
}

Bytes PeBuilder::Build() {
  AddGeneratedSections();
  const DWORD headerSize = HeaderSize();
  const WORD optionalSize = sizeOfOptionalHeader ? sizeOfOptionalHeader
                                                 : static_cast<WORD>(m_pe32Plus ? sizeof(IMAGE_OPTIONAL_HEADER64)
                                                                                : sizeof(IMAGE_OPTIONAL_HEADER32));
  m_offsets = PeOffsets{};
  m_offsets.peHeader = peOffset;
  m_offsets.fileHeader = peOffset + 4;
  // Four bytes of signature and 20 of file header precede the optional header; its fixed part is
  // 96 bytes in PE32 and 112 in PE32+.
  m_offsets.optionalHeader = peOffset + 24;
  m_offsets.dataDirectories = m_offsets.optionalHeader + (m_pe32Plus ? 112 : 96);
  m_offsets.sectionTable = m_offsets.optionalHeader + optionalSize;

  Bytes image(headerSize, 0);
  IMAGE_DOS_HEADER dos = {};
  dos.e_magic = IMAGE_DOS_SIGNATURE;
  dos.e_lfanew = static_cast<LONG>(peOffset);
  Poke(image, 0, dos);
  Poke<DWORD>(image, peOffset, IMAGE_NT_SIGNATURE);

  DWORD raw = headerSize;
  DWORD imageSize = Align(headerSize, sectionAlignment);
  for (size_t i = 0; i < m_sections.size(); ++i) {
    const Section& s = m_sections[i];
    IMAGE_SECTION_HEADER h = {};
    // A name of eight characters fills the field with no terminator; a longer one is cut, and a
    // shorter one is followed by the zeros of the header.
    memcpy(h.Name, s.name.c_str(), std::min<size_t>(s.name.size(), IMAGE_SIZEOF_SHORT_NAME));
    h.Misc.VirtualSize = s.virtualSize ? s.virtualSize : static_cast<DWORD>(s.data.size());
    h.VirtualAddress = SectionRva(i);
    h.SizeOfRawData = Align(static_cast<DWORD>(s.data.size()), fileAlignment);
    // A section without data takes no room in the file and gets pointer 0, and `raw` stays put for
    // the next one.
    h.PointerToRawData = h.SizeOfRawData ? raw : 0;
    h.Characteristics = s.characteristics;
    Poke(image, m_offsets.sectionTable + 40 * i, h);
    m_offsets.sectionRvas.push_back(h.VirtualAddress);
    m_offsets.sectionRaw.push_back(h.PointerToRawData);
    if (h.SizeOfRawData) {
      image.resize(raw + h.SizeOfRawData, 0);
      std::copy(s.data.begin(), s.data.end(), image.begin() + raw);
      raw += h.SizeOfRawData;
    }
    // Each pass overwrites the last, leaving the aligned end of the final section. Without
    // sections the aligned header size remains.
    imageSize = h.VirtualAddress + Align(h.Misc.VirtualSize ? h.Misc.VirtualSize : 1, sectionAlignment);
  }
  m_offsets.imageEnd = raw;

  IMAGE_FILE_HEADER file = {};
  file.Machine = machine;
  file.NumberOfSections = static_cast<WORD>(m_sections.size());
  file.TimeDateStamp = timeDateStamp;
  file.SizeOfOptionalHeader = optionalSize;
  file.Characteristics = characteristics;
  Poke(image, m_offsets.fileHeader, file);

  // For a code section first in the file and offset 0x10 this gives 0x1010; with no entry set it
  // is 0.
  const DWORD entry = m_entryInSection ? SectionRva(m_entrySection) + m_entry : m_entry;
  // Generic because the two optional headers share these field names but differ in the width of
  // some, such as ImageBase.
  auto fill = [&](auto& optional) {
    optional.AddressOfEntryPoint = entry;
    optional.ImageBase = static_cast<decltype(optional.ImageBase)>(imageBase);
    optional.SectionAlignment = sectionAlignment;
    optional.FileAlignment = fileAlignment;
    optional.MajorOperatingSystemVersion = 5;
    optional.MajorSubsystemVersion = 5;
    optional.SizeOfImage = sizeOfImage ? sizeOfImage : imageSize;
    optional.SizeOfHeaders = headerSize;
    optional.CheckSum = checkSum;
    optional.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    optional.SizeOfStackReserve = 0x100000;
    optional.SizeOfStackCommit = 0x1000;
    optional.SizeOfHeapReserve = 0x100000;
    optional.SizeOfHeapCommit = 0x1000;
    optional.NumberOfRvaAndSizes = numberOfRvaAndSizes;
    for (int d = 0; d < 16; ++d) {
      optional.DataDirectory[d].VirtualAddress = m_directoryRva[d];
      optional.DataDirectory[d].Size = m_directorySize[d];
    }
    Bytes bytes(sizeof(optional));
    memcpy(bytes.data(), &optional, sizeof(optional));
    // A smaller sizeOfOptionalHeader cuts the header short, so that it does not overwrite the
    // section table written above; a larger one leaves zeros behind it.
    bytes.resize(std::min<size_t>(bytes.size(), optionalSize));
    std::copy(bytes.begin(), bytes.end(), image.begin() + m_offsets.optionalHeader);
  };
  if (m_pe32Plus) {
    IMAGE_OPTIONAL_HEADER64 optional = {};
    optional.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    fill(optional);
  } else {
    IMAGE_OPTIONAL_HEADER32 optional = {};
    optional.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    fill(optional);
  }
  image.insert(image.end(), m_overlay.begin(), m_overlay.end());
  return image;
}

TempFile::TempFile(const Bytes& bytes, const wchar_t* suffix) {
  static std::atomic<unsigned> counter{0};
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // The process id keeps test processes running at once apart, and the atomic counter keeps the
  // objects within one process apart.
  m_path = std::wstring(folder) + L"zbt" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(counter++) + suffix;
  HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a temporary file");
  DWORD written = 0;
  const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot write a temporary file");
}

// The file should have no open handle by now. ParsedImage declares its TempFile first, so its
// parser and handle are destroyed before this runs.
TempFile::~TempFile() { DeleteFileW(m_path.c_str()); }

// Gives an empty vector when opening, sizing or reading fails, which looks the same as an empty
// file. A short read shortens the result to the bytes received.
Bytes ReadWholeFile(const std::wstring& path) {
  const ZynKernelHandle file(ZBOpenForRead(path.c_str()));
  Bytes bytes;
  if (!file) return bytes;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) return bytes;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
  bytes.resize(read);
  return bytes;
}

std::string Utf8(const std::wstring& text) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // embedded zeros survive; an empty text gives size 0 and an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace zbtest
