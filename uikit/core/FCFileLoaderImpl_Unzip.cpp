#include "FCFileLoaderImpl_Unzip.h"

#include <FCObjImage.h>
#include <FCTempFile.h>
#include <minizip/unzip.h>
#include <msxml.h>
#include <oleauto.h>

#include <cstring>

#include "FCTextConvert.h"
#include "ZynHandle.h"

namespace {

// What minizip's lookup compares: at most 256 characters of each stored name (longer ones are
// cut), and names asked for of fewer than 256 characters.
const size_t kMaxEntryName = 256;

// minizip's default comparison on Windows ignores the case of the ASCII letters only.
std::string FoldedName(const char* name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// Owner of a SAFEARRAY of bytes.
struct SafeArrayOwner {
  SAFEARRAY* array;
  ~SafeArrayOwner() {
    if (array) ::SafeArrayDestroy(array);
  }
};

}  // namespace

FCFileLoaderImpl_Unzip::FCFileLoaderImpl_Unzip() : m_hZip(nullptr), m_bIndexed(false) {}

FCFileLoaderImpl_Unzip::~FCFileLoaderImpl_Unzip() {
  Close();
  for (const std::wstring& path : m_tempFiles) ::DeleteFileW(path.c_str());
}

BOOL FCFileLoaderImpl_Unzip::CanOpen(BOOL isDirectory, LPCWSTR baseName, LPCWSTR extension) {
  return !isDirectory && extension && std::wcscmp(extension, L".uiz") == 0;
}

BOOL FCFileLoaderImpl_Unzip::Open(LPCWSTR folder, LPCWSTR entry) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_hZip) return FALSE;
  const std::string path = WideToMultiByte(_bstr_t(folder) + entry, CP_ACP);
  m_hZip = unzOpen(path.c_str());
  m_index.clear();
  m_bIndexed = false;
  return m_hZip != nullptr;
}

void FCFileLoaderImpl_Unzip::Close() {
  CSingleLock lock(&m_lock, TRUE);
  if (!m_hZip) return;
  unzClose(m_hZip);
  m_hZip = nullptr;
  m_index.clear();
  m_bIndexed = false;
}

void FCFileLoaderImpl_Unzip::Attach(FCFileLoaderState state) {
  CSingleLock lock(&m_lock, TRUE);
  m_hZip = state;
  m_index.clear();
  m_bIndexed = false;
}

FCFileLoaderState FCFileLoaderImpl_Unzip::Detach() {
  CSingleLock lock(&m_lock, TRUE);
  void* zip = m_hZip;
  Attach(nullptr);
  return zip;
}

void FCFileLoaderImpl_Unzip::BuildIndex() {
  m_bIndexed = true;
  for (int status = unzGoToFirstFile(m_hZip); status == UNZ_OK; status = unzGoToNextFile(m_hZip)) {
    char name[kMaxEntryName + 1];
    unz_file_pos position;
    if (unzGetCurrentFileInfo(m_hZip, nullptr, name, kMaxEntryName, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzGetFilePos(m_hZip, &position) != UNZ_OK)
      break;
    name[kMaxEntryName] = '\0';
    m_index.emplace(FoldedName(name), EntryPosition{position.pos_in_zip_directory, position.num_of_file});
  }
}

bool FCFileLoaderImpl_Unzip::LocateEntry(const std::string& name) {
  if (name.empty() || name.size() >= kMaxEntryName) return false;
  if (!m_bIndexed) BuildIndex();
  const auto found = m_index.find(FoldedName(name.c_str()));
  if (found == m_index.end()) return false;
  unz_file_pos position = {found->second.directoryOffset, found->second.fileNumber};
  return unzGoToFilePos(m_hZip, &position) == UNZ_OK;
}

bool FCFileLoaderImpl_Unzip::ReadEntry(LPCWSTR name, EntryBytes* bytes) {
  CSingleLock lock(&m_lock, TRUE);  // re-entrant: the reads hold it already
  if (!m_hZip || !IsNameInsideEntry(name)) return false;
  const std::string ansi = WideToMultiByte(name, CP_ACP);
  unz_file_info info;
  if (!LocateEntry(ansi) || unzGetCurrentFileInfo(m_hZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kMaxEntrySize || unzOpenCurrentFile(m_hZip) != UNZ_OK)
    return false;
  bytes->size = info.uncompressed_size;
  bytes->data.reset(new char[bytes->size + 1]);
  bytes->data[bytes->size] = '\0';
  const int read = bytes->size ? unzReadCurrentFile(m_hZip, bytes->data.get(), static_cast<unsigned>(bytes->size)) : 0;
  const bool whole = read == static_cast<int>(bytes->size);
  // Closing checks the CRC once everything declared was read, which also catches an entry
  // holding more than it declares.
  const bool intact = unzCloseCurrentFile(m_hZip) == UNZ_OK;
  return whole && intact;
}

BOOL FCFileLoaderImpl_Unzip::LoadAttrTree(LPCWSTR name, I_FCAttrTree* tree) {
  EntryBytes bytes;
  if (!tree || !ReadEntry(name, &bytes)) return FALSE;
  FCMemorySource source = {bytes.data.get(), FALSE, CP_ACP};  // the tree detects UTF-8 itself
  return tree->Load(FC_ATTRTREE_MEMORY, &source);
}

BOOL FCFileLoaderImpl_Unzip::LoadXmlDocument(LPCWSTR name, IXMLDOMDocument* document) {
  EntryBytes bytes;
  if (!ReadEntry(name, &bytes)) return FALSE;
  if (!document) _com_issue_error(E_POINTER);
  SafeArrayOwner array{::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size))};
  if (!array.array) _com_issue_error(E_OUTOFMEMORY);
  if (bytes.size) std::memcpy(array.array->pvData, bytes.data.get(), bytes.size);
  VARIANT source;
  ::VariantInit(&source);
  source.vt = VT_ARRAY | VT_UI1;
  source.parray = array.array;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = document->load(source, &loaded);
  if (FAILED(hr)) _com_issue_error(hr);
  return loaded == VARIANT_TRUE;
}

BOOL FCFileLoaderImpl_Unzip::LoadImage(LPCWSTR name, FCObjImage* image) {
  CSingleLock lock(&m_lock, TRUE);
  EntryBytes bytes;
  return image && ReadEntry(name, &bytes) && image->Load(bytes.data.get(), bytes.size, IMG_BMP);
}

BOOL FCFileLoaderImpl_Unzip::ExtractToFile(LPCWSTR name, _bstr_t* path) {
  CSingleLock lock(&m_lock, TRUE);
  EntryBytes bytes;
  std::wstring file;
  if (!path || !ReadEntry(name, &bytes) || !WriteNewTempFile(bytes, &file)) return FALSE;
  m_tempFiles.push_back(file);
  *path = file.c_str();
  return TRUE;
}

bool FCFileLoaderImpl_Unzip::WriteNewTempFile(const EntryBytes& bytes, std::wstring* path) {
  const std::wstring name = CreateTempFileName(L"foo");
  if (name.empty()) return false;
  bool ok;
  {
    ZynKernelHandle file(
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ok =
        file.IsValid() &&
        (!bytes.size || ::WriteFile(file.Get(), bytes.data.get(), static_cast<DWORD>(bytes.size), &written, nullptr)) &&
        written == bytes.size;
  }
  if (!ok) {
    ::DeleteFileW(name.c_str());
    return false;
  }
  *path = name;
  return true;
}
