/*
 * Walks the blocks of a GIF held in memory and cuts single frames out of it as files of their own.
 * The constructor checks the header and global colour table and sets m_valid; without it the walk
 * finds no block. GetBlockKind and GetBlockLength measure one block, Skip steps over it, and Walk
 * combines them into a frame, which BuildFrameFile can then copy out. The reader keeps only a
 * pointer to the data, so the caller's buffer must outlive it. Positions belong to the caller, so
 * a walk can be restarted anywhere a block begins.
 */
#include "GifReader.h"

#include <cstring>

namespace {

const BYTE kExtension = 0x21;
const BYTE kImageSeparator = 0x2C;
const BYTE kTrailer = 0x3B;
const BYTE kApplicationLabel = 0xFF;
const BYTE kCommentLabel = 0xFE;
const BYTE kGraphicControlLabel = 0xF9;
const BYTE kPlainTextLabel = 0x01;

const size_t kScreenPackedOffset = 10;
const size_t kBackgroundIndexOffset = 11;
const BYTE kColourTableFlag = 0x80;

// Fixed parts of the blocks, from their first byte.
const size_t kApplicationHeader = 14;
const size_t kCommentHeader = 2;
const size_t kGraphicControlLength = 8;
const size_t kPlainTextHeader = 15;
const size_t kImageDescriptorLength = 10;
const size_t kImagePackedOffset = 9;

// The low three bits give the table size as a power of two, with 3 bytes an entry: a value of 7
// gives 3 << 8 = 768 bytes for 256 colours, and 0 gives 6 bytes for 2.
size_t ColourTableBytes(BYTE packed) { return (packed & kColourTableFlag) ? 3u << ((packed & 7) + 1) : 0; }

}  // namespace

CGifReader::CGifReader(const BYTE* data, size_t size)
    : m_data(data), m_size(data ? size : 0), m_globalTableSize(0), m_valid(false) {
  // Has(0, kHeaderSize) must come before the packed byte is read, since StartsWithGif vouches for
  // 3 bytes only.
  if (!StartsWithGif(data, size) || !Has(0, kHeaderSize)) return;
  m_globalTableSize = ColourTableBytes(m_data[kScreenPackedOffset]);
  m_valid = Has(kHeaderSize, m_globalTableSize);
}

bool CGifReader::StartsWithGif(const BYTE* data, size_t size) {
  return data && size >= 3 && memcmp(data, "GIF", 3) == 0;
}

int CGifReader::Width() const { return m_valid ? static_cast<int>(U16(kScreenDescriptorOffset)) : 0; }
int CGifReader::Height() const { return m_valid ? static_cast<int>(U16(kScreenDescriptorOffset + 2)) : 0; }

bool CGifReader::BackgroundColour(COLORREF* colour) const {
  if (!m_valid || m_globalTableSize == 0) return false;
  const size_t entry = kHeaderSize + 3 * static_cast<size_t>(m_data[kBackgroundIndexOffset]);
  // With a table of 4 entries (12 bytes), index 4 would end at 13 + 12 + 3 = 28, past the table's
  // end at 25, and is refused.
  if (entry + 3 > kHeaderSize + m_globalTableSize) return false;  // an index past the table
  *colour = RGB(m_data[entry], m_data[entry + 1], m_data[entry + 2]);
  return true;
}

GifBlockKind CGifReader::GetBlockKind(size_t pos) const {
  if (!m_valid || !Has(pos, 1)) return GifBlockKind::Unrecognised;
  if (m_data[pos] == kImageSeparator) return GifBlockKind::Image;
  if (m_data[pos] == kTrailer) return GifBlockKind::Trailer;
  if (m_data[pos] != kExtension || !Has(pos, 2)) return GifBlockKind::Unrecognised;
  switch (m_data[pos + 1]) {
    case kApplicationLabel:
      return GifBlockKind::Application;
    case kCommentLabel:
      return GifBlockKind::Comment;
    case kGraphicControlLabel:
      return GifBlockKind::GraphicControl;
    case kPlainTextLabel:
      return GifBlockKind::PlainText;
    default:
      return GifBlockKind::Unrecognised;
  }
}

// Each sub-block is a count byte and that many data bytes; a count of 0 ends the chain. The bytes
// 02 AA BB 00 give 3 + 1 = 4. Data that ends before the zero count gives -1.
long CGifReader::GetSubBlockLength(size_t pos) const {
  size_t at = pos;
  while (Has(at, 1)) {
    const size_t count = m_data[at];
    if (!Has(at, count + 1)) return -1;
    at += count + 1;
    if (count == 0) return static_cast<long>(at - pos);
  }
  return -1;
}

long CGifReader::GetBlockLength(size_t pos) const {
  // A fixed part followed by a chain: both must lie within the data.
  auto withChain = [this, pos](size_t header) -> long {
    if (!Has(pos, header)) return -1;
    const long chain = GetSubBlockLength(pos + header);
    return chain < 0 ? -1 : static_cast<long>(header) + chain;
  };
  switch (GetBlockKind(pos)) {
    case GifBlockKind::Application:
      return withChain(kApplicationHeader);
    case GifBlockKind::Comment:
      return withChain(kCommentHeader);
    case GifBlockKind::GraphicControl:
      // This block's length is fixed and already includes its terminator, so no chain is followed.
      return Has(pos, kGraphicControlLength) ? static_cast<long>(kGraphicControlLength) : -1;
    case GifBlockKind::PlainText:
      return withChain(kPlainTextHeader);
    case GifBlockKind::Image: {
      // The descriptor must be present before its packed byte is read for the size of the local
      // table.
      if (!Has(pos, kImageDescriptorLength)) return -1;
      // The descriptor, its local colour table, the LZW code size byte, then the image data.
      return withChain(kImageDescriptorLength + ColourTableBytes(m_data[pos + kImagePackedOffset]) + 1);
    }
    case GifBlockKind::Trailer:
      return 1;
    default:
      return -1;
  }
}

bool CGifReader::Skip(size_t& pos) const {
  const long length = GetBlockLength(pos);
  // Demanding a positive length means that each successful skip moves forward, so the loops built
  // on Skip come to an end.
  if (length <= 0 || !Has(pos, static_cast<size_t>(length))) return false;
  pos += static_cast<size_t>(length);
  return true;
}

// Works on a copy of the position; `pos` and `frame` are written only after the whole frame has
// been passed, so a failure leaves both as they were.
bool CGifReader::Walk(size_t& pos, GifFrameBlock* frame) const {
  if (!m_valid) return false;
  size_t at = pos;
  // Application and comment blocks ahead of a frame are passed over and do not become part of it.
  while (GetBlockKind(at) == GifBlockKind::Application || GetBlockKind(at) == GifBlockKind::Comment)
    if (!Skip(at)) return false;
  GifFrameBlock found;
  found.start = at;
  if (GetBlockKind(at) == GifBlockKind::GraphicControl) {
    if (!Has(at, kGraphicControlLength)) return false;
    // For a packed byte of 0x09, shifting right by 2 and masking with 7 gives disposal 2.
    found.disposal = (m_data[at + 3] >> 2) & 7;
    found.delay = static_cast<int>(U16(at + 4));
    if (!Skip(at)) return false;
    // Blocks between the extension and the image stay within the frame's range. A further graphic
    // control extension is skipped too, so the delay and disposal of the first one stand.
    for (GifBlockKind kind = GetBlockKind(at); kind == GifBlockKind::Application || kind == GifBlockKind::Comment ||
                                               kind == GifBlockKind::GraphicControl;
         kind = GetBlockKind(at))
      if (!Skip(at)) return false;
  }
  const GifBlockKind kind = GetBlockKind(at);
  if (kind != GifBlockKind::Image && kind != GifBlockKind::PlainText) return false;
  const size_t block = at;
  if (!Skip(at)) return false;
  if (kind == GifBlockKind::Image) {
    // Skip checked the whole descriptor.
    found.hasImage = true;
    found.imageOffset = block - found.start;
    found.left = static_cast<int>(U16(block + 1));
    found.top = static_cast<int>(U16(block + 3));
    found.width = static_cast<int>(U16(block + 5));
    found.height = static_cast<int>(U16(block + 7));
  }
  found.length = at - found.start;
  if (frame) *frame = found;
  pos = at;
  return true;
}

bool CGifReader::SkipToNextFrame(size_t& pos) const { return Walk(pos, nullptr); }

bool CGifReader::GetNextFrame(size_t& pos, GifFrameBlock* frame) const { return Walk(pos, frame); }

size_t CGifReader::CountFrames() const {
  size_t count = 0;
  for (size_t pos = FirstBlock(); SkipToNextFrame(pos);) ++count;
  return count;
}

// Copies the original header and global table, then the frame's blocks, then patches the copy; the
// source data is not touched. An invalid reader or a frame outside the data gives an empty vector.
std::vector<BYTE> CGifReader::BuildFrameFile(const GifFrameBlock& frame) const {
  const size_t header = FirstBlock();
  if (!m_valid || !Has(frame.start, frame.length) || (frame.hasImage && frame.imageOffset + 5 > frame.length))
    return {};
  // The extra byte is for the trailer.
  std::vector<BYTE> file(header + frame.length + 1);
  memcpy(file.data(), m_data, header);
  memcpy(file.data() + header, m_data + frame.start, frame.length);
  file.back() = kTrailer;
  if (frame.hasImage) {
    BYTE* screen = file.data() + kScreenDescriptorOffset;
    BYTE* image = file.data() + header + frame.imageOffset;
    // Both places hold width and height as 16-bit little-endian values in the same order, so the
    // four bytes are copied as they are.
    memcpy(screen, image + 5, 4);  // the frame's width and height
    memset(image + 1, 0, 4);       // at (0, 0)
  }
  return file;
}
