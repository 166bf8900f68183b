// MD5 message digest (RFC 1321) and the MD5 of a whole open file.
#pragma once

#include <windows.h>

#include <cstdint>

class ZBMD5 {
 public:
  static constexpr DWORD kDigestSize = 16;

  ZBMD5() { Init(); }

  void Init();
  void Update(const void* data, DWORD length);
  // `one`.Update(data, length) and `two`.Update(other, otherLength) in one go, faster than the
  // two calls one after the other.
  static void UpdatePair(ZBMD5& one, const void* data, DWORD length, ZBMD5& two, const void* other,
                         DWORD otherLength);
  // Writes the digest and wipes the context; Init must run again before reuse.
  void Final(BYTE digest[kDigestSize]);

  // MD5 of the whole file behind `file`, read from its start in 32,768-byte pieces. 1, or 0
  // with the thread's error record filled (the digest is then not written).
  static BOOL HashFile(HANDLE file, BYTE digest[kDigestSize]);

 private:
  void Transform(const BYTE* blocks, size_t count);
  static void TransformPair(ZBMD5& one, const BYTE* blocks, ZBMD5& two, const BYTE* others, size_t count);
  void Begin(const BYTE*& input, DWORD& length);
  void Finish(const BYTE* input, DWORD length);

  uint32_t m_state[4];
  uint32_t m_count[2];  // bits processed, low half first
  BYTE m_buffer[64];
};
