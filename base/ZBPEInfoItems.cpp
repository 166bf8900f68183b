// The items of the information call that the parser's data give directly: packer name,
// self-extractor flag, import and export texts.
#include <cstdio>
#include <cwchar>
#include <memory>

#include "ZBPEInfo.h"

namespace {

struct PackerName {
  const wchar_t* prefix;
  const wchar_t* name;
};

// Searched from the top, and the first match wins; "UPX" covers section names such as UPX0 and
// UPX1.
const PackerName kPackers[] = {
    {L".perplex", L"ACProtect"},
    {L".aspack", L"Aspack"},
    {L"ExeS", L"EXE"},
    {L"_!_!_!_", L"krypton0.4"},
    {L"krypton", L"krypton"},
    {L"$prfth", L"PELock"},
    {L".taz", L"PeSpi"},
    {L".petite", L"petite"},
    {L"Themida", L"Themida"},
    {L"UPX", L"Upx"},
    {L"vcasm", L"VcasmProctector | VProctec"},
    {L"WinLicen", L"VinLicense"},
    {L"\u2606\u2606\u2606", L"VProctect"},
    {L".yP", L"yP"},
    {L".nsp", L"北斗"},
    {L"       ", L"幻影"},
};

constexpr DWORD kSelfExtractorEntry = 0x3E9C;
// 327,680 bytes; an overlay of exactly this size already counts.
constexpr ULONGLONG kSelfExtractorOverlay = 0x50000;

const wchar_t* PackerBySectionName(const wchar_t* section) {
  for (const PackerName& p : kPackers) {
    if (wcsncmp(section, p.prefix, wcslen(p.prefix)) == 0) return p.name;
  }
  return nullptr;
}

// The kind-3 text that section statistics suggest, or null.
const wchar_t* PackerBySectionStats(const ZBEntryTraits& t) {
  // The order decides: one disguised section outweighs the rest, and the texts for uniform
  // sections come before the count of odd traits.
  if (t.disguisedSections > 0) return L"未知壳(包含伪装段)";
  if (t.codeSections == t.sectionCount) return L"未知壳(全是代码段)";
  if (t.dataSections == t.sectionCount) return L"未知壳(全是数据段)";
  if (t.otherSections == t.sectionCount) return L"未知壳(全是异常段)";
  if (t.blankNames == t.sectionCount) return L"未知壳(全是无名段)";
  // Counts kinds, not sections: three writable code sections alone give 1 and no verdict, while
  // one writable and one non-executable code section give 2.
  const int odd = (t.writableCodeSections > 0) + (t.nonExecutableCodeSections > 0) + (t.mixedCodeSections > 0);
  return odd >= 2 ? L"未知壳(有多个异常特征)" : nullptr;
}

// Turns a parser list into an owned text; APP failures of the parser set state 1 (no table)
// or 2 (damaged) and continue up.
template <class List, class Render>
void BuildText(List* list, ZBTextResult* text, Render&& render) {
  // The state is set before the failure goes on, because item() drops APP failures and the state
  // is then what tells the reason.
  if (!list) {
    LONG code = 0;
    if (ZBGetLastErrorText(&code, nullptr) == ZBE_APP)
      text->state = code == ZBAPP_NOT_FOUND ? ZBSTATE_ABSENT : code == ZBAPP_BAD_DATA ? ZBSTATE_DAMAGED : ZBSTATE_NONE;
    ZBRethrowLastError();
  }
  std::unique_ptr<List> owner(list);
  size_t needed = 0;
  // The first pass, without a buffer, measures the length in characters; the second fills the
  // buffer.
  render(*list, nullptr, &needed);
  ZBHeapPtr<wchar_t> buffer(static_cast<wchar_t*>(ZBAlloc(needed * sizeof(wchar_t))));
  if (!buffer) ZB_THROW_SYS(L"申请内存失败");
  render(*list, buffer.get(), &needed);
  // Hands the buffer over to the record, which owns the text from here on.
  text->text = buffer.release();
  text->state = ZBSTATE_DONE;
}

}  // namespace

void ZBPEInfo::DetectPacker(ZBPEParser& parser, ZBPackerInfo* packer) {
  // Set before any test: it says that detection ran, while a kind left at 0 says that nothing was
  // found.
  packer->state = ZBSTATE_DONE;
  const wchar_t* section = nullptr;
  DWORD entry = 0;
  if (parser.GetEntrySection(&section, &entry) >= 0 && section) {
    if (const wchar_t* name = PackerBySectionName(section)) {
      packer->kind = ZBPACKER_BY_SECTION_NAME;
      packer->name = name;
      return;
    }
  }
  ZBEntryTraits traits;
  if (!parser.GetEntryTraits(&traits)) ZBRethrowLastError();
  if (!traits.hasEntry) return;
  if (traits.flags) {
    // Needs 18 characters plus the terminator, so 32 are enough; flags 0x21 print as 00000021. The
    // text lives in this object, so the result's name holds until the next such text or the
    // object's end.
    swprintf(m_packerText, sizeof m_packerText / sizeof m_packerText[0], L"未知壳(典型特征:%08x)",
             static_cast<unsigned>(traits.flags));
    packer->kind = ZBPACKER_BY_ENTRY_TRAITS;
    packer->name = m_packerText;
  } else if (const wchar_t* name = PackerBySectionStats(traits)) {
    packer->kind = ZBPACKER_BY_SECTION_STATS;
    packer->name = name;
  }
}

void ZBPEInfo::IsSelfExtractor(ZBPEParser& parser, const ZBBasicInfo& basic, ZBSelfExtractorInfo* result) {
  result->state = ZBSTATE_DONE;
  const IMAGE_SECTION_HEADER* headers = nullptr;
  const wchar_t* const* names = nullptr;
  const DWORD count = parser.GetSections(&headers, &names);
  for (DWORD i = 0; i < count; ++i) {
    // One of three signs is enough: this section name, the .text entry below, or a large overlay.
    if (wcscmp(names[i], L"_winzip_") == 0) {
      result->flag = 1;
      return;
    }
  }
  const wchar_t* section = nullptr;
  DWORD entry = 0;
  // Compares the whole name, unlike the packer search, and needs the exact entry value as well.
  if (parser.GetEntrySection(&section, &entry) >= 0 && section && wcscmp(section, L".text") == 0 &&
      entry == kSelfExtractorEntry) {
    result->flag = 1;
    return;
  }
  if (basic.overlaySize >= kSelfExtractorOverlay) result->flag = 1;
}

void ZBPEInfo::BuildImportText(ZBPEParser& parser, ZBTextResult* text) {
  BuildText(parser.GetImports(), text, [](const ZBImportList& list, wchar_t* buffer, size_t* size) {
    list.Render(buffer, size, L"<", L">", L"/", L"\r\n");
  });
}

void ZBPEInfo::BuildExportText(ZBPEParser& parser, ZBTextResult* text) {
  // Takes the same two passes and failure states as the import text, but passes no line-break
  // string.
  BuildText(parser.GetExports(), text, [](const ZBFunctionList& list, wchar_t* buffer, size_t* size) {
    list.Render(buffer, size, L"<", L">", L"/");
  });
}
