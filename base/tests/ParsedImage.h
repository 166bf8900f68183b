// A built image on disk, opened by a parser.
#pragma once

#include "PeFixture.h"
#include "ZBPEParser.h"

namespace zbtest {

constexpr DWORD kCodeSection = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ;
constexpr DWORD kDataSection = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE;

// One code section of 0x300 bytes with the entry point inside it.
inline PeBuilder CodeImage(bool pe32Plus = false) {
  PeBuilder builder(pe32Plus);
  builder.AddSection(".text", kCodeSection, Bytes(0x300, 0xCC));
  builder.SetEntry(0, 0x10);
  return builder;
}

struct ParsedImage {
  explicit ParsedImage(const Bytes& bytes, BOOL hash = TRUE)
      : file(bytes), handle(ZBOpenForRead(file.Path().c_str())) {
    opened = parser.Open(handle.Get(), hash);
  }
  TempFile file;
  ZynKernelHandle handle;
  ZBPEParser parser;
  BOOL opened;
};

}  // namespace zbtest
