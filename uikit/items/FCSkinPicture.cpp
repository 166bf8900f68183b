/*
 * Supplies the picture for one drawing operation, borrowing the skin's image for as long as it can
 * be used unchanged. FromState or FromImage fills the holder first; the steps that alter pixels
 * then go through Own, which swaps a borrowed image for a private copy; a draw call comes last. An
 * invalid picture passes through the chain without effect.
 */
#include "FCSkinPicture.h"

#include <FCPixelProcess.h>
#include <ImageDraw.h>

#include "FCLeafItemSupport.h"

void FCSkinPicture::FromState(const FCController_3StateBK9Part& background, FCController_3StateBK9Part::State state,
                              SIZE size) {
  if (background.IsEnabled()) {
    // The nine-part drawing needs an image it may write to, so the holder gets its own before
    // GetImage is passed as the target.
    m_holder.CreateOwned();
    if (state == FCController_3StateBK9Part::kPressed)
      background.DrawClick(size, m_holder.GetImage());
    else if (state == FCController_3StateBK9Part::kHover)
      background.DrawHover(size, m_holder.GetImage());
    else
      background.DrawNormal(size, m_holder.GetImage());
    return;
  }
  // Without nine-part settings the size is ignored here: the strip keeps its own dimensions and is
  // stretched when drawn.
  const FCImageRef& strip = state == FCController_3StateBK9Part::kPressed ? background.GetPressed()
                            : state == FCController_3StateBK9Part::kHover ? background.GetHover()
                                                                          : background.GetNormal();
  Borrow(strip);
}

void FCSkinPicture::FromImage(const FCController_Image9Part& image, SIZE size) {
  if (!image.IsEnabled()) {
    Borrow(image.GetImageRef());
    return;
  }
  m_holder.CreateOwned();
  image.Draw(size, m_holder.GetImage());
}

void FCSkinPicture::MakeGrey() {
  // Own runs only for a valid picture, so no copy is made when there is nothing to turn grey.
  if (IsValid()) MakeGrey(Own());
}

void FCSkinPicture::MakeGrey(FCObjImage* image) {
  if (!image || !image->IsValidImage()) return;
  FCPixelGrayscale grey;
  image->SinglePixelProcessProc(grey);
}

void FCSkinPicture::Recolour(const FCController_ColorScheme& scheme) {
  // An inactive scheme leaves a borrowed image borrowed, which saves the copy.
  if (IsValid() && scheme.IsSchemeActive()) scheme.AdjustImage(Own());
}

void FCSkinPicture::Draw(HDC dc, const RECT& rect, const FCController_ColorScheme& scheme) const {
  if (IsValid()) DrawItemImage(*m_holder.GetImage(), dc, rect, scheme);
}

void FCSkinPicture::DrawStretched(HDC dc, const RECT& rect) const {
  // No scheme is passed here, so scheme colours appear only if Recolour ran before.
  if (IsValid()) DrawImage(*m_holder.GetImage(), dc, rect.left, rect.top, rect.right, rect.bottom);
}

FCObjImage* FCSkinPicture::Own() {
  if (!m_holder.IsOwned()) {
    // The borrowed pointer must be fetched before CreateOwned, because afterwards GetImage returns
    // the new image. A second call finds the holder owned and keeps earlier edits.
    const FCObjImage* borrowed = m_holder.GetImage();
    m_holder.CreateOwned();
    m_holder.Set(borrowed);
  }
  return m_holder.GetImage();
}

COLORREF FCPickStateLook(const FCController_3StateBK9Part& background, const FCController_3StateText& text,
                         FCController_3StateBK9Part::State state, SIZE size, FCSkinPicture* picture) {
  picture->FromState(background, state, size);
  if (state == FCController_3StateBK9Part::kPressed) return text.GetColorClick();
  if (state == FCController_3StateBK9Part::kHover) return text.GetColorHover();
  return text.GetColorNormal();
}
