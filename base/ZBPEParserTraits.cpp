// ZBPEParser: entry traits, image digest and TLS directory.
#include <cwctype>

#include "ZBPEParser.h"

namespace {

// Must stay lower case, since CheckSectionName lowers the section's name before comparing.
constexpr const wchar_t* kDataSectionNames[] = {L".data", L".rdata", L".idata", L".rsrc", L".tls", L".reloc"};
// HashImage reads blocks of this size into the window, so it must not exceed kWindowSize.
constexpr DWORD kImageBlock = 65536;

bool IsCode(const IMAGE_SECTION_HEADER& s) { return (s.Characteristics & IMAGE_SCN_CNT_CODE) != 0; }
bool HoldsData(const IMAGE_SECTION_HEADER& s) {
  return (s.Characteristics & (IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_CNT_UNINITIALIZED_DATA)) != 0;
}
bool HasFlag(const IMAGE_SECTION_HEADER& s, DWORD flag) { return (s.Characteristics & flag) != 0; }

}  // namespace

// FALSE means a disguise: a listed data name on a section flagged as code, such as ".RSRC" with
// IMAGE_SCN_CNT_CODE. Unlisted, missing and overlong names pass.
BOOL ZBPEParser::CheckSectionName(const wchar_t* name, DWORD characteristics) {
  wchar_t trimmed[16];
  if (!name || !ZBTrimCopy(trimmed, 16, name)) return TRUE;  // longer than every listed name
  for (wchar_t* c = trimmed; *c; ++c) *c = static_cast<wchar_t>(towlower(*c));
  for (const wchar_t* listed : kDataSectionNames) {
    if (wcscmp(trimmed, listed) == 0) return (characteristics & IMAGE_SCN_CNT_CODE) ? FALSE : TRUE;
  }
  return TRUE;
}

// Gives callers one 64-bit form for both formats. The addresses in it are virtual addresses, not
// RVAs, which is why CollectTraits maps the callbacks with MapVa. A missing directory raises.
void ZBPEParser::ReadTls(IMAGE_TLS_DIRECTORY64* tls) {
  const DWORD offset = RequireDirectory(IMAGE_DIRECTORY_ENTRY_TLS);
  if (IsPe32Plus()) {
    ReadWindowed(tls, offset, sizeof(*tls));
    return;
  }
  // The 32-bit layout has its fields at other offsets, so it is read separately and widened field
  // by field.
  IMAGE_TLS_DIRECTORY32 narrow;
  ReadWindowed(&narrow, offset, sizeof(narrow));
  *tls = {};
  tls->StartAddressOfRawData = narrow.StartAddressOfRawData;
  tls->EndAddressOfRawData = narrow.EndAddressOfRawData;
  tls->AddressOfIndex = narrow.AddressOfIndex;
  tls->AddressOfCallBacks = narrow.AddressOfCallBacks;
  tls->SizeOfZeroFill = narrow.SizeOfZeroFill;
  tls->Characteristics = narrow.Characteristics;
}

BOOL ZBPEParser::GetTlsInfo(IMAGE_TLS_DIRECTORY64* tls) {
  return ZBCallBoundary([&] { ReadTls(tls); });
}

// Results gather in a local and reach *traits only on the two successful ways out, so a raise
// leaves the caller's record untouched.
void ZBPEParser::CollectTraits(ZBEntryTraits* traits) {
  if (m_file == INVALID_HANDLE_VALUE || m_format != ZBPE_VALID) {
    ZB_THROW_APP(ZBAPP_WRONG_USE, L"文件没有打开或者不是PE文件");
  }
  ZBEntryTraits t = {};
  t.sectionCount = m_fileHeader.NumberOfSections;
  // Without an entry point only sectionCount is filled in; the section, TLS and header checks are
  // skipped and hasEntry stays 0.
  if (m_entryPoint == 0) {
    *traits = t;
    return;
  }
  t.hasEntry = 1;
  // Flags for the section that holds (or follows) an address.
  auto flagSection = [&](WORD section, DWORD notCodeFlag, DWORD disguisedFlag) {
    // kNoSection is not an index into m_sections, so it must be ruled out before the lookup.
    if (section == kNoSection) return;
    const IMAGE_SECTION_HEADER& s = m_sections[section];
    if (!IsCode(s)) t.flags |= notCodeFlag;
    if (!CheckSectionName(m_sectionNameTable[section], s.Characteristics)) t.flags |= disguisedFlag;
  };
  // The entry point's location is stored right behind those of the data directories.
  const Location& entry = m_locations[m_directoryCount];
  if (entry.outside || entry.section == kNoSection) t.flags |= ZBTRAIT_ENTRY_OUTSIDE;
  flagSection(entry.section, ZBTRAIT_ENTRY_NOT_CODE, ZBTRAIT_ENTRY_DISGUISED);

  IMAGE_TLS_DIRECTORY64 tls = {};
  // Only application errors count as "no TLS". A system or memory failure is passed on, so that it
  // is not reported as a file without TLS callbacks.
  try {
    ReadTls(&tls);
  } catch (THREADERRORTYPE kind) {
    if (kind != ZBE_APP) throw;
    tls.AddressOfCallBacks = 0;  // absent or damaged: no TLS flags
  }
  if (tls.AddressOfCallBacks) {
    // Starts as kNoSection so that flagSection does nothing if MapVa names no section.
    WORD section = kNoSection;
    if (MapVa(tls.AddressOfCallBacks, &section, nullptr) == 0) t.flags |= ZBTRAIT_TLS_UNMAPPED;
    flagSection(section, ZBTRAIT_TLS_NOT_CODE, ZBTRAIT_TLS_DISGUISED);
  }
  // An offset below 64 puts the PE header inside the DOS header. The cast keeps the comparison
  // signed, so a negative e_lfanew is caught as well.
  if (m_dosHeader.e_lfanew < static_cast<LONG>(sizeof(IMAGE_DOS_HEADER))) t.flags |= ZBTRAIT_HEADER_OVERLAP;

  // 64 bits wide so that rounding a SizeOfRawData near 4 GB up cannot wrap.
  const ULONGLONG sa = m_sectionAlignment;
  for (DWORD i = 0; i < m_sectionCount; ++i) {
    const IMAGE_SECTION_HEADER& s = m_sections[i];
    if (!CheckSectionName(m_sectionNameTable[i], s.Characteristics)) ++t.disguisedSections;
    // Each section lands in exactly one of the code, data and other counts. Code is tested first,
    // so a section flagged as both counts as code and also as mixed.
    if (IsCode(s)) {
      ++t.codeSections;
      if (HasFlag(s, IMAGE_SCN_MEM_WRITE)) ++t.writableCodeSections;
      if (!HasFlag(s, IMAGE_SCN_MEM_EXECUTE)) ++t.nonExecutableCodeSections;
      if (HoldsData(s)) ++t.mixedCodeSections;
      // Compares with the raw size rounded up to the section alignment: raw size 0x1200 with
      // alignment 0x1000 gives 0x2000, so a virtual size of 0x2001 is big and 0x2000 is not.
      if (s.Misc.VirtualSize > (s.SizeOfRawData + sa - 1) / sa * sa) {
        ++t.bigCodeSections;
        t.flags |= ZBTRAIT_BIG_CODE;
      }
    } else if (HoldsData(s)) {
      ++t.dataSections;
      if (HasFlag(s, IMAGE_SCN_MEM_EXECUTE)) ++t.executableDataSections;
    } else {
      ++t.otherSections;
    }
    if (ZBIsBlank(m_sectionNameTable[i])) ++t.blankNames;
    if (i > 0) {
      const IMAGE_SECTION_HEADER& p = m_sections[i - 1];
      // Only neighbours in the table are compared, and those without raw data are left out. Ranges
      // are half-open: [0x400, 0x600) followed by a section at 0x600 does not overlap, one at
      // 0x5FF does.
      if (p.SizeOfRawData && s.SizeOfRawData) {
        const ULONGLONG start = p.PointerToRawData, end = start + p.SizeOfRawData;
        const ULONGLONG start2 = s.PointerToRawData, end2 = start2 + s.SizeOfRawData;
        if ((start < start2 && end > start2) || (start >= start2 && start < end2)) ++t.overlappingSections;
      }
    }
  }
  *traits = t;
}

BOOL ZBPEParser::GetEntryTraits(ZBEntryTraits* traits) {
  return ZBCallBoundary([&] { CollectTraits(traits); });
}

// Header values, the directory and section tables and each section's first
// min(VirtualSize, SizeOfRawData) bytes; the CheckSum and the overlay stay outside.
void ZBPEParser::HashImage(BYTE digest[ZBMD5::kDigestSize]) {
  RequireValid();
  // The in-order digest can be finished once. Later calls find the flag cleared and read the
  // sections again, hashing the same bytes in the same order.
  if (m_imageInOrder) return FinishImageInOrder(digest);
  ZBMD5 md5;
  HashImageHeaders(md5);
  BYTE* window = m_window.get();
  for (DWORD i = 0; i < m_sectionCount; ++i) {
    const IMAGE_SECTION_HEADER& s = m_sections[i];
    const DWORD m = ImageBytes(s);
    ULONGLONG at = s.PointerToRawData;
    // The remainder goes first, then full blocks: 150000 bytes are read as 18928, 65536 and 65536.
    // An exact multiple starts with size 0, which the loop turns into a full block.
    DWORD size = m % kImageBlock;
    for (DWORD left = m; left; left -= size, at += size, size = kImageBlock) {
      if (size == 0) size = kImageBlock;
      // Marks the window empty before it is overwritten; if the read raises, no later read can
      // take its half-replaced bytes for valid ones.
      m_windowLength = 0;
      ReadFromFile(window, size, at);
      m_windowStart = at;
      m_windowLength = size;
      md5.Update(window, size);
    }
  }
  md5.Final(digest);
}

// The smaller size leaves out file padding beyond VirtualSize as well as memory that has no bytes
// in the file. Raw size 0x200 with virtual size 0x1A4 gives 0x1A4.
DWORD ZBPEParser::ImageBytes(const IMAGE_SECTION_HEADER& s) {
  return s.Misc.VirtualSize < s.SizeOfRawData ? s.Misc.VirtualSize : s.SizeOfRawData;
}

// Shared by both ways of computing the image digest. Field order and widths are part of the
// result, so any change here alters the digest of every file.
void ZBPEParser::HashImageHeaders(ZBMD5& md5) const {
  md5.Update(&m_fileHeader.NumberOfSections, sizeof(WORD));
  md5.Update(&m_fileHeader.TimeDateStamp, sizeof(DWORD));
  md5.Update(&m_fileHeader.SizeOfOptionalHeader, sizeof(WORD));
  md5.Update(&m_entryPoint, sizeof(DWORD));
  md5.Update(&m_optional.NumberOfRvaAndSizes, sizeof(DWORD));
  md5.Update(m_directories, m_directoryCount * sizeof(IMAGE_DATA_DIRECTORY));
  md5.Update(m_sections, m_sectionCount * sizeof(IMAGE_SECTION_HEADER));
}

// The image digest follows the file digest when hashing is on, everything hashed so far is in the
// window (the headers' first read), and the sections' bytes lie in table order without overlap
// inside the file; otherwise each section is read for it on its own.
void ZBPEParser::StartImageInOrder() {
  m_imageInOrder = false;
  // The window must hold exactly the bytes already hashed, from offset 0, since they are fed to
  // the image digest from there at the end.
  if (!m_hashWhileReading || m_windowStart != 0 || m_windowLength != m_hashedUpTo) return;
  ULONGLONG previousEnd = 0;
  for (DWORD i = 0; i < m_sectionCount; ++i) {
    const IMAGE_SECTION_HEADER& s = m_sections[i];
    const DWORD m = ImageBytes(s);
    // Sections without bytes put no demand on the order; their PointerToRawData is ignored.
    if (m == 0) continue;
    const ULONGLONG end = static_cast<ULONGLONG>(s.PointerToRawData) + m;
    // Going back is impossible in one pass: after a section ending at 0x1000, one starting at
    // 0xE00 would need bytes that have already gone by.
    if (s.PointerToRawData < previousEnd || end > m_fileSize) return;
    previousEnd = end;
  }
  m_imageMd5.Init();
  HashImageHeaders(m_imageMd5);
  m_imageSection = 0;
  m_imageEnd = previousEnd;
  // Must be set before the feed below, as FeedImageDigest does nothing while it is false.
  m_imageInOrder = true;
  FeedImageDigest(m_window.get(), 0, static_cast<DWORD>(m_hashedUpTo));  // what the file digest has
}

// Reads on to the end of the last section's bytes, as the whole-file digest would.
void ZBPEParser::FinishImageInOrder(BYTE digest[ZBMD5::kDigestSize]) {
  // Does nothing if reading has already passed m_imageEnd, because those bytes reached the image
  // digest along with the file digest.
  HashOnTo(m_imageEnd);
  // Cleared so that bytes hashed later for the file digest no longer go into the finished
  // m_imageMd5.
  m_imageInOrder = false;
  m_imageMd5.Final(digest);
}

BOOL ZBPEParser::ComputeImageMd5(BYTE digest[ZBMD5::kDigestSize]) {
  return ZBCallBoundary([&] { HashImage(digest); });
}
