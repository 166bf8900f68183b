// AVCheck.dll, the maker's other-antivirus detector: the function table that its one export fills
// and the record of one product. The suite loads it by path; every call is stdcall.
#pragma once

#include <windows.h>

#include <cstddef>

struct AVCheckProductRecord {
  DWORD cbSize;                    // 6088
  DWORD dwKind;                    // product family; kind 15 is never shown
  DWORD dwSubId;                   // product within its family
  DWORD dwFoundBy;                 // AVCHECK_FOUND_* bits
  DWORD reserved[4];
  DWORD dwPresent;                 // non-zero: the product is installed
  WCHAR szDetail[100];             // the product's vendor
  WCHAR szName[620];               // the product's name
  WCHAR szUninstall[2306];         // the command line of its uninstaller, or empty
};

constexpr DWORD AVCHECK_FOUND_REGISTRY = 1;  // by an uninstall key
constexpr DWORD AVCHECK_FOUND_FILE = 2;      // by a file

static_assert(sizeof(AVCheckProductRecord) == 6088, "product record is 6088 bytes");
static_assert(offsetof(AVCheckProductRecord, dwKind) == 4, "kind at 4");
static_assert(offsetof(AVCheckProductRecord, dwSubId) == 8, "sub id at 8");
static_assert(offsetof(AVCheckProductRecord, dwPresent) == 32, "present flag at 32");
static_assert(offsetof(AVCheckProductRecord, szDetail) == 36, "detail at 36");
static_assert(offsetof(AVCheckProductRecord, szName) == 236, "name at 236");
static_assert(offsetof(AVCheckProductRecord, szUninstall) == 1476, "uninstall command at 1476");

// Values of the calls' numbers that the suite passes.
constexpr int AVCHECK_ENGINE_VERSION = 1;    // create: the table version the caller speaks
constexpr int AVCHECK_DETECT_ALL = 1;        // detect: registry keys and files
constexpr DWORD AVCHECK_OPTION_LIST_ALL = 1; // set option: every product, installed or not

typedef DWORD(WINAPI* PFN_AVCheckCreate)(const int* version);
typedef BOOL(WINAPI* PFN_AVCheckLoadSignatures)(DWORD engine, LPCWSTR path);
typedef BOOL(WINAPI* PFN_AVCheckDetect)(DWORD engine, const int* mode, DWORD, DWORD);
typedef BOOL(WINAPI* PFN_AVCheckCount)(DWORD engine, DWORD* count);
// The record stays the library's; it lives until the next detection or the engine's end.
typedef BOOL(WINAPI* PFN_AVCheckGetProduct)(DWORD engine, DWORD index,
                                           const AVCheckProductRecord** record);
typedef void(WINAPI* PFN_AVCheckDestroy)(DWORD engine);
typedef void(WINAPI* PFN_AVCheckSetOption)(DWORD engine, DWORD option);

struct AVCheckFunctionTable {
  DWORD cbSize;                            // 516, set by the caller
  DWORD dwVersion;                         // the library's table version
  PFN_AVCheckCreate pfnCreate;
  PFN_AVCheckLoadSignatures pfnLoadSignatures;
  PFN_AVCheckDetect pfnDetect;
  PFN_AVCheckCount pfnCount;
  PFN_AVCheckGetProduct pfnGetProduct;
  PFN_AVCheckDestroy pfnDestroy;
  void* reserved32;
  PFN_AVCheckSetOption pfnSetOption;
  BYTE reserved[476];
};

static_assert(sizeof(AVCheckFunctionTable) == 516, "function table is 516 bytes");
static_assert(offsetof(AVCheckFunctionTable, pfnCreate) == 8, "create at 8");
static_assert(offsetof(AVCheckFunctionTable, pfnDestroy) == 28, "destroy at 28");
static_assert(offsetof(AVCheckFunctionTable, pfnSetOption) == 36, "set option at 36");

typedef BOOL(WINAPI* PFN_InitAntiVirusScanEng)(AVCheckFunctionTable* table);
