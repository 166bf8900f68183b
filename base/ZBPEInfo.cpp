// ZBPEInfo::GetInfo: the collection of the requested items on one open file.
#include "ZBPEInfo.h"

#include <cstring>

#include "ZBFileOpen.h"
#include "ZynHandle.h"
#include "ZBSignature.h"

namespace {

// Runs a library operation whose APP failure only leaves one item out: true on success, false
// after an APP failure; any other failure continues up.
template <class Body>
bool Tolerant(Body&& body) {
  if (body()) return true;
  if (ZBGetLastErrorKind() == ZBE_APP) return false;
  ZBRethrowLastError();
}

void Require(BOOL ok) {
  if (!ok) ZBRethrowLastError();
}

}  // namespace

ZBPEInfo::~ZBPEInfo() { UnloadTrustApi(); }

BOOL ZBPEInfo::GetInfo(const wchar_t* path, ZBPEINFO* info, DWORD request) {
  return ZBCallBoundary([&] {
    ZynKernelHandle file(ZBOpenForRead(path));
    if (!file.IsValid()) ZB_THROW_SYS(L"打开文件 %ls 失败", path);
    Collect(file.Get(), path, info, request);
  });
}

void ZBPEInfo::Collect(HANDLE file, const wchar_t* path, ZBPEINFO* info, DWORD request) {
  // Drops the catalogue name on every way out, exceptions included, so that the next call does not
  // start with it.
  struct CatalogNameReset {
    ZBString& name;
    ~CatalogNameReset() { name.Free(); }
  } reset{m_catalogFile};

  if (info->size != ZBPEINFO::kShortSize && info->size != ZBPEINFO::kFullSize)
    ZB_THROW_APP(ZBAPP_WRONG_USE, L"ZBPEINFO结构长度不合法");
  // Only the size field survives. Pointers left by an earlier call are overwritten, so the caller
  // must free them before passing the record again.
  std::memset(reinterpret_cast<BYTE*>(info) + sizeof info->size, 0, info->size - sizeof info->size);
  if (GetFileType(file) != FILE_TYPE_DISK) ZB_THROW_APP(ZBAPP_BAD_DATA, L"指定文件不是一个磁盘文件");
  // The order counts: a request for the signer alone adds trust on the next line, but no longer
  // the maker resource.
  if (request & ZBPEI_TRUST) request |= ZBPEI_MAKER_RESOURCE;
  if (request & ZBPEI_SIGNER) request |= ZBPEI_TRUST;

  if (request & ZBPEI_LOW_HALF) {
    ZBPEParser parser;
    try {
      RunParserSteps(parser, file, path, info, request);
    } catch (THREADERRORTYPE kind) {
      // A file the parser cannot handle loses the remaining parser items, but the MD5 and trust
      // steps below still run.
      if (kind != ZBE_APP) throw;
    }
  }
  // Fallback for when the parser gave no MD5; HashFile rewinds the file itself, so the position
  // the parser left does not matter.
  if ((request & ZBPEI_FILE_MD5) && !(info->resultFlags & ZBPEI_FILE_MD5)) {
    Require(ZBMD5::HashFile(file, info->fileMd5.digest));
    info->fileMd5.state = ZBSTATE_DONE;
    info->resultFlags |= ZBPEI_FILE_MD5;
  }
  // info->trust may already hold the maker bits from CheckMakerResource, which ran with the parser
  // steps.
  if ((request & ZBPEI_TRUST) && Tolerant([&] { return VerifyTrust(nullptr, file, &info->trust); }))
    info->resultFlags |= ZBPEI_TRUST;
  if ((request & ZBPEI_SIGNER) && path) {
    // A file found through a catalogue has its signature there, so the signer is read from the
    // catalogue file.
    const bool fromCatalog = m_catalogFile.c_str() != nullptr;
    const ZBString source = m_catalogFile;
    if (Tolerant([&] { return GetSignerInfo(fromCatalog, fromCatalog ? source.c_str() : path, &info->signer); }))
      info->resultFlags |= ZBPEI_SIGNER;
  }
}

void ZBPEInfo::RunParserSteps(ZBPEParser& parser, HANDLE file, const wchar_t* path, ZBPEINFO* info, DWORD request) {
  Require(parser.Open(file, (request & (ZBPEI_FILE_MD5 | ZBPEI_PARSER_MD5)) != 0));
  info->format = parser.GetFormat();
  // A file that is no valid PE skips the items but can still get its MD5 below.
  if (info->format == ZBPE_VALID) RunParserItems(parser, path, info, request);
  if (request & ZBPEI_FILE_MD5) {
    Require(parser.GetFileMd5(info->fileMd5.digest));
    info->fileMd5.state = ZBSTATE_DONE;
    info->resultFlags |= ZBPEI_FILE_MD5;
  }
}

void ZBPEInfo::RunParserItems(ZBPEParser& parser, const wchar_t* path, ZBPEINFO* info, DWORD request) {
  Require(parser.GetHeaderSummary(&info->basic));
  info->basic.state = ZBSTATE_DONE;
  info->resultFlags |= ZBPEI_BASIC;
  const bool full = info->size == ZBPEINFO::kFullSize;
  // The boundary turns a throw from body into a 0 answer, which Tolerant can judge: after an APP
  // failure the bit stays clear and the next item runs.
  auto item = [&](DWORD bit, auto&& body) {
    if ((request & bit) && Tolerant([&] { return ZBCallBoundary(body); })) info->resultFlags |= bit;
  };
  if (full) {
    item(ZBPEI_IMPORTS, [&] { BuildImportText(parser, &info->importText); });
    item(ZBPEI_EXPORTS, [&] { BuildExportText(parser, &info->exportText); });
  }
  if (request & ZBPEI_PACKER) {
    // Not wrapped like the items above: a failure here leaves this method, so the later items are
    // left out too.
    DetectPacker(parser, &info->packer);
    info->resultFlags |= ZBPEI_PACKER;
  }
  if ((request & ZBPEI_VERSION) && Tolerant([&] { return parser.GetVersionInfo(&info->version); }))
    info->resultFlags |= ZBPEI_VERSION;
  item(ZBPEI_SELF_EXTRACTOR, [&] { IsSelfExtractor(parser, info->basic, &info->selfExtractor); });
  if (request & ZBPEI_IMAGE_DIGEST) {
    Require(parser.ComputeImageMd5(info->imageDigest.digest));
    info->imageDigest.state = ZBSTATE_DONE;
    info->resultFlags |= ZBPEI_IMAGE_DIGEST;
  }
  // With both bits set, RunParserSteps fetches the MD5 and reports it as ZBPEI_FILE_MD5.
  if ((request & ZBPEI_PARSER_MD5) && !(request & ZBPEI_FILE_MD5)) {
    Require(parser.GetFileMd5(info->fileMd5.digest));
    info->fileMd5.state = ZBSTATE_DONE;
    info->resultFlags |= ZBPEI_PARSER_MD5;
  }
  CheckMakerResource(parser, path, info, request);
}

void ZBPEInfo::CheckMakerResource(ZBPEParser& parser, const wchar_t* path, ZBPEINFO* info, DWORD request) {
  if (!(request & ZBPEI_MAKER_RESOURCE) || !path) return;
  DWORD size = 0;
  // A null buffer asks for the size alone; 0 means there is no resource to verify.
  Require(parser.GetSignatureResource(nullptr, &size));
  info->resultFlags |= ZBPEI_MAKER_RESOURCE;
  if (request & ZBPEI_TRUST) info->resultFlags |= ZBPEI_TRUST;
  if (size == 0) return;
  info->trust.status |= ZBTRUST_MAKER_FOUND;
  if (ZBVerifySignatureResource(path, &ZBMakerPublicKey()))
    info->trust.status |= ZBTRUST_MAKER_VALID;
  else
    info->trust.status &= ~ZBTRUST_MAKER_VALID;
}
