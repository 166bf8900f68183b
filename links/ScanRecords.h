#pragma once
// The records of an on-demand scan that travel from "RPScanner_Host" to "RPScanner_Proxy" as
// message bodies, and the blocks the proxy sends with its commands. Wire formats: little-endian,
// texts UTF-16, NUL-terminated and zero-filled behind the terminator.
#include <cstddef>
#include <cstdint>

// The cloud-query block (1028 bytes): n data bytes (at most 1024), the rest zero. It follows a
// progress record whose file the white list sends to the cloud, and carries the item data of
// command 2 back to the service.
struct CloudQueryBlock {
  uint32_t length;
  uint8_t data[1024];
};
static_assert(sizeof(CloudQueryBlock) == 1028, "cloud-query block is 1028 bytes");

struct ScanProgressRecord {
  uint32_t size;  // always 1616
  uint32_t reserved;
  uint64_t objects;
  uint64_t files;
  uint64_t total;
  uint32_t filePhase;
  uint32_t kind;  // 0 file ... 6; 2 and 3 carry combined names
  uint32_t engineValue;
  int32_t state;  // verdict in command 16 (3, 4 threat; 11 white-listed), result in 19
  uint32_t action;
  uint32_t split;
  wchar_t path[260];
  wchar_t name[260];
  wchar_t threat[260];
};
static_assert(sizeof(ScanProgressRecord) == 1616, "progress record is 1616 bytes");
static_assert(offsetof(ScanProgressRecord, objects) == 8 &&
                  offsetof(ScanProgressRecord, state) == 44 &&
                  offsetof(ScanProgressRecord, path) == 56 &&
                  offsetof(ScanProgressRecord, name) == 576 &&
                  offsetof(ScanProgressRecord, threat) == 1096,
              "progress record layout");

// Body of command 16: a has-extra flag, the record, and the cloud-query block when the flag is 1.
#pragma pack(push, 4)
struct ScanProgressMessage {
  uint32_t hasExtra;
  ScanProgressRecord record;
  CloudQueryBlock extra;
};
#pragma pack(pop)
static_assert(offsetof(ScanProgressMessage, record) == 4 &&
                  offsetof(ScanProgressMessage, extra) == 1620 &&
                  sizeof(ScanProgressMessage) == 2648,
              "progress message layout");
constexpr uint32_t kScanProgressBodyShort =
    offsetof(ScanProgressMessage, extra);  // without the block

struct ScanStateChange {
  int32_t previous;
  int32_t current;
};
static_assert(sizeof(ScanStateChange) == 8, "state change is 8 bytes");

struct NetQueryBatchResult {
  uint32_t first;
  uint32_t count;
  uint32_t reachable;
  uint32_t verdict[260];
};
static_assert(sizeof(NetQueryBatchResult) == 1052, "batch result is 1052 bytes");

// Error codes of command 20.
typedef int32_t ScanErrorCode;
constexpr ScanErrorCode kScanErrorEngineStart = 1;   // the engine did not start (tried again)
constexpr ScanErrorCode kScanErrorEngineReset = 7;   // the engine is reset at the next reboot
constexpr ScanErrorCode kScanErrorScanContexts = 8;  // the engine's scan contexts failed
constexpr ScanErrorCode kScanErrorUnreachable = 16;  // made by the proxy itself, never sent

// Item block of AddScanItem (command 2): the same layout as the cloud-query block.
typedef CloudQueryBlock ScanItemBlock;

// Plug-in block of LoadPluginsList (command 10): one white-list file of the Plugins folder.
struct PluginListBlock {
  uint32_t reserved;  // 0, not read
  uint32_t enabled;   // 1
  wchar_t fileName[260];
};
static_assert(sizeof(PluginListBlock) == 528, "plug-in block is 528 bytes");
