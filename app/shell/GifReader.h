// The block structure of a GIF file, read without trusting any of it: every offset, table size
// and sub-block chain is checked against the data before a byte is read, so that a damaged or
// hostile file ends the walk instead of reading past its end.
//
// Layout: header "GIFxxx" (6 bytes), logical screen descriptor (7 bytes: width, height, packed,
// background index, aspect), the global colour table when the packed byte's bit 7 is set, then
// blocks (extensions 0x21 kind ..., image descriptors 0x2C ...) up to the trailer 0x3B.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

enum class GifBlockKind {
  Application,     // 0x21 0xFF
  Comment,         // 0x21 0xFE
  GraphicControl,  // 0x21 0xF9
  PlainText,       // 0x21 0x01
  Image,           // 0x2C
  Trailer,         // 0x3B
  Unrecognised,
};

// One frame: its blocks from the graphic control extension (when it has one) up to and
// including its image data, and what the extension and the image descriptor say of it.
struct GifFrameBlock {
  size_t start = 0;
  size_t length = 0;
  size_t imageOffset = 0;  // of the image descriptor from `start`; 0 for a plain-text frame
  bool hasImage = false;
  int delay = -1;          // hundredths of a second; -1 without a graphic control extension
  int disposal = 0;        // bits 2 to 4 of the extension's packed byte
  int left = 0, top = 0, width = 0, height = 0;
};

class CGifReader {
 public:
  static constexpr size_t kScreenDescriptorOffset = 6;
  static constexpr size_t kHeaderSize = 13;  // header and logical screen descriptor

  CGifReader(const BYTE* data, size_t size);

  // The data starts with "GIF" (any version) and holds the header, the logical screen
  // descriptor and the global colour table it announces.
  bool IsValid() const { return m_valid; }
  static bool StartsWithGif(const BYTE* data, size_t size);

  int Width() const;
  int Height() const;
  // Bytes of the global colour table, 0 without one.
  size_t GlobalTableSize() const { return m_globalTableSize; }
  // The global table's entry at the background index, as COLORREF; false without a table.
  bool BackgroundColour(COLORREF* colour) const;
  // Where the first block after the header and the global table lies.
  size_t FirstBlock() const { return kHeaderSize + m_globalTableSize; }

  GifBlockKind GetBlockKind(size_t pos) const;
  // The block's length including its sub-block chain; -1 for an unrecognised block or one that
  // does not fit in the data.
  long GetBlockLength(size_t pos) const;
  // Sum of (size + 1) over the sub-blocks from `pos`, plus 1 for the terminator; -1 when the
  // chain runs past the data.
  long GetSubBlockLength(size_t pos) const;

  // Moves `pos` past one frame; false at the trailer, at an unrecognised block or damaged data.
  bool SkipToNextFrame(size_t& pos) const;
  // The same, describing the frame it passed.
  bool GetNextFrame(size_t& pos, GifFrameBlock* frame) const;
  // The frames from the first block on, as long as SkipToNextFrame succeeds.
  size_t CountFrames() const;

  // A GIF file of the one frame: the header with the logical screen set to the frame's size,
  // the global colour table, the frame's blocks with its image placed at (0, 0), and the
  // trailer. So every decoder gives a picture of exactly the frame, which the control places at
  // the frame's offset itself.
  std::vector<BYTE> BuildFrameFile(const GifFrameBlock& frame) const;

 private:
  bool Has(size_t pos, size_t count) const { return pos <= m_size && count <= m_size - pos; }
  unsigned U16(size_t pos) const { return m_data[pos] | (m_data[pos + 1] << 8); }
  // Skips one block; false when it is not positive or passes the data's end.
  bool Skip(size_t& pos) const;
  bool Walk(size_t& pos, GifFrameBlock* frame) const;

  const BYTE* m_data;
  size_t m_size;
  size_t m_globalTableSize;
  bool m_valid;
};
