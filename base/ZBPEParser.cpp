// ZBPEParser: opening, validation and address mapping.
#include "ZBPEParser.h"

#include <cstring>

namespace {

// Turns a file handle into checked header tables and answers address questions from them. Open
// runs ParseHeaders, which reads and checks from the DOS header to the section table and moves
// m_format along, so that a throw leaves the code of the stage reached. Later steps rely on
// earlier ones: the header checks bound the section count and exclude zero alignments, and the
// section checks establish the ascending order that MapRva searches by. Queries then use the
// stored tables and mostly refuse or answer empty unless the format is ZBPE_VALID.
constexpr WORD kMz = 0x5A4D;
constexpr WORD kSignaturePe = 0x4550;
constexpr WORD kSignatureNe = 0x454E;
constexpr WORD kSignatureLe = 0x454C;
constexpr DWORD kPe32OptionalSize = 224;
constexpr DWORD kPe32PlusOptionalSize = 240;
constexpr DWORD kMaxSizeOfImage = 0x77000000;
constexpr DWORD kMaxFirstSectionRva = 0x10000;

// Subtracting 1 flips the lowest set bit and those below it: 0x1000 & 0xFFF is 0, while 0x1800 &
// 0x17FF leaves 0x1000. Zero passes too, so callers must exclude it themselves.
bool IsPowerOfTwoOrZero(DWORD v) { return (v & (v - 1)) == 0; }

// Does not return, which is why the switch cases in ParseHeaders need no break after it. The text
// goes in as an argument of %ls, so a percent sign in it is not read as a format.
[[noreturn]] void Damaged(const char* file, unsigned line, const wchar_t* message) {
  ZBThrowAppError(file, line, ZBAPP_BAD_DATA, L"%ls", message);
}
#define ZB_DAMAGED(message) Damaged(__FILE__, __LINE__, message)

// The PE32 optional header in the PE32+ layout (BaseOfData dropped, 64-bit fields widened).
IMAGE_OPTIONAL_HEADER64 Widen(const IMAGE_OPTIONAL_HEADER32& h) {
  IMAGE_OPTIONAL_HEADER64 w = {};
  w.Magic = h.Magic;
  w.MajorLinkerVersion = h.MajorLinkerVersion;
  w.MinorLinkerVersion = h.MinorLinkerVersion;
  w.SizeOfCode = h.SizeOfCode;
  w.SizeOfInitializedData = h.SizeOfInitializedData;
  w.SizeOfUninitializedData = h.SizeOfUninitializedData;
  w.AddressOfEntryPoint = h.AddressOfEntryPoint;
  w.BaseOfCode = h.BaseOfCode;
  w.ImageBase = h.ImageBase;
  w.SectionAlignment = h.SectionAlignment;
  w.FileAlignment = h.FileAlignment;
  w.MajorOperatingSystemVersion = h.MajorOperatingSystemVersion;
  w.MinorOperatingSystemVersion = h.MinorOperatingSystemVersion;
  w.MajorImageVersion = h.MajorImageVersion;
  w.MinorImageVersion = h.MinorImageVersion;
  w.MajorSubsystemVersion = h.MajorSubsystemVersion;
  w.MinorSubsystemVersion = h.MinorSubsystemVersion;
  w.Win32VersionValue = h.Win32VersionValue;
  w.SizeOfImage = h.SizeOfImage;
  w.SizeOfHeaders = h.SizeOfHeaders;
  w.CheckSum = h.CheckSum;
  w.Subsystem = h.Subsystem;
  w.DllCharacteristics = h.DllCharacteristics;
  w.SizeOfStackReserve = h.SizeOfStackReserve;
  w.SizeOfStackCommit = h.SizeOfStackCommit;
  w.SizeOfHeapReserve = h.SizeOfHeapReserve;
  w.SizeOfHeapCommit = h.SizeOfHeapCommit;
  w.LoaderFlags = h.LoaderFlags;
  w.NumberOfRvaAndSizes = h.NumberOfRvaAndSizes;
  // Both layouts have 16 directory entries of the same type, so the table can be copied whole.
  memcpy(w.DataDirectory, h.DataDirectory, sizeof(w.DataDirectory));
  return w;
}

}  // namespace

ZBPEParser::ZBPEParser() = default;

ZBPEParser::~ZBPEParser() { Close(); }

BOOL ZBPEParser::Open(HANDLE file, BOOL hashWhileReading) {
  m_format = ZBPE_NONE;
  if (m_file != INVALID_HANDLE_VALUE) Close();
  m_file = file;
  m_hashWhileReading = hashWhileReading;
  try {
    ParseHeaders();
    return TRUE;
  } catch (THREADERRORTYPE kind) {
    // An APP failure means the file was readable but is not an acceptable PE. The parser stays
    // open with m_format telling why; other failures close it.
    if (kind == ZBE_APP) return TRUE;
    Close();
    return FALSE;
  }
}

DWORD ZBPEParser::GetFormat() const { return m_file == INVALID_HANDLE_VALUE ? ZBPE_NONE : m_format; }

// Forgets the handle without closing it, as it belongs to the caller. The names are freed before
// the count that bounds the loop is reset.
void ZBPEParser::Close() {
  m_file = INVALID_HANDLE_VALUE;
  m_format = ZBPE_NONE;
  m_window.reset();
  m_windowLength = 0;
  for (DWORD i = 0; i < m_sectionCount; ++i) m_sectionNames[i].Free();
  m_sectionCount = 0;
}

void ZBPEParser::ParseHeaders() {
  if (GetFileType(m_file) != FILE_TYPE_DISK) ZB_DAMAGED(L"指定文件不是一个磁盘文件");
  if (SetFilePointer(m_file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) ZB_THROW_SYS(L"移动文件指针失败");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_file, &size)) ZB_THROW_SYS(L"GetFileSizeEx()失败");
  m_fileSize = static_cast<ULONGLONG>(size.QuadPart);
  m_md5.Init();
  m_fileMd5Taken = false;
  m_imageInOrder = false;
  m_window.reset(static_cast<BYTE*>(ZBAlloc(kWindowSize)));
  if (!m_window) ZB_THROW_SYS(L"申请内存失败");
  m_windowLength = 0;
  m_windowStart = m_hashedUpTo = m_nextOffset = 0;

  WORD mz = 0;
  DWORD got = 0;
  if (!ReadFile(m_file, &mz, sizeof(mz), &got, nullptr)) ZB_THROW_SYS(L"ReadFile() 失败");
  if (got != sizeof(mz) || mz != kMz) ZB_DAMAGED(L"DOS头缺失");
  ReadWindowed(&m_dosHeader, 0, sizeof(m_dosHeader));

  const DWORD peOffset = static_cast<DWORD>(m_dosHeader.e_lfanew);
  // There must be room for the four signature bytes: an offset of 128 in a 100-byte file gives 132
  // > 100, so the file is taken for a plain DOS program.
  if (static_cast<DWORD>(peOffset + 4) > m_fileSize) {
    m_format = ZBPE_DOS;
    ZB_DAMAGED(L"DOS格式的可执行程序");
  }
  DWORD signature = 0;
  ReadWindowed(&signature, peOffset, sizeof(signature));
  // NE and LE signatures are two bytes long, so the low word decides; for PE the high word must be
  // zero as well. If it is not, the format stays ZBPE_NONE.
  switch (LOWORD(signature)) {
    case kSignatureLe:
      m_format = ZBPE_LE;
      ZB_DAMAGED(L"LE格式的可执行程序");
    case kSignatureNe:
      m_format = ZBPE_NE;
      ZB_DAMAGED(L"NE格式的可执行程序");
    case kSignaturePe:
      if (HIWORD(signature) != 0) ZB_DAMAGED(L"PE标志缺失");
      break;
    default:
      m_format = ZBPE_DOS;
      ZB_DAMAGED(L"DOS格式的可执行程序");
  }

  // From here until ZBPE_VALID is set, a failed check leaves the file marked as damaged, except
  // that an unsupported machine gets its own code.
  m_format = ZBPE_DAMAGED;
  ReadWindowed(&m_fileHeader, peOffset + 4ULL, sizeof(m_fileHeader));
  const WORD machine = m_fileHeader.Machine;
  if (machine != IMAGE_FILE_MACHINE_I386 && machine != IMAGE_FILE_MACHINE_IA64 && machine != IMAGE_FILE_MACHINE_AMD64) {
    m_format = ZBPE_MACHINE;
    ZB_DAMAGED(L"不支持非i386格式的可执行程序");
  }
  // 24 is the 4-byte signature plus the 20-byte file header.
  ReadOptionalHeader(peOffset + 24ULL);
  CheckHeaders();
  // The table starts where the file's own SizeOfOptionalHeader says, even if that differs from the
  // standard size. CheckHeaders must have run before, as it limits the number of entries read into
  // m_sections.
  ReadSectionTable(peOffset + 24ULL + m_fileHeader.SizeOfOptionalHeader);
  CheckSections();
  NameSections();
  LocateDirectories();
  // CheckSections has refused an empty table, so the index is valid. With raw data at 8192 of 1024
  // bytes in a 10,000-byte file, the end is 9216 and the overlay 784 bytes.
  const IMAGE_SECTION_HEADER& last = m_sections[m_sectionCount - 1];
  const ULONGLONG end = static_cast<ULONGLONG>(last.PointerToRawData) + last.SizeOfRawData;
  m_overlaySize = m_fileSize > end ? m_fileSize - end : 0;
  m_format = ZBPE_VALID;
  StartImageInOrder();
}

void ZBPEParser::ReadOptionalHeader(ULONGLONG offset) {
  WORD magic = 0;
  ReadWindowed(&magic, offset, sizeof(magic));
  DWORD limit = 0;
  if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    limit = kPe32OptionalSize;
  } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    limit = kPe32PlusOptionalSize;
  } else {
    ZB_DAMAGED(L"PE标志字不是可执行程序");
  }
  m_magic = magic;
  // Zeroing first makes fields that a short header does not store read as 0. A PE32 header of 96
  // bytes ends before the directories, so all of them count as empty.
  memset(&m_stored, 0, sizeof(m_stored));
  const DWORD stored = m_fileHeader.SizeOfOptionalHeader;
  // Limits the read to the layout's size: a stored size of 512 reads 224 bytes for PE32.
  ReadWindowed(m_stored.bytes, offset, stored < limit ? stored : limit);
  m_optional = IsPe32Plus() ? m_stored.pe64 : Widen(m_stored.pe32);
  // Points into the widened copy, so later code indexes directories the same way for PE32 and
  // PE32+.
  m_directories = m_optional.DataDirectory;
  const DWORD count = m_optional.NumberOfRvaAndSizes;
  // The file's count can exceed the table: 32 becomes 16, while 10 stays 10.
  m_directoryCount = count < kMaxDirectories ? count : kMaxDirectories;
  m_entryPoint = m_optional.AddressOfEntryPoint;
  m_sectionAlignment = m_optional.SectionAlignment;
  m_fileAlignment = m_optional.FileAlignment;
  m_sizeOfImage = m_optional.SizeOfImage;
  m_imageBase = m_optional.ImageBase;
}

void ZBPEParser::CheckHeaders() const {
  const LONG peOffset = m_dosHeader.e_lfanew;
  const DWORD sa = m_sectionAlignment;
  const DWORD fa = m_fileAlignment;
  if (peOffset % 4 != 0) ZB_DAMAGED(L"PE头偏移不合法");
  if (static_cast<LONGLONG>(peOffset) + 888 > 0x7FFFFFFF) ZB_DAMAGED(L"PE头溢出");
  // Taken unsigned, so that a negative offset cannot pass as a small one.
  if (static_cast<ULONGLONG>(static_cast<DWORD>(peOffset)) + 248 > 4096) ZB_DAMAGED(L"PE头超过页大小");
  if (!(m_fileHeader.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE)) ZB_DAMAGED(L"文件属性不可执行");
  if (m_fileHeader.NumberOfSections > kMaxSections) ZB_DAMAGED(L"节数量太多");
  // Must be tested on its own because the power-of-two test accepts 0. A zero section alignment is
  // caught below by being smaller than the file alignment. CheckSections divides by both.
  if (fa == 0) ZB_DAMAGED(L"文件对齐为不合法的0");
  if (!IsPowerOfTwoOrZero(sa)) ZB_DAMAGED(L"节对齐不合法");
  if (!IsPowerOfTwoOrZero(fa)) ZB_DAMAGED(L"文件对齐不合法");
  if (sa < fa) ZB_DAMAGED(L"节对齐小于文件对齐不合法");
  if (m_sizeOfImage > kMaxSizeOfImage) ZB_DAMAGED(L"映像长度超过允许的最大范围");
  // The low 12 bits must be clear: 0x400000 passes, 0x400800 does not.
  if (m_imageBase & 0xFFF) ZB_DAMAGED(L"无效的基地址");
  if (m_optional.SizeOfHeaders >= m_sizeOfImage) ZB_DAMAGED(L"文件头超过了映像尺寸");
}

void ZBPEParser::ReadSectionTable(ULONGLONG offset) {
  m_sectionCount = m_fileHeader.NumberOfSections;  // at most kMaxSections, checked
  ReadWindowed(m_sections, offset, m_sectionCount * sizeof(IMAGE_SECTION_HEADER));
}

// The sections must follow each other in ascending order without gaps, lie inside the file and
// cover SizeOfImage exactly. SA >= FA >= 1 here (header checks).
void ZBPEParser::CheckSections() const {
  const ULONGLONG sa = m_sectionAlignment;
  const ULONGLONG fa = m_fileAlignment;
  if (m_sectionCount == 0) ZB_DAMAGED(L"映像总尺寸过大");  // SizeOfImage > SizeOfHeaders: one page at least
  const DWORD firstRva = m_sections[0].VirtualAddress;
  if (firstRva > kMaxFirstSectionRva) ZB_DAMAGED(L"首节地址无效");
  // Rounded up, then compared with the first section's address in the loop, so an unaligned first
  // section fails there.
  ULONGLONG expected = (firstRva + sa - 1) / sa * sa;
  // Alignment units left for sections. With SA 0x1000, SizeOfImage 0x5000 and a first section at
  // 0x1000 this is 5 - 1 = 4; virtual sizes 0x1800, 0x400 and 0x200 use 2, 1 and 1 and end at 0.
  // It is signed because a first section beyond the image makes it negative, which the first pass
  // then rejects.
  LONGLONG pages = static_cast<LONGLONG>((m_sizeOfImage + sa - 1) / sa) - static_cast<LONGLONG>(expected / sa);
  for (DWORD i = 0; i < m_sectionCount; ++i) {
    const IMAGE_SECTION_HEADER& s = m_sections[i];
    // Summed in 64 bits, so two large 32-bit fields cannot wrap and pass the tests below.
    const ULONGLONG rawEnd = static_cast<ULONGLONG>(s.PointerToRawData) + s.SizeOfRawData;
    if (rawEnd > 0xFFFFFFFFULL) ZB_DAMAGED(L"节的文件偏移头溢出");
    if (rawEnd > m_fileSize) ZB_DAMAGED(L"节的文件块溢出");
    if (s.VirtualAddress != expected) ZB_DAMAGED(L"节的虚拟地址非法");
    // A virtual size of 0 falls back to the raw size; both being 0 is an error.
    const DWORD size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
    if (size == 0) ZB_DAMAGED(L"节的大小无效");
    // The cast is the test: 0xFFFFF800 + 0xFFF wraps to 0x7FF in 32 bits, which is below the size.
    if (static_cast<DWORD>(size + sa - 1) <= size) ZB_DAMAGED(L"节的大小溢出");
    const ULONGLONG k = (size + sa - 1) / sa;
    if (static_cast<LONGLONG>(k) > pages) ZB_DAMAGED(L"映像总尺寸不正确");
    pages -= static_cast<LONGLONG>(k);
    expected += k * sa;
    // Cut to 32 bits on purpose of the comparison: an end of 0xFFFFFF00 with FA 0x200 rounds up to
    // 0x100000000, becomes 0 and so falls below the start.
    const DWORD alignedEnd = static_cast<DWORD>((fa + rawEnd - 1) / fa * fa);
    if (alignedEnd < s.PointerToRawData) ZB_DAMAGED(L"节的文件块对齐溢出");
  }
  if (pages > 0) ZB_DAMAGED(L"映像总尺寸过大");
}

void ZBPEParser::NameSections() {
  for (DWORD i = 0; i < m_sectionCount; ++i) {
    // The header field need not end in a NUL when all eight bytes are used; the ninth, zero byte
    // supplies it.
    char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
    memcpy(name, m_sections[i].Name, IMAGE_SIZEOF_SHORT_NAME);
    try {
      m_sectionNames[i].AssignAnsi(name);
    } catch (THREADERRORTYPE) {
      ZB_THROW_ALLOC_FAILED();
    }
    m_sectionNameTable[i] = m_sectionNames[i].c_str() ? m_sectionNames[i].c_str() : L"";
  }
}

void ZBPEParser::LocateDirectories() {
  for (Location& location : m_locations) location = {kNoSection, 0, 0};
  // Runs one past the directories: the slot at m_directoryCount, not a fixed slot 16, holds the
  // entry point. With 10 directories it is m_locations[10], where GetEntrySection looks for it.
  for (DWORD i = 0; i <= m_directoryCount; ++i) {
    const bool entryPoint = i == m_directoryCount;
    // An empty directory keeps the initial kNoSection, which DirectoryOffset treats as having no
    // place.
    if (!entryPoint && m_directories[i].Size == 0) continue;
    const DWORD rva = entryPoint ? m_entryPoint : m_directories[i].VirtualAddress;
    Location& location = m_locations[i];
    location.offset = MapRva(rva, &location.section, &location.outside);
  }
}

// Relies on ascending sections. With sections at 0x1000 (size 0x1800, raw 0x400) and 0x3000 (size
// 0x400), 0x1200 gives section 0 and offset 0x600. 0x2900 lies in the gap and names section 1, the
// next one, as outside; 0x3500 is past the end and names the last. Addresses before the first
// section name section 0, also outside.
DWORD ZBPEParser::MapRva(DWORD rva, WORD* section, WORD* outside) const {
  WORD index = kNoSection;
  WORD isOutside = 1;
  DWORD offset = 0;
  if (m_sectionCount) {
    DWORD k = 0;
    while (k < m_sectionCount && m_sections[k].VirtualAddress <= rva) ++k;
    if (k == 0) {
      index = 0;
    } else {
      const IMAGE_SECTION_HEADER& before = m_sections[k - 1];
      const bool inside = static_cast<ULONGLONG>(before.VirtualAddress) + before.Misc.VirtualSize > rva;
      index = static_cast<WORD>(inside || k == m_sectionCount ? k - 1 : k);
      isOutside = inside ? 0 : 1;
    }
    if (!isOutside) {
      const IMAGE_SECTION_HEADER& s = m_sections[index];
      const ULONGLONG at = static_cast<ULONGLONG>(rva) - s.VirtualAddress + s.PointerToRawData;
      // A position at or past the end of the file leaves the offset 0 although the address is
      // inside a section, so callers must test both results.
      if (at < m_fileSize && at <= 0xFFFFFFFFULL) offset = static_cast<DWORD>(at);
    }
  }
  if (section) *section = index;
  if (outside) *outside = isOutside;
  return offset;
}

DWORD ZBPEParser::MapVa(ULONGLONG va, WORD* section, WORD* outside) const {
  // The low halves are enough because the difference is taken modulo 2^32: 0x140001200 with base
  // 0x140000000 gives 0x1200.
  return MapRva(static_cast<DWORD>(va) - static_cast<DWORD>(m_imageBase), section, outside);
}

LONGLONG ZBPEParser::RvaToOffset(DWORD rva) { return MapRva(rva, nullptr, nullptr); }

void ZBPEParser::RequireValid() const {
  if (m_format != ZBPE_VALID) ZB_DAMAGED(L"损坏的PE文件, 无法执行本操作");
}

DWORD ZBPEParser::DirectoryOffset(DWORD index) const {
  RequireValid();
  // An absent directory is reported as not found, whereas one that is present but cannot be placed
  // counts as damage.
  if (index >= m_directoryCount || m_directories[index].Size == 0) {
    ZB_THROW_APP(ZBAPP_NOT_FOUND, L"没有找到指定的数据项");
  }
  const Location& location = m_locations[index];
  if (location.outside || location.section == kNoSection) ZB_DAMAGED(L"入口位置无效");
  if (location.offset == 0) ZB_DAMAGED(L"数据项地址无效");
  return location.offset;
}

DWORD ZBPEParser::RequireDirectory(DWORD index) const {
  DWORD offset = 0;
  try {
    offset = DirectoryOffset(index);
  } catch (THREADERRORTYPE) {
  }
  if (!offset) ZB_THROW_APP(ZBAPP_NOT_FOUND, L"输入表数据地址无效");
  return offset;
}

DWORD ZBPEParser::GetDirectoryOffset(DWORD index) {
  DWORD offset = 0;
  // A failure inside leaves the offset at its initial 0, which becomes the answer.
  ZBCallBoundary([&] { offset = DirectoryOffset(index); });
  return offset;
}

DWORD ZBPEParser::GetSections(const IMAGE_SECTION_HEADER** headers, const wchar_t* const** names) const {
  if (headers) *headers = m_sections;
  if (names) *names = m_sectionNameTable;
  // The pointers are handed out even when the answer is 0, so the count must decide whether
  // entries are read.
  return m_format == ZBPE_VALID ? m_sectionCount : 0;
}

int ZBPEParser::GetEntrySection(const wchar_t** name, DWORD* entryRva) const {
  if (entryRva) *entryRva = m_entryPoint;
  if (m_format != ZBPE_VALID) return -1;
  const Location& entry = m_locations[m_directoryCount];
  // An entry point in a gap between sections has a candidate section but is still answered with
  // -1.
  if (entry.section == kNoSection || entry.outside) return -1;
  if (name) *name = m_sectionNameTable[entry.section];
  return entry.section;
}

BOOL ZBPEParser::GetHeaderSummary(ZBBasicInfo* summary) {
  return ZBCallBoundary([&] {
    // Checked before the first write, so a refused call leaves the summary as it was.
    RequireValid();
    summary->timeDateStamp = m_fileHeader.TimeDateStamp;
    summary->overlaySize = m_overlaySize;
    summary->fileSize = m_fileSize;
  });
}
