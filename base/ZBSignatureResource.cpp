// Reading the maker signature resource out of a file and checking it (ZBVerifySignatureResource).
// The file is read on its own, not through the PE parser, so the check sees exactly the bytes
// the signer hashed. Every offset taken from the file is checked against the file's size.
#include <cstring>
#include <memory>

#include "ZBFileOpen.h"
#include "ZynHandle.h"
#include "ZBSignature.h"

namespace {

constexpr uint32_t kNtHeadersSize = 248;  // IMAGE_NT_HEADERS32
constexpr uint32_t kCheckSumOffset = 88;  // from the NT headers' start
constexpr uint32_t kSecurityDirOffset = 152;
constexpr uint32_t kResourceDirOffset = 136;
constexpr uint32_t kNotMapped = 0xFFFFFFFFu;

struct VirtualFreer {
  void operator()(uint8_t* p) const { VirtualFree(p, 0, MEM_RELEASE); }
};

// The file's bytes in one private committed region.
class FileImage {
 public:
  bool Load(HANDLE file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) return false;
    m_size = static_cast<uint32_t>(size.QuadPart);
    m_data.reset(static_cast<uint8_t*>(VirtualAlloc(nullptr, m_size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
    DWORD read = 0;
    return m_data && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
           ReadFile(file, m_data.get(), m_size, &read, nullptr) && read == m_size;
  }
  bool Has(uint32_t offset, uint32_t length) const { return offset <= m_size && length <= m_size - offset; }
  uint32_t U32(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, m_data.get() + offset, sizeof v);
    return v;
  }
  uint16_t U16(uint32_t offset) const {
    uint16_t v;
    std::memcpy(&v, m_data.get() + offset, sizeof v);
    return v;
  }
  uint8_t* At(uint32_t offset) const { return m_data.get() + offset; }

 private:
  std::unique_ptr<uint8_t, VirtualFreer> m_data;
  uint32_t m_size = 0;
};

bool ReadExact(HANDLE file, void* buffer, DWORD length) {
  DWORD read = 0;
  return ReadFile(file, buffer, length, &read, nullptr) && read == length;
}

// The headers as read straight from the file before the whole file is loaded.
bool CheckHeaders(HANDLE file, LONG* ntOffset) {
  IMAGE_DOS_HEADER dos;
  if (!ReadExact(file, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return false;
  if (SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != static_cast<DWORD>(dos.e_lfanew)) return false;
  IMAGE_NT_HEADERS32 nt;
  static_assert(sizeof nt == kNtHeadersSize, "32-bit NT headers");
  if (!ReadExact(file, &nt, sizeof nt) || nt.Signature != IMAGE_NT_SIGNATURE || nt.FileHeader.NumberOfSections == 0 ||
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress == 0)
    return false;
  *ntOffset = dos.e_lfanew;
  return true;
}

// RVA to file offset by the section table: below the first section an RVA is its own offset.
uint32_t MapRva(const FileImage& image, uint32_t nt, uint32_t rva) {
  const uint32_t count = image.U16(nt + 6);
  const uint32_t table = nt + 24 + image.U16(nt + 20);
  const uint32_t sizeOfImage = image.U32(nt + 80);
  if (count == 0 || !image.Has(table, count * sizeof(IMAGE_SECTION_HEADER))) return kNotMapped;
  auto section = [&](uint32_t i) { return table + i * sizeof(IMAGE_SECTION_HEADER); };
  if (rva < image.U32(section(0) + 12)) return rva;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t start = image.U32(section(i) + 12);
    const uint32_t end = i + 1 < count ? image.U32(section(i + 1) + 12) : sizeOfImage;
    if (start <= rva && rva < end) return image.U32(section(i) + 20) + (rva - start);
  }
  return kNotMapped;
}

// The entry of `id` in the directory at `dir` (offsets relative to the resource directory
// `root`); named entries never match. kNotMapped when absent or out of the file.
uint32_t FindIdEntry(const FileImage& image, uint32_t root, uint32_t dir, uint16_t id) {
  if (!image.Has(dir, sizeof(IMAGE_RESOURCE_DIRECTORY))) return kNotMapped;
  const uint32_t count = image.U16(dir + 12) + image.U16(dir + 14);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = dir + 16 + i * 8;
    if (!image.Has(entry, 8)) return kNotMapped;
    const uint32_t name = image.U32(entry);
    if (!(name & IMAGE_RESOURCE_NAME_IS_STRING) && (name & 0xFFFF) == id) return entry;
  }
  return kNotMapped;
}

// Relative offset of an entry's target, as an absolute file offset; kNotMapped on overflow.
uint32_t Below(uint32_t root, uint32_t offsetToData) {
  const uint32_t rel = offsetToData & 0x7FFFFFFFu;
  return rel <= 0xFFFFFFFFu - root ? root + rel : kNotMapped;
}

}  // namespace

BOOL ZBVerifySignatureResource(const wchar_t* path, const ZBRsaPublicKey* key) {
  ZynKernelHandle file(ZBOpenForRead(path));
  if (!file.IsValid()) return FALSE;
  LONG ntOffset = 0;
  FileImage image;
  if (!CheckHeaders(file.Get(), &ntOffset) || !image.Load(file.Get())) return FALSE;
  file.Reset();

  const uint32_t nt = static_cast<uint32_t>(ntOffset);
  if (!image.Has(nt, kNtHeadersSize)) return FALSE;
  const uint32_t root = MapRva(image, nt, image.U32(nt + kResourceDirOffset));
  if (root == kNotMapped) return FALSE;
  const uint32_t typeEntry = FindIdEntry(image, root, root, 10);  // RT_RCDATA
  if (typeEntry == kNotMapped || !(image.U32(typeEntry + 4) & IMAGE_RESOURCE_DATA_IS_DIRECTORY)) return FALSE;
  const uint32_t nameEntry = FindIdEntry(image, root, Below(root, image.U32(typeEntry + 4)), ZB_SIGNATURE_RESOURCE_ID);
  if (nameEntry == kNotMapped) return FALSE;
  uint32_t dataEntry = Below(root, image.U32(nameEntry + 4));
  if (image.U32(nameEntry + 4) & IMAGE_RESOURCE_DATA_IS_DIRECTORY) {
    // A language directory: its first entry leads to the data entry.
    if (!image.Has(dataEntry, 24) || image.U16(dataEntry + 12) + image.U16(dataEntry + 14) == 0) return FALSE;
    dataEntry = Below(root, image.U32(dataEntry + 16 + 4));
  }
  if (dataEntry == kNotMapped || !image.Has(dataEntry, sizeof(IMAGE_RESOURCE_DATA_ENTRY))) return FALSE;
  const uint32_t signature = MapRva(image, nt, image.U32(dataEntry));
  const uint32_t signatureLength = image.U32(dataEntry + 4);
  if (signature == kNotMapped || !image.Has(signature, signatureLength) || root > 0x7FFFFFFFu) return FALSE;

  std::memset(image.At(nt + kCheckSumOffset), 0, 4);
  std::memset(image.At(nt + kSecurityDirOffset), 0, 8);
  const ZBVerifyRequest request = {sizeof request,      image.At(0),    static_cast<int32_t>(root), key,
                                   image.At(signature), signatureLength};
  return ZBVerifySignatureBlock(&request);
}
