/*
 * Plays or shows frames of a horizontal image strip. Loading reads the image and frame values,
 * turns the image into a device bitmap and starts the timer if an interval is set. Each tick
 * advances the index and invalidates the item, and Draw then copies the matching slice of that
 * bitmap. Frame width and frame count can each be derived from the other and the image width, so
 * one of the two is enough.
 */
#include "FCPanelItemImageList.h"

#include <ImageDraw.h>

namespace {

const BOOL kRegistered = GetPanelItemFactory()->RegisterCreator(FCPanelItemImageList::kElementName,
                                                                 FCCreatePanelItem<FCPanelItemImageList>);

}  // namespace

FCPanelItemImageList::FCPanelItemImageList(CWnd* host) : FCPanelItemBase(host) {
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    const FCPanelItemBase* base = this;
    // Image and colour scheme are members with properties of their own, so each is registered with
    // its offset from the base part of the item.
    FCController_Image::RegisterProperties(&map, FCPartOffset(base, &m_image));
    FCController_ColorScheme::RegisterProperties(&map, FCPartOffset(base, &m_colorScheme));
  }
  ClearOwnAttributes();
}

FCPanelItemImageList::~FCPanelItemImageList() {
  // Bitmap and timer are released in the destructor body, while the item's members still exist.
  m_frames.DeleteObject();
  StopTimer();
}

FCPropertyMap& FCPanelItemImageList::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemImageList::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemImageList::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemImageList::ClearOwnAttributes() {
  m_image.Reset();
  m_colorScheme.Reset();
  m_nFrameWidth = m_nFrameCount = m_nIndex = m_nTimer = 0;
  m_crMask = 0;
}

void FCPanelItemImageList::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  ClearOwnAttributes();
}

void FCPanelItemImageList::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  m_image.LoadAttrib(node);
  m_colorScheme.LoadAttrib(node);
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kImgWidth, &m_nFrameWidth);
  attributes.GetInt(kImgNumber, &m_nFrameCount);
  attributes.GetInt(kImgIndex, &m_nIndex);
  attributes.GetColor(kImgMask, &m_crMask);
  attributes.GetInt(kImgTimer, &m_nTimer);
  // Must follow m_image.LoadAttrib, since the bitmap is made from the image loaded there.
  RebuildFrames();
  if (m_nTimer > 0) StartTimer(static_cast<UINT>(m_nTimer));
}

std::unique_ptr<FCPanelItemBase> FCPanelItemImageList::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemImageList> clone(new FCPanelItemImageList(host));
  clone->CopyBaseAttributes(*this);
  clone->m_image = m_image;
  clone->m_colorScheme = m_colorScheme;
  clone->m_nFrameWidth = m_nFrameWidth;
  clone->m_nFrameCount = m_nFrameCount;
  clone->m_nIndex = m_nIndex;
  clone->m_crMask = m_crMask;
  clone->m_nTimer = m_nTimer;
  // Needs the image copied above. The clone gets its own bitmap because each CBitmap deletes the
  // handle it holds.
  clone->RebuildFrames();
  clone->AttachTo(host);
  return clone;
}

void FCPanelItemImageList::RebuildFrames() {
  // The old bitmap goes first, as Attach expects an empty CBitmap. Without a valid image it stays
  // empty, and Draw returns early.
  m_frames.DeleteObject();
  const FCObjImage* image = m_image.GetImage();
  if (image && image->IsValidImage()) m_frames.Attach(CreateDDBFromImage(*image));
}

int FCPanelItemImageList::ImageWidth() const {
  const FCObjImage* image = m_image.GetImage();
  return image && image->IsValidImage() ? image->Width() : 0;
}

int FCPanelItemImageList::ImageHeight() const {
  const FCObjImage* image = m_image.GetImage();
  return image && image->IsValidImage() ? image->Height() : 0;
}

int FCPanelItemImageList::GetFrameWidth() const {
  if (m_nFrameWidth > 0) return m_nFrameWidth;
  // Whole-number division: a strip 130 wide with 4 frames gives 32, and the last 2 pixels are not
  // used.
  return m_nFrameCount > 0 ? ImageWidth() / m_nFrameCount : 0;
}

int FCPanelItemImageList::GetFrameCount() const {
  if (m_nFrameCount >= 1) return m_nFrameCount;
  return m_nFrameWidth >= 1 ? ImageWidth() / m_nFrameWidth : 0;
}

void FCPanelItemImageList::OnTimer() {
  ++m_nIndex;
  // With 4 frames the index runs 0, 1, 2, 3, 0.
  if (m_nIndex >= GetFrameCount()) m_nIndex = 0;
  Invalidate();
}

void FCPanelItemImageList::Draw(CDC* dc) {
  const int frameWidth = GetFrameWidth();
  if (!m_nShow || frameWidth <= 0 || !m_frames.GetSafeHandle()) return;
  // A frame outside the strip shows nothing (TransparentBlt would paint it black under Wine).
  BITMAP strip = {};
  // The index comes straight from the attributes, so the product is formed in 64 bits to avoid
  // overflow; the range check below makes the later cast to int lossless.
  const long long left = static_cast<long long>(frameWidth) * m_nIndex;
  const int height = ImageHeight();
  // Measured against the bitmap, as the image may have been changed since it was made. In a strip
  // 128 wide with frames of 32, index 3 ends at 128 and is drawn, but index 4 would end at 160 and
  // is not.
  if (!m_frames.GetObject(sizeof strip, &strip) || m_nIndex < 0 || left + frameWidth > strip.bmWidth ||
      height > strip.bmHeight)
    return;
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  CBitmap* previous = memory.SelectObject(&m_frames);
  ::TransparentBlt(dc->GetSafeHdc(), 0, 0, m_nWidth, m_nHeight, memory.GetSafeHdc(), static_cast<int>(left), 0,
                   frameWidth, height, m_crMask);
  // The bitmap must be out of the memory DC before that DC is destroyed, and it can be selected
  // into only one DC at a time.
  memory.SelectObject(previous);
}
