/*
 * Builds and reads messages held in one byte vector. The factories allocate the zero-filled size
 * of their kind and store fields with the Put functions, which do not check bounds, so offset and
 * size must fit together. Reading goes through ByteAt, which makes a short message yield zeros and
 * empty texts.
 */
#include "OnAccessMessage.h"

#include <algorithm>
#include <cstring>

OnAccessMessage::OnAccessMessage(const char* tag, DWORD size) : m_bytes(size, 0) {
  // Copies nine tag bytes at most, so the tenth stays NUL.
  memcpy(m_bytes.data(), tag, std::min<size_t>(strlen(tag), kTagSize - 1));
}

// Copies the bytes, so the caller may reuse its buffer at once.
OnAccessMessage::OnAccessMessage(const void* bytes, DWORD size)
    : m_bytes(static_cast<const BYTE*>(bytes),
              static_cast<const BYTE*>(bytes) + std::min(size, kReceiveSize)) {}

OnAccessMessage OnAccessMessage::SO(int protectionWanted, ULONGLONG sequence) {
  OnAccessMessage message("SO", kSizeSO);
  message.PutInt32(kValue, protectionWanted);
  message.PutUInt64(kSOSequence, sequence);
  return message;
}

// The resend number fills bytes 16 to 19, bytes 20 to 23 stay zero, and the sequence fills 24 to
// 31, the end of the 32-byte body.
OnAccessMessage OnAccessMessage::SS(int result, int resend, ULONGLONG sequence) {
  OnAccessMessage message("SS", kSizeSS);
  message.PutInt32(kValue, result);
  message.PutInt32(kSSResend, resend);
  message.PutUInt64(kSSSequence, sequence);
  return message;
}

OnAccessMessage OnAccessMessage::ST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {
  OnAccessMessage message("ST", kSizeST);
  message.PutText(kPath, path);
  message.PutText(kThreat, threat);
  message.PutText(kOutcome, outcome);
  return message;
}

OnAccessMessage OnAccessMessage::FN(LPCWSTR path) {
  OnAccessMessage message("FN", kSizeFN);
  message.PutText(kPath, path);
  return message;
}

OnAccessMessage OnAccessMessage::Value(const char* tag, int value) {
  OnAccessMessage message(tag, kSizeValue);
  message.PutInt32(kValue, value);
  return message;
}

OnAccessMessage OnAccessMessage::GL(int gameMode) { return Value("GL", gameMode); }

OnAccessMessage OnAccessMessage::SB(int value) { return Value("SB", value); }

OnAccessMessage OnAccessMessage::SQ(int value) { return Value("SQ", value); }

BYTE OnAccessMessage::ByteAt(DWORD offset) const {
  return offset < m_bytes.size() ? m_bytes[offset] : 0;
}

// The comparison includes the NUL, so "SO" does not match "SOX". Ten bytes without a NUL match no
// tag.
bool OnAccessMessage::HasTag(const char* tag) const {
  for (DWORD i = 0; i < kTagSize; ++i) {
    if (ByteAt(i) != static_cast<BYTE>(tag[i]))
      return false;
    if (tag[i] == 0)
      return true;
  }
  return false;
}

int OnAccessMessage::Int32At(DWORD offset) const {
  DWORD value = 0;
  // Lowest byte first: 01 02 00 00 gives 0x0201, which is 513.
  for (DWORD i = 0; i < 4; ++i)
    value |= static_cast<DWORD>(ByteAt(offset + i)) << (8 * i);
  return static_cast<int>(value);
}

ULONGLONG OnAccessMessage::UInt64At(DWORD offset) const {
  // The inner casts stop sign extension: a low half of 0xFFFFFFFF is -1 as an int and would
  // otherwise set the upper 32 bits too.
  return static_cast<DWORD>(Int32At(offset)) |
         static_cast<ULONGLONG>(static_cast<DWORD>(Int32At(offset + 4))) << 32;
}

CString OnAccessMessage::TextAt(DWORD offset) const {
  CString text;
  for (DWORD i = 0; i < kTextChars - 1; ++i) {
    const DWORD at = offset + 2 * i;
    const WCHAR ch = static_cast<WCHAR>(ByteAt(at) | ByteAt(at + 1) << 8);
    if (ch == 0)
      break;
    text += ch;
  }
  return text;
}

void OnAccessMessage::PutInt32(DWORD offset, int value) {
  const DWORD bits = static_cast<DWORD>(value);
  for (DWORD i = 0; i < 4; ++i)
    m_bytes[offset + i] = static_cast<BYTE>(bits >> (8 * i));
}

void OnAccessMessage::PutUInt64(DWORD offset, ULONGLONG value) {
  PutInt32(offset, static_cast<int>(static_cast<DWORD>(value)));
  PutInt32(offset + 4, static_cast<int>(static_cast<DWORD>(value >> 32)));
}

void OnAccessMessage::PutText(DWORD offset, LPCWSTR text) {
  // A null text leaves the field empty. A long one stops after 1023 characters, so the field's
  // last two bytes remain zero as its NUL.
  for (DWORD i = 0; text != nullptr && i < kTextChars - 1 && text[i] != 0; ++i) {
    m_bytes[offset + 2 * i] = static_cast<BYTE>(text[i]);
    m_bytes[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}
