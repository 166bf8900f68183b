#pragma once
// The frame of every message on the router pipe: a 24-byte head, then the body.
//
//   offset 0  u32  bits 0-7 magic 0xF1, bit 8 request (1) or reply (0), bits 9-15 command,
//                  bits 16-31 total length in bytes, head included
//   offset 4  u32  sequence number, set by the sender of a request and kept by its reply
//   offset 8  16   endpoint name, ANSI, NUL-terminated (the target in a request)
//
// Shared by the client library and the router itself, so that both read one layout.
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct RouterMessageHeader {
  uint32_t word;
  uint32_t sequence;
  char name[16];
};
#pragma pack(pop)
static_assert(sizeof(RouterMessageHeader) == 24, "router header is 24 bytes");

constexpr uint32_t kRouterMagic = 0xF1;
constexpr uint32_t kRouterHeaderSize = sizeof(RouterMessageHeader);
constexpr uint32_t kRouterMaxMessage = 0xFFFF;  // the 16-bit total length field
constexpr uint32_t kRouterMaxBody = kRouterMaxMessage - kRouterHeaderSize;
constexpr uint32_t kRouterNameSize = 16;
constexpr uint32_t kRouterMaxName = kRouterNameSize - 1;
constexpr uint32_t kRouterCommandRegister = 1;    // request to "" naming the sender
constexpr uint32_t kRouterCommandNotFound = 127;  // reply: the target has no such handler
constexpr uint32_t kRouterRequestBit = 0x100;

inline uint32_t RouterMakeWord(bool request, uint32_t command, uint32_t total) {
  return kRouterMagic | (request ? kRouterRequestBit : 0) | ((command & 0x7F) << 9) | (total << 16);
}
inline bool RouterHasMagic(uint32_t word) { return (word & 0xFF) == kRouterMagic; }
inline bool RouterIsRequest(uint32_t word) { return (word & kRouterRequestBit) != 0; }
inline uint32_t RouterCommandOf(uint32_t word) { return (word >> 9) & 0x7F; }
inline uint32_t RouterTotalOf(uint32_t word) { return word >> 16; }
// The reply word of a request: request bit cleared, total length replaced.
inline uint32_t RouterReplyWord(uint32_t requestWord, uint32_t total) {
  return (requestWord & 0xFEFF) | (total << 16);
}

// Length of a name field's text: up to its NUL, or kRouterNameSize when it has none.
inline size_t RouterNameLength(const char (&field)[kRouterNameSize]) {
  const void* nul = std::memchr(field, 0, kRouterNameSize);
  return nul ? static_cast<const char*>(nul) - field : kRouterNameSize;
}

// Fills a name field with `name` (at most kRouterMaxName characters) and zeros behind it.
inline void RouterSetName(char (&field)[kRouterNameSize], const char* name) {
  std::memset(field, 0, kRouterNameSize);
  std::strncpy(field, name, kRouterMaxName);
}
