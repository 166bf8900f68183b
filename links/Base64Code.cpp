#include "Base64Code.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kMaxDecodeText = 1020;

int ValueOf(char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  return -1;
}

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

}  // namespace

int CBase64Code::Encode(const uint8_t* data, int length, char* output, int capacity) const {
  const int textLength = (length + 2) / 3 * 4;
  if (length < 0 || capacity < textLength + 1) return 1;
  char* out = output;
  for (int i = 0; i < length; i += 3) {
    const int rest = length - i;
    const uint32_t group =
        (data[i] << 16) | (rest > 1 ? data[i + 1] << 8 : 0) | (rest > 2 ? data[i + 2] : 0);
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = rest > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *out++ = rest > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  *out = 0;
  return textLength;
}

int CBase64Code::Decode(const char* text, int length, uint8_t* output, int capacity) const {
  int start = 0;
  while (start < length && IsSpace(text[start])) ++start;
  if (length - start > kMaxDecodeText) return 1;
  int end = start;
  while (end < length && ValueOf(text[end]) >= 0) ++end;
  const int symbols = end - start;
  const int count = symbols / 4 * 3 + (symbols % 4 > 1 ? symbols % 4 - 1 : 0);
  if (count + 1 > capacity) return 2;
  uint32_t bits = 0;
  int pending = 0;
  int written = 0;
  for (int i = start; i < end && written < count; ++i) {
    bits = (bits << 6) | ValueOf(text[i]);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      output[written++] = static_cast<uint8_t>(bits >> pending);
    }
  }
  output[written] = 0;
  return written;
}
