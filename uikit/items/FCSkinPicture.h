#pragma once
// FCSkinPicture: the picture a control draws for one state, taken from its skin images without
// ever changing them. It borrows the skin's image (a strip of a three-state background, a bar
// image, ...) and makes a copy of its own only when the picture must differ from it: composed
// as nine parts at the target's size, turned grey for the disabled look, or recoloured by the
// current colour scheme. A button draws, for example:
//   FCSkinPicture picture;
//   picture.FromState(*this, FCController_3StateBK9Part::kHover, rect.Size());
//   if (!IsWindowEnabled()) picture.MakeGrey();
//   picture.Draw(dc->GetSafeHdc(), rect, *this);  // recoloured by the current scheme
#include <windows.h>

#include "FCColorScheme.h"
#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCImageCache.h"

class FCSkinPicture {
 public:
  FCSkinPicture() = default;
  FCSkinPicture(const FCSkinPicture&) = delete;
  FCSkinPicture& operator=(const FCSkinPicture&) = delete;

  // Borrows the referenced image.
  void Borrow(const FCImageRef& reference) { m_holder.SetFromRef(reference); }
  // The state's image of the background: with nine-part settings the state composed at
  // `size` (a picture of its own), else the strip's image borrowed.
  void FromState(const FCController_3StateBK9Part& background, FCController_3StateBK9Part::State state, SIZE size);
  // "image" composed as nine parts at `size` when its settings are on, else borrowed.
  void FromImage(const FCController_Image9Part& image, SIZE size);

  // The grey copy of the picture (FCPixelGrayscale).
  void MakeGrey();
  // Turns an image grey in place.
  static void MakeGrey(FCObjImage* image);
  // The picture through the current colour scheme, when the scheme applies to `scheme`'s
  // owner and changes colours.
  void Recolour(const FCController_ColorScheme& scheme);

  BOOL IsValid() const { return m_holder.GetImage() && m_holder.GetImage()->IsValidImage(); }
  // The picture (valid or not); editing an owned picture never reaches the skin.
  FCObjImage* GetImage() { return Own(); }
  const FCObjImage* Peek() const { return m_holder.GetImage(); }

  // Stretched over the rectangle as the items draw their images (DrawItemImage): through
  // the colour scheme of `scheme`'s owner, blended by its alpha channel at 32 bits per pixel.
  // Nothing for an invalid picture.
  void Draw(HDC dc, const RECT& rect, const FCController_ColorScheme& scheme) const;
  // Stretched into the rectangle, the alpha channel ignored.
  void DrawStretched(HDC dc, const RECT& rect) const;

 private:
  // The picture as a copy of its own (made on first need).
  FCObjImage* Own();

  FCImageHolder m_holder;
};

// The look of a three-state element in a state: its picture for a target of `size` into
// `picture`, and its text colour ("txt_cr_normal", "txt_cr_hover" or "txt_cr_click").
COLORREF FCPickStateLook(const FCController_3StateBK9Part& background, const FCController_3StateText& text,
                         FCController_3StateBK9Part::State state, SIZE size, FCSkinPicture* picture);
