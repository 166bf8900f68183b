// ZBPEParser: access to the resource directory through the resource reader.
#include <new>

#include "ZBPEParser.h"
#include "ZBPEPublic.h"
#include "ZBRCFromFile.h"

namespace {

constexpr WORD kSignatureResourceId = 679;
constexpr WORD kSignatureLanguage = 1033;

}  // namespace

void ZBPEParser::ResourceReaderDeleter::operator()(ZBRCFromFile* reader) const { delete reader; }

void ZBPEParser::BindResources() {
  const DWORD offset = DirectoryOffset(IMAGE_DIRECTORY_ENTRY_RESOURCE);
  if (!m_resources) {
    m_resources.reset(new (std::nothrow) ZBRCFromFile);
    if (!m_resources) ZB_THROW_ALLOC_FAILED();
  }
  m_resources->Attach(this, this, offset);
}

BOOL ZBPEParser::AttachResources() {
  return ZBCallBoundary([&] { BindResources(); });
}

BOOL ZBPEParser::GetResource(LPCWSTR type, LPCWSTR name, WORD language, void* buffer, DWORD* size) {
  return ZBCallBoundary([&] {
    BindResources();
    if (!m_resources->GetResourceData(type, name, language, buffer, size)) ZBRethrowLastError();
  });
}

BOOL ZBPEParser::GetVersionInfo(ZBVersionStrings* version) {
  return ZBCallBoundary([&] {
    RequireValid();
    version->state = 1;
    BindResources();
    if (!m_resources->GetVersionInfo(version)) ZBRethrowLastError();
  });
}

// A file without the resource (or without resources) succeeds with size 0. With a buffer,
// *size is its capacity on entry; a buffer too small for the resource is a failure, not an
// absent resource.
BOOL ZBPEParser::GetSignatureResource(void* buffer, DWORD* size) {
  try {
    RequireValid();
    DWORD found = buffer ? *size : 0;
    *size = 0;
    BindResources();
    if (!m_resources->GetResourceData(RT_RCDATA, MAKEINTRESOURCEW(kSignatureResourceId),
                                      kSignatureLanguage, buffer, &found)) {
      ZBRethrowLastError();
    }
    *size = found;
    return TRUE;
  } catch (THREADERRORTYPE kind) {
    if (kind != ZBE_APP || m_format != ZBPE_VALID) return FALSE;
    LONG code = 0;
    ZBGetLastErrorText(&code, nullptr);
    return code == ZBAPP_BUFFER_SMALL ? FALSE : TRUE;
  }
}
