#pragma once
// FCPanelItemImageList (element "panel_imglist"): one frame of an image strip, stretched over
// the item with one colour transparent; with "img_timer" the frames follow one another.
// The strip is cut into frames of equal width laid side by side: "img_width" pixels each, or
// the image width divided by "img_number":
//
//   <panel_imglist x="16" y="16" width="32" height="32" image="images/spinner.bmp" img_number="4"
//                  img_crmask="16711935" img_timer="100"/>        (magenta transparent, 10 frames/s)
//
// The frames are drawn from a screen-compatible copy of the strip made when the item loads
// (setting "image" later changes the image only; the copy follows at the next load). The
// animation runs on the toolkit's window-less timer, in the UI thread's message loop.
#include "FCColorScheme.h"
#include "FCController_Image.h"
#include "FCController_Timer.h"
#include "FCPanelItemBase.h"

class FCPanelItemImageList : public FCPanelItemBase, public FCController_Timer {
 public:
  static constexpr const wchar_t* kElementName = L"panel_imglist";
  static constexpr const wchar_t* kImgWidth = L"img_width";
  static constexpr const wchar_t* kImgNumber = L"img_number";
  static constexpr const wchar_t* kImgIndex = L"img_index";
  static constexpr const wchar_t* kImgMask = L"img_crmask";
  static constexpr const wchar_t* kImgTimer = L"img_timer";

  explicit FCPanelItemImageList(CWnd* host);
  // The frame copy deleted, the timer stopped.
  ~FCPanelItemImageList() override;

  // The base attributes, "image", "color_scheme", then the five frame values (each kept when
  // absent); the frame copy made again; the timer (re)started when "img_timer" is above 0.
  void LoadAttributes(FCAttrNode* node) override;
  // Nothing while hidden, with a frame width of 0 or for a frame that does not lie inside the
  // strip; else the frame at the index, stretched over the item, the mask colour left out
  // (TransparentBlt).
  void Draw(CDC* dc) override;
  // The base reset, the image reset, the colour scheme on and the five values 0; the frame
  // copy and a running timer stay.
  void ResetAttributes() override;
  // The values and image copied and a frame copy of its own; no timer until its own load.
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The base names, "image" and "color_scheme".
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;
  // The next frame (back to 0 after the last; always 0 without a frame count), repainted.
  void OnTimer() override;

  // The width of one frame as drawn: "img_width" when above 0, else the image width divided
  // by "img_number" when that is above 0, else 0.
  int GetFrameWidth() const;
  // The number of frames the animation steps through: "img_number" when 1 or more, else the
  // image width divided by "img_width" when that is 1 or more, else 0.
  int GetFrameCount() const;
  int GetFrameIndex() const { return m_nIndex; }
  int GetTimerInterval() const { return m_nTimer; }
  COLORREF GetMaskColor() const { return m_crMask; }
  HBITMAP GetFrameBitmap() const { return static_cast<HBITMAP>(m_frames.GetSafeHandle()); }

 private:
  void ClearOwnAttributes();
  void RebuildFrames();
  int ImageWidth() const;
  int ImageHeight() const;
  static FCPropertyMap& ClassProperties();

  FCController_Image m_image;
  FCController_ColorScheme m_colorScheme;
  CBitmap m_frames;
  int m_nFrameWidth;
  int m_nFrameCount;
  int m_nIndex;
  COLORREF m_crMask;
  int m_nTimer;
};
