/*
 * Computes MD5 digests over data fed in pieces of any length. Begin counts the bytes and tops up a
 * started block in m_buffer, Transform mixes whole blocks straight from the caller's memory, and
 * Finish keeps the remainder of under 64 bytes. UpdatePair takes the same path for two contexts
 * and mixes the blocks that both have through TransformPair. Final pads, writes the digest and
 * wipes the context. HashFile drives all this for an open file and reports failures through
 * ZBCallBoundary.
 */
#include "ZBMD5.h"

#include <cstring>

#include "ZBErrObj.h"

namespace {

// A multiple of 64, so a full piece is 512 blocks mixed straight from the read buffer, with no
// copy into m_buffer.
constexpr DWORD kFilePiece = 32768;

// n runs from 4 to 23 here; 0 would shift by 32, which C++ leaves undefined.
inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Copies rather than casts, because the input may start at any address once Begin has used up part
// of it.
inline uint32_t Load32(const BYTE* p) {
  uint32_t v;
  memcpy(&v, p, sizeof(v));  // the platform is little-endian
  return v;
}

// Expands to two statements without braces, so it must not be the body of an unbraced if.
#define ZB_MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);             \
  a = Rotate(a, s) + b;

#define ZB_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZB_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define ZB_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define ZB_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// The 64 steps of a block, for a STEP macro given the round function, the state words in
// their turn, the index of the block word, the additive constant and the rotation.
#define ZB_MD5_STEPS(STEP) \
  STEP(ZB_MD5_F, a, b, c, d, 0, 0xd76aa478, 7) \
  STEP(ZB_MD5_F, d, a, b, c, 1, 0xe8c7b756, 12) \
  STEP(ZB_MD5_F, c, d, a, b, 2, 0x242070db, 17) \
  STEP(ZB_MD5_F, b, c, d, a, 3, 0xc1bdceee, 22) \
  STEP(ZB_MD5_F, a, b, c, d, 4, 0xf57c0faf, 7) \
  STEP(ZB_MD5_F, d, a, b, c, 5, 0x4787c62a, 12) \
  STEP(ZB_MD5_F, c, d, a, b, 6, 0xa8304613, 17) \
  STEP(ZB_MD5_F, b, c, d, a, 7, 0xfd469501, 22) \
  STEP(ZB_MD5_F, a, b, c, d, 8, 0x698098d8, 7) \
  STEP(ZB_MD5_F, d, a, b, c, 9, 0x8b44f7af, 12) \
  STEP(ZB_MD5_F, c, d, a, b, 10, 0xffff5bb1, 17) \
  STEP(ZB_MD5_F, b, c, d, a, 11, 0x895cd7be, 22) \
  STEP(ZB_MD5_F, a, b, c, d, 12, 0x6b901122, 7) \
  STEP(ZB_MD5_F, d, a, b, c, 13, 0xfd987193, 12) \
  STEP(ZB_MD5_F, c, d, a, b, 14, 0xa679438e, 17) \
  STEP(ZB_MD5_F, b, c, d, a, 15, 0x49b40821, 22) \
  STEP(ZB_MD5_G, a, b, c, d, 1, 0xf61e2562, 5) \
  STEP(ZB_MD5_G, d, a, b, c, 6, 0xc040b340, 9) \
  STEP(ZB_MD5_G, c, d, a, b, 11, 0x265e5a51, 14) \
  STEP(ZB_MD5_G, b, c, d, a, 0, 0xe9b6c7aa, 20) \
  STEP(ZB_MD5_G, a, b, c, d, 5, 0xd62f105d, 5) \
  STEP(ZB_MD5_G, d, a, b, c, 10, 0x02441453, 9) \
  STEP(ZB_MD5_G, c, d, a, b, 15, 0xd8a1e681, 14) \
  STEP(ZB_MD5_G, b, c, d, a, 4, 0xe7d3fbc8, 20) \
  STEP(ZB_MD5_G, a, b, c, d, 9, 0x21e1cde6, 5) \
  STEP(ZB_MD5_G, d, a, b, c, 14, 0xc33707d6, 9) \
  STEP(ZB_MD5_G, c, d, a, b, 3, 0xf4d50d87, 14) \
  STEP(ZB_MD5_G, b, c, d, a, 8, 0x455a14ed, 20) \
  STEP(ZB_MD5_G, a, b, c, d, 13, 0xa9e3e905, 5) \
  STEP(ZB_MD5_G, d, a, b, c, 2, 0xfcefa3f8, 9) \
  STEP(ZB_MD5_G, c, d, a, b, 7, 0x676f02d9, 14) \
  STEP(ZB_MD5_G, b, c, d, a, 12, 0x8d2a4c8a, 20) \
  STEP(ZB_MD5_H, a, b, c, d, 5, 0xfffa3942, 4) \
  STEP(ZB_MD5_H, d, a, b, c, 8, 0x8771f681, 11) \
  STEP(ZB_MD5_H, c, d, a, b, 11, 0x6d9d6122, 16) \
  STEP(ZB_MD5_H, b, c, d, a, 14, 0xfde5380c, 23) \
  STEP(ZB_MD5_H, a, b, c, d, 1, 0xa4beea44, 4) \
  STEP(ZB_MD5_H, d, a, b, c, 4, 0x4bdecfa9, 11) \
  STEP(ZB_MD5_H, c, d, a, b, 7, 0xf6bb4b60, 16) \
  STEP(ZB_MD5_H, b, c, d, a, 10, 0xbebfbc70, 23) \
  STEP(ZB_MD5_H, a, b, c, d, 13, 0x289b7ec6, 4) \
  STEP(ZB_MD5_H, d, a, b, c, 0, 0xeaa127fa, 11) \
  STEP(ZB_MD5_H, c, d, a, b, 3, 0xd4ef3085, 16) \
  STEP(ZB_MD5_H, b, c, d, a, 6, 0x04881d05, 23) \
  STEP(ZB_MD5_H, a, b, c, d, 9, 0xd9d4d039, 4) \
  STEP(ZB_MD5_H, d, a, b, c, 12, 0xe6db99e5, 11) \
  STEP(ZB_MD5_H, c, d, a, b, 15, 0x1fa27cf8, 16) \
  STEP(ZB_MD5_H, b, c, d, a, 2, 0xc4ac5665, 23) \
  STEP(ZB_MD5_I, a, b, c, d, 0, 0xf4292244, 6) \
  STEP(ZB_MD5_I, d, a, b, c, 7, 0x432aff97, 10) \
  STEP(ZB_MD5_I, c, d, a, b, 14, 0xab9423a7, 15) \
  STEP(ZB_MD5_I, b, c, d, a, 5, 0xfc93a039, 21) \
  STEP(ZB_MD5_I, a, b, c, d, 12, 0x655b59c3, 6) \
  STEP(ZB_MD5_I, d, a, b, c, 3, 0x8f0ccc92, 10) \
  STEP(ZB_MD5_I, c, d, a, b, 10, 0xffeff47d, 15) \
  STEP(ZB_MD5_I, b, c, d, a, 1, 0x85845dd1, 21) \
  STEP(ZB_MD5_I, a, b, c, d, 8, 0x6fa87e4f, 6) \
  STEP(ZB_MD5_I, d, a, b, c, 15, 0xfe2ce6e0, 10) \
  STEP(ZB_MD5_I, c, d, a, b, 6, 0xa3014314, 15) \
  STEP(ZB_MD5_I, b, c, d, a, 13, 0x4e0811a1, 21) \
  STEP(ZB_MD5_I, a, b, c, d, 4, 0xf7537e82, 6) \
  STEP(ZB_MD5_I, d, a, b, c, 11, 0xbd3af235, 10) \
  STEP(ZB_MD5_I, c, d, a, b, 2, 0x2ad7d2bb, 15) \
  STEP(ZB_MD5_I, b, c, d, a, 9, 0xeb86d391, 21)

// The four state words while a block is mixed in.
struct Words {
  uint32_t a, b, c, d;
};

inline Words Load(const uint32_t state[4]) { return {state[0], state[1], state[2], state[3]}; }
inline void Store(const Words& v, uint32_t state[4]) {
  state[0] = v.a;
  state[1] = v.b;
  state[2] = v.c;
  state[3] = v.d;
}
inline Words Sum(const Words& v, const Words& w) { return {v.a + w.a, v.b + w.b, v.c + w.c, v.d + w.d}; }

}  // namespace

void ZBMD5::Init() {
  m_count[0] = m_count[1] = 0;
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
}

void ZBMD5::Transform(const BYTE* blocks, size_t count) {
  Words v = Load(m_state);
  for (; count; --count, blocks += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Load32(blocks + 4 * i);
    // MD5 adds the state from before the block to the result of its steps, so it must be kept.
    const Words start = v;
#define ZB_MD5_ONE(f, a, b, c, d, k, t, s) ZB_MD5_STEP(f, v.a, v.b, v.c, v.d, x[k], t, s)
    ZB_MD5_STEPS(ZB_MD5_ONE)
#undef ZB_MD5_ONE
    v = Sum(v, start);
  }
  Store(v, m_state);
}

// Two digests' blocks side by side: each step of one waits on the step before it, and the other
// digest's step fills that wait.
void ZBMD5::TransformPair(ZBMD5& one, const BYTE* blocks, ZBMD5& two, const BYTE* others, size_t count) {
  // Both states are loaded here and stored at the end, so one and two must be different contexts;
  // with the same one, the second Store would overwrite the first.
  Words v = Load(one.m_state), w = Load(two.m_state);
  for (; count; --count, blocks += 64, others += 64) {
    uint32_t x[16], y[16];
    for (int i = 0; i < 16; ++i) {
      x[i] = Load32(blocks + 4 * i);
      y[i] = Load32(others + 4 * i);
    }
    const Words start = v, otherStart = w;
#define ZB_MD5_TWO(f, a, b, c, d, k, t, s)          \
  ZB_MD5_STEP(f, v.a, v.b, v.c, v.d, x[k], t, s) \
  ZB_MD5_STEP(f, w.a, w.b, w.c, w.d, y[k], t, s)
    ZB_MD5_STEPS(ZB_MD5_TWO)
#undef ZB_MD5_TWO
    v = Sum(v, start);
    w = Sum(w, otherStart);
  }
  Store(v, one.m_state);
  Store(w, two.m_state);
}

// Counts the bytes and completes a started block with them; the rest, from a block boundary of
// the message on, is left in `input` and `length`.
void ZBMD5::Begin(const BYTE*& input, DWORD& length) {
  // Bytes waiting in m_buffer: after 70 bytes m_count[0] is 560, 560 >> 3 is 70, and & 63 leaves
  // 6.
  const DWORD used = (m_count[0] >> 3) & 63;
  const uint32_t bits = length << 3;
  m_count[0] += bits;
  // A sum smaller than what was added has wrapped, so one is carried into the high half.
  if (m_count[0] < bits) ++m_count[1];
  // The three bits that length << 3 pushes out: 0x20000000 bytes give bits = 0 and add 1 here.
  m_count[1] += length >> 29;
  if (!used) return;
  const DWORD room = 64 - used;
  // The block stays incomplete. With length 0, Finish copies nothing and so leaves the buffered
  // bytes alone.
  if (length < room) {
    memcpy(m_buffer + used, input, length);
    length = 0;
    return;
  }
  memcpy(m_buffer + used, input, room);
  Transform(m_buffer, 1);
  input += room;
  length -= room;
}

// The whole blocks of what Begin left, then the remainder into the buffer.
void ZBMD5::Finish(const BYTE* input, DWORD length) {
  if (length >= 64) {
    // For 150 bytes, two blocks are mixed, input moves on by 128, and 22 bytes remain.
    Transform(input, length / 64);
    input += length & ~63u;
    length &= 63;
  }
  // Writes from the start of m_buffer, which relies on Begin having used up the old contents
  // whenever bytes remain.
  memcpy(m_buffer, input, length);
}

void ZBMD5::Update(const void* data, DWORD length) {
  const BYTE* input = static_cast<const BYTE*>(data);
  Begin(input, length);
  Finish(input, length);
}

void ZBMD5::UpdatePair(ZBMD5& one, const void* data, DWORD length, ZBMD5& two, const void* other,
                       DWORD otherLength) {
  const BYTE* input = static_cast<const BYTE*>(data);
  const BYTE* otherInput = static_cast<const BYTE*>(other);
  one.Begin(input, length);
  two.Begin(otherInput, otherLength);
  // With 200 and 100 bytes left, one pair of blocks is mixed together; Finish then handles 136 and
  // 36 bytes.
  const DWORD blocks = (length < otherLength ? length : otherLength) / 64;
  TransformPair(one, input, two, otherInput, blocks);
  one.Finish(input + blocks * 64, length - blocks * 64);
  two.Finish(otherInput + blocks * 64, otherLength - blocks * 64);
}

void ZBMD5::Final(BYTE digest[kDigestSize]) {
  BYTE lengthBytes[8];
  // Saved first, because the padding goes through Update and changes m_count.
  memcpy(lengthBytes, m_count, sizeof(lengthBytes));
  static const BYTE kPadding[64] = {0x80};
  const DWORD used = (m_count[0] >> 3) & 63;
  // Pads to 56 bytes modulo 64, leaving 8 for the length: used = 10 adds 46 bytes, used = 60 adds
  // 60, and used = 56 adds a whole 64.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(lengthBytes, sizeof(lengthBytes));
  memcpy(digest, m_state, kDigestSize);
  // SecureZeroMemory, because a plain memset of an object about to die may be optimised away.
  SecureZeroMemory(this, sizeof(*this));
}

BOOL ZBMD5::HashFile(HANDLE file, BYTE digest[kDigestSize]) {
  return ZBCallBoundary([&] {
    ZBMD5 md5;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      ZB_THROW_SYS(L"设置文件指针失败");
    }
    BYTE buffer[kFilePiece];
    DWORD read = 0;
    // A short read marks the end. A 65,536-byte file takes a third read that gives 0 bytes, which
    // is not passed to Update.
    do {
      if (!ReadFile(file, buffer, kFilePiece, &read, nullptr)) ZB_THROW_SYS(L"读文件失败");
      if (read) md5.Update(buffer, read);
    } while (read == kFilePiece);
    md5.Final(digest);
  });
}
