/*
 * Streams a file's content through zlib and the scrambler in fixed-size pieces, so memory use does
 * not grow with the file. Packing reads, updates the CRC, deflates, scrambles and writes;
 * unpacking undoes these steps in reverse and compares size and CRC at the end. Each run keeps its
 * state in one CodecRun, whose keystream carries on from piece to piece, so pieces must pass
 * through it in file order.
 */
#include "ItemCodec.h"

#include <zlib.h>

#include <vector>

#include "Scrambler.h"

namespace {

constexpr DWORD kChunk = 64 * 1024;

// A write failure on a full disk is reported as ERROR_DISK_FULL whichever of the two codes the
// file system gave.
bool WriteChunk(HANDLE file, const BYTE* data, DWORD size) {
  DWORD written = 0;
  if (WriteFile(file, data, size, &written, nullptr) && written == size) return true;
  if (GetLastError() == ERROR_HANDLE_DISK_FULL) SetLastError(ERROR_DISK_FULL);
  return false;
}

// What packing and unpacking work with: a zlib stream of either direction (ended when the run
// goes out of scope), the scrambler, the two buffers and the CRC of the original content.
class CodecRun {
 public:
  CodecRun(bool deflating, DWORD seed)
      : scrambler(seed), in(kChunk), out(kChunk), m_deflating(deflating) {
    // The zeroed m_stream hands zlib null allocator pointers, which select its default ones. m_ok
    // also tells the destructor whether there is a stream to end.
    m_ok = (deflating ? deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) : inflateInit(&m_stream)) ==
           Z_OK;
  }
  ~CodecRun() {
    if (!m_ok) return;
    if (m_deflating)
      deflateEnd(&m_stream);
    else
      inflateEnd(&m_stream);
  }
  // zlib's inner state belongs to this one z_stream; a copy would end it a second time.
  CodecRun(const CodecRun&) = delete;
  CodecRun& operator=(const CodecRun&) = delete;

  // False (out of memory) when zlib could not start.
  bool Started() const {
    if (!m_ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return m_ok;
  }
  z_stream* stream() { return &m_stream; }

  Scrambler scrambler;
  std::vector<BYTE> in, out;
  uLong crc = crc32(0, nullptr, 0);

 private:
  z_stream m_stream{};
  bool m_deflating;
  bool m_ok = false;
};

}  // namespace

bool PackContent(HANDLE source, HANDLE target, DWORD seed, PackedContent& packed) {
  packed = PackedContent();
  CodecRun run(true, seed);
  if (!run.Started()) return false;
  z_stream* const stream = run.stream();
  std::vector<BYTE>& in = run.in;
  std::vector<BYTE>& out = run.out;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    DWORD read = 0;
    if (!ReadFile(source, in.data(), kChunk, &read, nullptr)) return false;
    run.crc = crc32(run.crc, in.data(), read);
    packed.originalSize += read;
    // An empty read marks the end of the file and brings the finishing pass: 150,000 bytes arrive
    // as 65,536, 65,536, 18,928 and 0. An empty source thus still yields a complete zlib stream.
    flush = read == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream->next_in = in.data();
    stream->avail_in = read;
    do {
      stream->next_out = out.data();
      stream->avail_out = kChunk;
      // Z_BUF_ERROR is let through: after a pass that filled the buffer exactly there may be
      // nothing left, and 0 bytes produced ends the loop.
      if (deflate(stream, flush) == Z_STREAM_ERROR) {
        SetLastError(ERROR_INTERNAL_ERROR);
        return false;
      }
      const DWORD produced = kChunk - stream->avail_out;
      run.scrambler.Apply(out.data(), produced);
      if (!WriteChunk(target, out.data(), produced)) return false;
      packed.packedSize += produced;
    } while (stream->avail_out == 0);
  }
  packed.crc = static_cast<DWORD>(run.crc);
  return true;
}

bool UnpackContent(HANDLE item, HANDLE target, DWORD seed, const PackedContent& packed) {
  CodecRun run(false, seed);
  if (!run.Started()) return false;
  z_stream* const stream = run.stream();
  std::vector<BYTE>& in = run.in;
  std::vector<BYTE>& out = run.out;
  ULONGLONG left = packed.packedSize, produced = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (left == 0) break;  // the stream ends early
    // Keeps reads within the packed size: 100,000 bytes are taken as 65,536 and then 34,464.
    const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
    DWORD read = 0;
    if (!ReadFile(item, in.data(), want, &read, nullptr)) return false;
    if (read == 0) break;
    left -= read;
    run.scrambler.Apply(in.data(), read);
    stream->next_in = in.data();
    stream->avail_in = read;
    do {
      stream->next_out = out.data();
      stream->avail_out = kChunk;
      status = inflate(stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        SetLastError(ERROR_FILE_CORRUPT);
        return false;
      }
      const DWORD size = kChunk - stream->avail_out;
      produced += size;
      // Checked before the write, so a damaged stream cannot put more than the original size into
      // the target.
      if (produced > packed.originalSize) {
        SetLastError(ERROR_FILE_CORRUPT);
        return false;
      }
      run.crc = crc32(run.crc, out.data(), size);
      if (!WriteChunk(target, out.data(), size)) return false;
    } while (stream->avail_out == 0 && status != Z_STREAM_END);
  }
  // The target already holds the output here, so a caller has to discard it on false, as
  // RestoreItemContent does through WriteThenRename.
  if (status != Z_STREAM_END || produced != packed.originalSize || run.crc != packed.crc) {
    SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  return true;
}
