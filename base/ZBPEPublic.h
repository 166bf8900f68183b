// The result record of the file information call (ZBPEInfo::GetInfo) and the functions that
// clear, copy and free the strings it owns.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ZBPEParser.h"

// Request mask of ZBPEInfo::GetInfo; the same bits mark completed items in resultFlags.
enum ZBPEInfoRequest : DWORD {
  ZBPEI_BASIC = 0x1,  // filled for every valid PE whenever any low-half bit is asked
  ZBPEI_IMAGE_DIGEST = 0x2,
  ZBPEI_PACKER = 0x4,
  ZBPEI_SELF_EXTRACTOR = 0x8,
  ZBPEI_VERSION = 0x10,
  ZBPEI_IMPORTS = 0x20,     // full form only
  ZBPEI_EXPORTS = 0x40,     // full form only
  ZBPEI_PARSER_MD5 = 0x80,  // ignored when ZBPEI_FILE_MD5 is asked too
  ZBPEI_MAKER_RESOURCE = 0x100,
  ZBPEI_LOW_HALF = 0xFFFF,
  ZBPEI_TRUST = 0x10000,   // adds ZBPEI_MAKER_RESOURCE
  ZBPEI_SIGNER = 0x20000,  // adds ZBPEI_TRUST
  ZBPEI_FILE_MD5 = 0x40000,
  ZBPEI_HIGH_HALF = 0xFFFF0000,
};

// State word of the record's items.
enum ZBItemState : DWORD {
  ZBSTATE_NONE = 0,     // not requested, or failed
  ZBSTATE_ABSENT = 1,   // the file has no such table or resource
  ZBSTATE_DAMAGED = 2,  // there but damaged; for the signer record: still being filled
  ZBSTATE_DONE = 3,
};

// Bits of ZBTrustInfo::status.
enum ZBTrustStatus : DWORD {
  ZBTRUST_SIGNED = 0x1,      // with ZBTRUST_VALID_TIME: Authenticode signature verified
  ZBTRUST_VALID_TIME = 0x2,  // alone: verified except that a certificate expired
  ZBTRUST_AUTHENTICODE = 0x3,
  ZBTRUST_CATALOG = 0xC,       // the file's hash is listed in a system catalogue
  ZBTRUST_MAKER_FOUND = 0x10,  // the maker signature resource was found and examined
  ZBTRUST_MAKER_VALID = 0x20,  // ... and verified
};

enum ZBPackerKind : DWORD {
  ZBPACKER_NONE = 0,
  ZBPACKER_BY_SECTION_NAME = 1,
  ZBPACKER_BY_ENTRY_TRAITS = 2,
  ZBPACKER_BY_SECTION_STATS = 3,
};

struct ZBDigestInfo {
  DWORD state;
  BYTE digest[16];
};

struct ZBPackerInfo {
  DWORD state;
  DWORD kind;
  const wchar_t* name;  // borrowed from the collector; valid until its next call
};

// The version resource's fixed block and its twelve standard strings.
struct ZBVersionStrings {
  enum Name {
    Comments,
    CompanyName,
    FileDescription,
    FileVersion,
    InternalName,
    LegalCopyright,
    LegalTrademarks,
    OriginalFilename,
    PrivateBuild,
    ProductName,
    ProductVersion,
    SpecialBuild,
    kCount
  };
  static const wchar_t* const kNames[kCount];

  DWORD state;
  VS_FIXEDFILEINFO fixed;
  wchar_t* strings[kCount];  // owned, null when absent

  void Clear();    // nulls the pointers
  void FreeAll();  // frees and nulls them
};

struct ZBSelfExtractorInfo {
  DWORD state;
  DWORD flag;  // 1 = a self-extracting archive
};

struct ZBTrustInfo {
  DWORD state;
  DWORD status;  // ZBTrustStatus bits
};

// Signer details of a PKCS #7 signature; strings owned, null when absent.
struct ZBSignerInfo {
  DWORD state;
  DWORD isSigned;  // 1 when an embedded PKCS #7 signature was found
  wchar_t* programName;
  wchar_t* publisherLink;
  wchar_t* moreInfoLink;
  FILETIME signingTime;
  wchar_t* subject;
  wchar_t* issuer;
  FILETIME notBefore;
  FILETIME notAfter;
  wchar_t* counterSubject;
  wchar_t* counterIssuer;
  FILETIME counterNotBefore;
  FILETIME counterNotAfter;

  void Clear();
  void Free();
  // Frees this record's strings, then deep-copies `source`; on a failed copy records
  // out-of-memory, frees what was copied and answers FALSE.
  BOOL Assign(const ZBSignerInfo& source);
};

struct ZBTextResult {
  DWORD state;
  wchar_t* text;  // owned

  void Clear();
  void Free();
};

struct ZBPEINFO {
  static constexpr DWORD kShortSize = 288;  // ends before the import text
  static constexpr DWORD kFullSize = 304;

  DWORD size;         // set by the caller: kShortSize or kFullSize
  DWORD resultFlags;  // ZBPEInfoRequest bits of the completed items
  DWORD format;       // ZBPEFormat, 0 when the parser did not run
  ZBBasicInfo basic;
  ZBDigestInfo imageDigest;
  ZBDigestInfo fileMd5;
  ZBPackerInfo packer;
  ZBVersionStrings version;
  ZBSelfExtractorInfo selfExtractor;
  ZBTrustInfo trust;
  ZBSignerInfo signer;
  ZBTextResult importText;  // full form only
  ZBTextResult exportText;  // full form only

  // Frees the export text, the import text, the signer and the version strings.
  void Free();
};

static_assert(sizeof(ZBVersionStrings) == 104, "version group is 104 bytes");
static_assert(sizeof(ZBSignerInfo) == 76, "signer record is 76 bytes");
static_assert(offsetof(ZBPEINFO, basic) == 16, "basic information on an 8-byte boundary");
static_assert(offsetof(ZBPEINFO, importText) == ZBPEINFO::kShortSize, "short form ends before the texts");
static_assert(sizeof(ZBPEINFO) == ZBPEINFO::kFullSize, "full form is 304 bytes");

// True when every bit of `bits` is set in the record's result flags.
BOOL ZBPEInfoHasResult(const ZBPEINFO* info, DWORD bits);
