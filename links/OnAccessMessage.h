// A message of the OnAccess pipes: a 10-byte NUL-padded ASCII tag, then fixed-offset fields
// (little-endian numbers from offset 12, UTF-16 texts of 1024 characters from offset 10).
#pragma once

#include <afx.h>

#include <vector>

class OnAccessMessage {
 public:
  static constexpr DWORD kTagSize = 10;
  static constexpr DWORD kTextChars = 1024;  // a text field, its NUL included
  // Field offsets.
  static constexpr DWORD kValue = 12;      // i32 of "SO", "SS", "GL", "SB", "SQ"
  static constexpr DWORD kSOSequence = 16;
  static constexpr DWORD kSSResend = 16;
  static constexpr DWORD kSSSequence = 24;
  static constexpr DWORD kPath = 10;       // "ST" and "FN"
  static constexpr DWORD kThreat = kPath + 2 * kTextChars;
  static constexpr DWORD kOutcome = kThreat + 2 * kTextChars;
  // Body sizes.
  static constexpr DWORD kSizeSO = 24;
  static constexpr DWORD kSizeSS = 32;
  static constexpr DWORD kSizeST = kOutcome + 2 * kTextChars;  // 6154, the largest
  static constexpr DWORD kSizeFN = kThreat;                    // 2058
  static constexpr DWORD kSizeValue = 16;                      // "GL", "SB", "SQ"
  static constexpr DWORD kMaxSize = kSizeST;
  static constexpr DWORD kReceiveSize = 10250;  // what a receiver takes of one message

  static OnAccessMessage SO(int protectionWanted, ULONGLONG sequence);
  static OnAccessMessage SS(int result, int resend, ULONGLONG sequence);
  static OnAccessMessage ST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome);
  static OnAccessMessage FN(LPCWSTR path);
  static OnAccessMessage GL(int gameMode);
  static OnAccessMessage SB(int value);
  static OnAccessMessage SQ(int value);

  // A received message, cut to kReceiveSize.
  OnAccessMessage(const void* bytes, DWORD size);

  const BYTE* Data() const { return m_bytes.data(); }
  DWORD Size() const { return static_cast<DWORD>(m_bytes.size()); }

  // The fields at their offsets; bytes beyond the received message read as 0, and a text ends
  // at its NUL, after 1023 characters, or where the message ends.
  bool HasTag(const char* tag) const;
  int Int32At(DWORD offset) const;
  ULONGLONG UInt64At(DWORD offset) const;
  CString TextAt(DWORD offset) const;

 private:
  OnAccessMessage(const char* tag, DWORD size);
  // "GL", "SB" and "SQ": one i32 at kValue.
  static OnAccessMessage Value(const char* tag, int value);
  BYTE ByteAt(DWORD offset) const;
  void PutInt32(DWORD offset, int value);
  void PutUInt64(DWORD offset, ULONGLONG value);
  void PutText(DWORD offset, LPCWSTR text);

  std::vector<BYTE> m_bytes;
};
