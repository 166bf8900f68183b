#pragma once
// The picture controllers: one image, a three-state strip cut into its normal, hover and
// pressed images, and nine-part images that keep a frame's corners while its edges and centre
// stretch or tile to any size. Images are references into the image cache; cut parts are
// cached sub-images. Composed pictures are new images the host draws.
#include <FCObjImage.h>
#include <windows.h>

#include <array>
#include <cstddef>

#include "FCAttrTree.h"
#include "FCImageCache.h"
#include "FCPropertyMap.h"

// "image": the path of an image in the skin.
class FCController_Image {
 public:
  static constexpr const wchar_t* kImage = L"image";

  FCController_Image() = default;
  void Reset() { m_image.Reset(); }
  void LoadAttrib(const FCAttrNode* node);
  // "image" (string): the path; writing it loads that image.
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  _bstr_t GetImagePath() const { return m_image.GetName(); }
  void SetImagePath(const _bstr_t& path) { m_image.SetPath(path); }
  const FCImageRef& GetImageRef() const { return m_image; }
  FCObjImage* GetImage() const { return m_image.GetImage(); }

 protected:
  FCImageRef m_image;
};

// "three_state_bk": a strip of three equal images side by side, normal, hover, pressed.
class FCController_3StateBK {
 public:
  static constexpr const wchar_t* kThreeStateBk = L"three_state_bk";

  FCController_3StateBK() = default;
  void Reset();
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  // The path it already has changes nothing (false). Else the path is kept and the strip
  // loaded and cut; a strip that does not load, or whose width is below 3 or no multiple of 3,
  // leaves the state images as they were (false).
  bool SetThreeStatePath(const _bstr_t& path);
  const _bstr_t& GetThreeStatePath() const { return m_path; }
  const FCImageRef& GetNormal() const { return m_normal; }
  const FCImageRef& GetHover() const { return m_hover; }
  const FCImageRef& GetPressed() const { return m_pressed; }

 protected:
  _bstr_t m_path{L""};
  FCImageRef m_normal, m_hover, m_pressed;
};

// The parts of a nine-part image, in the order top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right.
typedef std::array<FCImageRef, 9> FCNineParts;
typedef std::array<RECT, 9> FCNineRects;

// The margins of a nine-part image: widths of the left and right columns, heights of the top
// and bottom rows, and whether edges and centre tile (non-zero) or stretch. The treatment is
// on when any value is non-zero.
class FCController_9Part {
 public:
  static constexpr const wchar_t* kLeft = L"img9part_left";
  static constexpr const wchar_t* kRight = L"img9part_right";
  static constexpr const wchar_t* kTop = L"img9part_top";
  static constexpr const wchar_t* kBottom = L"img9part_bottom";
  static constexpr const wchar_t* kTile = L"img9part_tile";

  FCController_9Part() { Reset(); }
  void Reset() { m_nLeft = m_nRight = m_nTop = m_nBottom = m_nTile = 0; }
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  BOOL IsEnabled() const { return m_nLeft || m_nRight || m_nTop || m_nBottom || m_nTile; }
  // The nine rectangles of a width x height picture with these margins; some may be empty
  // (a size below the margins).
  FCNineRects NineRects(int width, int height) const;
  // The sub-image of the rectangle, or an empty reference for an empty rectangle.
  static FCImageRef CutSubImage(const FCImageRef& source, const RECT& rect);
  // A fresh set of the source's nine parts.
  FCNineParts CutNineParts(const FCImageRef& source) const;
  // Makes `target` a width x height image of `bpp` bits and copies each part into its
  // rectangle, stretched by replication or tiled where its size differs; parts whose
  // rectangle is empty are skipped. Nothing happens (false) for a size below 1 or a bpp
  // below 8 (an empty source).
  bool DrawNineParts(const FCNineParts& parts, int bpp, int width, int height, FCObjImage* target) const;

  int GetLeft() const { return m_nLeft; }
  int GetRight() const { return m_nRight; }
  int GetTop() const { return m_nTop; }
  int GetBottom() const { return m_nBottom; }
  int GetTile() const { return m_nTile; }

 protected:
  // The five margins as properties of the nine-part controller `Owner` (derived from this
  // one), each write followed by Owner::Cut().
  template <class Owner>
  static void RegisterCuttingMargins(FCPropertyMap* map, ptrdiff_t offset);

  int m_nLeft, m_nRight, m_nTop, m_nBottom, m_nTile;
};

// "image" drawn as nine parts.
class FCController_Image9Part : public FCController_Image, public FCController_9Part {
 public:
  void Reset();
  // "image" and the margins; then the parts are cut when the treatment is on.
  void LoadAttrib(const FCAttrNode* node);
  // "image" and the five margins; writing any of them cuts the parts again.
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  void SetImagePath(const _bstr_t& path);
  // The image composed at the size into `target`; false, and nothing drawn, without parts
  // (the treatment off) or with an empty image.
  bool Draw(SIZE size, FCObjImage* target) const;
  const FCNineParts& GetParts() const { return m_parts; }

  // Cuts the parts of the current image with the current margins.
  void Cut();

 protected:
  FCNineParts m_parts;
};

// "three_state_bk" with each state drawn as nine parts.
class FCController_3StateBK9Part : public FCController_3StateBK, public FCController_9Part {
 public:
  enum State { kNormal = 0, kHover = 1, kPressed = 2 };

  void Reset();
  void LoadAttrib(const FCAttrNode* node);
  // "three_state_bk" and the five margins; writing any of them cuts the parts again.
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  bool SetThreeStatePath(const _bstr_t& path);
  // The state's picture composed at the size with the normal image's depth; false, and
  // nothing drawn, without parts or with an empty normal image.
  bool DrawNormal(SIZE size, FCObjImage* target) const { return DrawState(kNormal, size, target); }
  bool DrawHover(SIZE size, FCObjImage* target) const { return DrawState(kHover, size, target); }
  bool DrawClick(SIZE size, FCObjImage* target) const { return DrawState(kPressed, size, target); }
  const FCNineParts& GetParts(State state) const { return m_parts[state]; }

  void Cut();

 protected:
  bool DrawState(State state, SIZE size, FCObjImage* target) const;

  std::array<FCNineParts, 3> m_parts;
};
