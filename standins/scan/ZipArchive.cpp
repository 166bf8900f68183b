#include "ZipArchive.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace scanengine {

namespace {

// The archive's bytes as minizip reads them: its header fields a few bytes at a time and its
// directory searched backwards from the end, so reads are served from one cached block of the
// source and the source is read a block at a time.
class ZipStream {
 public:
  explicit ZipStream(RandomSource& source) : m_source(source) {}
  RandomSource& Source() const { return m_source; }
  uint64_t position = 0;
  int error = 0;

  // Reads up to length bytes at the position and moves past them; false on a read error.
  bool Read(uint8_t* buffer, uLong length, uLong& got) {
    got = 0;
    while (got < length) {
      if (!Load(position)) return false;
      const uint64_t blockEnd = m_blockStart + m_block.size();
      if (position >= blockEnd) break;  // the end of the source
      const uint64_t inBlock = blockEnd - position;
      const uLong piece = static_cast<uLong>(inBlock < length - got ? inBlock : length - got);
      memcpy(buffer + got, m_block.data() + (position - m_blockStart), piece);
      got += piece;
      position += piece;
    }
    return true;
  }

 private:
  static constexpr DWORD kBlockBytes = 64 * 1024;

  // Makes the cached block the one holding offset; an empty block holds nothing.
  bool Load(uint64_t offset) {
    const uint64_t start = offset - offset % kBlockBytes;
    if (!m_block.empty() && start == m_blockStart) return true;
    m_block.resize(kBlockBytes);
    DWORD got = 0;
    const bool read = m_source.ReadAt(start, m_block.data(), kBlockBytes, got);
    m_block.resize(read ? got : 0);
    m_blockStart = start;
    return read;
  }

  RandomSource& m_source;
  std::vector<uint8_t> m_block;
  uint64_t m_blockStart = 0;
};

voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int) {
  return new ZipStream(*static_cast<RandomSource*>(opaque));
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  ZipStream* zip = static_cast<ZipStream*>(stream);
  uLong got = 0;
  if (zip->Read(static_cast<uint8_t*>(buffer), size, got)) return got;
  zip->error = 1;
  return 0;
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return static_cast<ZipStream*>(stream)->position; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  ZipStream* zip = static_cast<ZipStream*>(stream);
  const uint64_t size = zip->Source().Size();
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = zip->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
  }
  if (base > size || offset > size - base) return -1;  // nothing lies past the end
  zip->position = base + offset;
  return 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf stream) {
  delete static_cast<ZipStream*>(stream);
  return 0;
}

int ZCALLBACK ErrorStream(voidpf, voidpf stream) { return static_cast<ZipStream*>(stream)->error; }

std::wstring EntryName(const char* name, int length, bool utf8) {
  const UINT codePage = utf8 ? CP_UTF8 : CP_OEMCP;
  const int wide = MultiByteToWideChar(codePage, 0, name, length, nullptr, 0);
  std::wstring out(wide > 0 ? wide : 0, L'\0');
  if (wide > 0) MultiByteToWideChar(codePage, 0, name, length, &out[0], wide);
  return out;
}

}  // namespace

ZipArchive::ZipArchive(RandomSource& source) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = ErrorStream;
  functions.opaque = &source;
  m_zip = unzOpen2_64("", &functions);
}

ZipArchive::~ZipArchive() {
  Close();
  if (m_zip) unzClose(m_zip);
}

bool ZipArchive::Current(ZipEntry& entry) {
  unz_file_info64 info{};
  char name[1024];
  if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  const int length = static_cast<int>(info.size_filename < sizeof(name) ? info.size_filename : sizeof(name));
  entry.name = EntryName(name, length, (info.flag & 0x800) != 0);
  entry.size = info.uncompressed_size;
  entry.encrypted = (info.flag & 1) != 0;
  entry.directory = !entry.name.empty() && (entry.name.back() == L'/' || entry.name.back() == L'\\');
  return true;
}

// minizip hands out the member's stored bytes (decrypted), bounded by its compressed size; the
// expansion is ours, so that a declared size that lies bounds nothing.
bool ZipArchive::Open(const char* password) {
  Close();
  int method = 0;
  if (unzOpenCurrentFile3(m_zip, &method, nullptr, 1, password) != UNZ_OK) return false;
  m_entryOpen = true;
  if (!m_data.Begin(method)) Close();
  return m_entryOpen;
}

void ZipArchive::Close() {
  m_data.End();
  if (m_entryOpen) unzCloseCurrentFile(m_zip);
  m_entryOpen = false;
}

bool ZipArchive::EntryData::Begin(int method) {
  End();
  m_ended = false;
  m_deflated = method == Z_DEFLATED;
  if (!m_deflated) return method == 0;
  if (!m_input) m_input.reset(new (std::nothrow) Bytef[kInputBytes]);
  if (!m_input) return false;
  m_stream = z_stream{};
  m_streamOpen = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
  return m_streamOpen;
}

void ZipArchive::EntryData::End() {
  if (m_streamOpen) inflateEnd(&m_stream);
  m_streamOpen = false;
}

bool ZipArchive::EntryData::Next(void* buffer, DWORD capacity, DWORD& got) {
  got = 0;
  if (m_ended || capacity == 0) return true;
  if (m_deflated) return Inflate(buffer, capacity, got);
  const int read = unzReadCurrentFile(m_zip, buffer, capacity > INT_MAX ? INT_MAX : capacity);
  if (read < 0) return false;
  got = static_cast<DWORD>(read);
  m_ended = got == 0;
  return true;
}

bool ZipArchive::EntryData::Inflate(void* buffer, DWORD capacity, DWORD& got) {
  m_stream.next_out = static_cast<Bytef*>(buffer);
  m_stream.avail_out = capacity > UINT_MAX ? UINT_MAX : static_cast<uInt>(capacity);
  while (m_stream.avail_out > 0 && !m_ended) {
    if (m_stream.avail_in == 0) {
      const int read = unzReadCurrentFile(m_zip, m_input.get(), kInputBytes);
      if (read < 0) return false;
      m_stream.next_in = m_input.get();
      m_stream.avail_in = static_cast<uInt>(read);
    }
    const bool inputLeft = m_stream.avail_in > 0;
    const int result = inflate(&m_stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      m_ended = true;
    } else if (result == Z_BUF_ERROR && !inputLeft) {
      m_ended = true;  // the stored bytes ended before the stream did: that is all it holds
    } else if (result != Z_OK) {
      return false;
    }
  }
  got = static_cast<DWORD>(static_cast<Bytef*>(m_stream.next_out) - static_cast<Bytef*>(buffer));
  return true;
}

}  // namespace scanengine
