#pragma once
// Standard Base64 ("A-Z a-z 0-9 + /", "=" padding, no line breaks).
#include <cstdint>

class CBase64Code {
 public:
  virtual ~CBase64Code() = default;

  // Writes the text of `length` bytes and a NUL into `output`; answers the text length, or 1
  // when `capacity` cannot hold the text and its NUL.
  int Encode(const uint8_t* data, int length, char* output, int capacity) const;
  // Skips leading white space and decodes up to the first character outside the alphabet
  // ("=" included); a final group of two or three characters gives one or two bytes. Writes
  // the bytes and a NUL; answers their count, 1 when more than 1020 characters remain after
  // the white space, 2 when the bytes and their NUL do not fit into `capacity`.
  int Decode(const char* text, int length, uint8_t* output, int capacity) const;
};
