#pragma once
// The attribute controllers without images or text. A controller is a mix-in that owns one
// group of skin attributes of a skinned element; every controller of the toolkit does the
// same four things:
//   - holds its values as plain fields with fixed defaults;
//   - Reset() puts the defaults back (the constructor and the host's attribute reset call it);
//   - LoadAttrib(node) reads its keys from the element, each only when present, so that a
//     missing attribute keeps the current value;
//   - RegisterProperties(map, offset) enters its keys in the host class's property table,
//     with `offset` the controller's position inside the host (FCPartOffset).
// The key names (the k... constants) are the skin file format of the elements.
#include <afxwin.h>

#include <cstddef>

#include "FCAttrTree.h"
#include "FCPropertyMap.h"

// "show": 0 hides the element.
class FCController_Show {
 public:
  static constexpr const wchar_t* kShow = L"show";

  FCController_Show() { Reset(); }
  void Reset() { m_nShow = 1; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetInt(kShow, &m_nShow); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetShow() const { return m_nShow; }
  void SetShow(int show) { m_nShow = show; }

 protected:
  int m_nShow;
};

// "id": the number that finds the element and travels with its events.
class FCController_ItemID {
 public:
  static constexpr const wchar_t* kId = L"id";

  FCController_ItemID() { Reset(); }
  void Reset() { m_nId = 0; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetInt(kId, &m_nId); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetId() const { return m_nId; }
  void SetId(int id) { m_nId = id; }

 protected:
  int m_nId;
};

// "x", "y", "width", "height": the rectangle in the parent's coordinates, in pixels.
class FCController_Dimention {
 public:
  static constexpr const wchar_t* kX = L"x";
  static constexpr const wchar_t* kY = L"y";
  static constexpr const wchar_t* kWidth = L"width";
  static constexpr const wchar_t* kHeight = L"height";

  FCController_Dimention() { Reset(); }
  void Reset() { m_nX = m_nY = m_nWidth = m_nHeight = 0; }
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetX() const { return m_nX; }
  int GetY() const { return m_nY; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  void SetX(int x) { m_nX = x; }
  void SetY(int y) { m_nY = y; }
  void SetPos(POINT pos) { m_nX = pos.x, m_nY = pos.y; }
  CPoint GetPos() const { return CPoint(m_nX, m_nY); }
  void SetSize(SIZE size) { m_nWidth = size.cx, m_nHeight = size.cy; }
  CSize GetSize() const { return CSize(m_nWidth, m_nHeight); }

 protected:
  int m_nX, m_nY, m_nWidth, m_nHeight;
};

// How a rectangle follows a change of its parent's size, per axis. Position mode 0 keeps the
// distance to the far edge, 2 centres, any other value (1) keeps the distance to the near
// edge; resize mode 0 stretches with the parent, any other value keeps the size.
class FCController_Resize {
 public:
  static constexpr const wchar_t* kPositionXMode = L"position_x_mode";
  static constexpr const wchar_t* kPositionYMode = L"position_y_mode";
  static constexpr const wchar_t* kResizeXMode = L"resize_x_mode";
  static constexpr const wchar_t* kResizeYMode = L"resize_y_mode";
  enum { kPositionFar = 0, kPositionNear = 1, kPositionCentre = 2, kResizeFollow = 0, kResizeKeep = 1 };

  FCController_Resize() { Reset(); }
  void Reset() { m_nPositionXMode = m_nPositionYMode = m_nResizeXMode = m_nResizeYMode = 1; }
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  // The new rectangle of (x, y, width, height) when the parent changes from the old size to
  // the new one. Centring truncates toward zero, so an odd remainder's pixel goes right.
  void Layout(int x, int y, int width, int height, int newParentWidth, int newParentHeight, int oldParentWidth,
              int oldParentHeight, POINT* position, SIZE* size) const;

  int GetPositionXMode() const { return m_nPositionXMode; }
  int GetPositionYMode() const { return m_nPositionYMode; }
  int GetResizeXMode() const { return m_nResizeXMode; }
  int GetResizeYMode() const { return m_nResizeYMode; }
  void SetModes(int positionX, int positionY, int resizeX, int resizeY) {
    m_nPositionXMode = positionX, m_nPositionYMode = positionY, m_nResizeXMode = resizeX, m_nResizeYMode = resizeY;
  }

 protected:
  int m_nPositionXMode, m_nPositionYMode, m_nResizeXMode, m_nResizeYMode;
};

// "cursor": 1 shows the hand cursor over the element; other values leave the cursor alone.
class FCController_Cursor {
 public:
  static constexpr const wchar_t* kCursor = L"cursor";
  enum { kHandCursor = 1 };

  FCController_Cursor() { Reset(); }
  void Reset() { m_nCursor = 0; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetInt(kCursor, &m_nCursor); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetCursor() const { return m_nCursor; }
  void SetCursor(int cursor) { m_nCursor = cursor; }

 protected:
  int m_nCursor;
};

// "hittest": 1 makes a panel a caption area of its window (HTCAPTION: it drags the window).
class FCController_HitTest {
 public:
  static constexpr const wchar_t* kHitTest = L"hittest";

  FCController_HitTest() { Reset(); }
  void Reset() { m_nHitTest = 0; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetInt(kHitTest, &m_nHitTest); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetHitTest() const { return m_nHitTest; }
  void SetHitTest(int hitTest) { m_nHitTest = hitTest; }

 protected:
  int m_nHitTest;
};

// "tooltip": the element's tooltip text; empty means none.
class FCController_Tooltip {
 public:
  static constexpr const wchar_t* kTooltip = L"tooltip";

  FCController_Tooltip() { Reset(); }
  void Reset() { m_tooltip = L""; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetString(kTooltip, &m_tooltip); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  const _bstr_t& GetTooltip() const { return m_tooltip; }
  void SetTooltip(const _bstr_t& tooltip) { m_tooltip = tooltip; }

 protected:
  _bstr_t m_tooltip;
};

// The first position and the minimum tracking size of a skinned window. When both init_x and
// init_y are -1 the window is centred on its owner instead of moved; the minimum size counts
// only when both values are above 0.
class FCController_WndPosSize {
 public:
  static constexpr const wchar_t* kMinWidth = L"min_width";
  static constexpr const wchar_t* kMinHeight = L"min_height";
  static constexpr const wchar_t* kInitX = L"init_x";
  static constexpr const wchar_t* kInitY = L"init_y";

  FCController_WndPosSize() { Reset(); }
  void Reset() { m_nMinWidth = m_nMinHeight = m_nInitX = m_nInitY = -1; }
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  CPoint GetInitPos() const { return CPoint(m_nInitX, m_nInitY); }
  CSize GetMinSize() const { return CSize(m_nMinWidth, m_nMinHeight); }
  BOOL IsCentredAtStart() const { return m_nInitX == -1 && m_nInitY == -1; }
  BOOL HasMinSize() const { return m_nMinWidth > 0 && m_nMinHeight > 0; }
  void SetInitPos(POINT pos) { m_nInitX = pos.x, m_nInitY = pos.y; }
  void SetMinSize(SIZE size) { m_nMinWidth = size.cx, m_nMinHeight = size.cy; }

 protected:
  int m_nMinWidth, m_nMinHeight, m_nInitX, m_nInitY;
};

// The behaviour switches of a skinned window (on when non-zero), applied by its panel.
class FCController_UsePolicy {
 public:
  static constexpr const wchar_t* kUseMemDC = L"use_memdc";
  static constexpr const wchar_t* kUseRgn = L"use_rgn";
  static constexpr const wchar_t* kUseMouse = L"use_mouse";
  static constexpr const wchar_t* kUseCursor = L"use_cursor";
  static constexpr const wchar_t* kUseHitTest = L"use_hittest";
  static constexpr const wchar_t* kUseBorderLeft = L"use_borderleft";
  static constexpr const wchar_t* kUseBorderRight = L"use_borderright";
  static constexpr const wchar_t* kUseBorderTop = L"use_bordertop";
  static constexpr const wchar_t* kUseBorderBottom = L"use_borderbottom";

  FCController_UsePolicy() { Reset(); }
  void Reset();
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  // The frame test's answer with the edges that may not resize turned off, left, right, top
  // and bottom in turn: an edge becomes HTCLIENT, a corner the code of its other edge.
  UINT FilterBorderHit(UINT hit) const;

  int GetUseMemDC() const { return m_nUseMemDC; }
  int GetUseRgn() const { return m_nUseRgn; }
  int GetUseMouse() const { return m_nUseMouse; }
  int GetUseCursor() const { return m_nUseCursor; }
  int GetUseHitTest() const { return m_nUseHitTest; }
  int GetUseBorderLeft() const { return m_nUseBorderLeft; }
  int GetUseBorderRight() const { return m_nUseBorderRight; }
  int GetUseBorderTop() const { return m_nUseBorderTop; }
  int GetUseBorderBottom() const { return m_nUseBorderBottom; }

 protected:
  int m_nUseMemDC, m_nUseRgn, m_nUseMouse, m_nUseCursor, m_nUseHitTest;
  int m_nUseBorderLeft, m_nUseBorderRight, m_nUseBorderTop, m_nUseBorderBottom;
};
