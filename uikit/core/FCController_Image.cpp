/*
 * Loads pictures named by the skin and, for the nine-part controllers, composes them at a
 * requested size. Source image and margins meet in Cut, which stores sub-images; drawing later
 * computes the nine rectangles again for the target size and fits each stored part into its place.
 * The stored parts are derived state, so a new image or margin set through attributes or
 * properties must end in a Cut, or drawing would go on with the old parts.
 */
#include "FCController_Image.h"

#include "FCGeometry.h"

namespace {

bool IsEmptyRect(const RECT& rect) { return rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0; }

// The part at the rectangle's size: as it is, replicated, or tiled. False when the part has
// no pixels or is below 8 bits per pixel.
bool FitPart(const FCObjImage& part, const RECT& rect, bool tile, FCObjImage* fitted) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (!part.IsValidImage() || part.ColorBits() < 8) return false;
  // Corners usually end here, since the margins alone give their size in both source and target.
  if (part.Width() == width && part.Height() == height) {
    *fitted = part;
    return true;
  }
  if (tile) return fitted->Tile(part, width, height);
  *fitted = part;
  return fitted->Stretch(width, height);
}

// A margin of the nine-part controller `Owner` as a property: stored, then cut.
template <class Owner, auto Field>
void MarginSetter(void* part, const VARIANT& value) {
  Owner* owner = static_cast<Owner*>(part);
  // The pointer goes to Owner first and then to the base: FCController_9Part is the second base of
  // both nine-part controllers, so a direct cast from void* would miss the address adjustment and
  // reach the wrong fields.
  FCSetFieldThunk<Field>(static_cast<FCController_9Part*>(owner), value);
  owner->Cut();
}

template <class Owner, auto Field>
_variant_t MarginGetter(const void* part) {
  return FCGetFieldThunk<Field>(static_cast<const FCController_9Part*>(static_cast<const Owner*>(part)));
}

template <class Owner, auto Field>
void RegisterMargin(FCPropertyMap* map, const wchar_t* name, ptrdiff_t offset) {
  map->RegisterMemberProperty(name, MarginSetter<Owner, Field>, offset, MarginGetter<Owner, Field>, offset);
}

}  // namespace

// --- FCController_Image -----------------------------------------------------------------------

void FCController_Image::LoadAttrib(const FCAttrNode* node) {
  _bstr_t path;
  if (FCAttrAccessor(node).GetString(kImage, &path)) SetImagePath(path);
}

void FCController_Image::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterMethodProperty<&FCController_Image::GetImagePath, &FCController_Image::SetImagePath>(map, kImage, offset);
}

// --- FCController_3StateBK --------------------------------------------------------------------

void FCController_3StateBK::Reset() {
  // Clearing the path also lets the same strip load again, as SetThreeStatePath ignores the path
  // it already holds.
  m_path = L"";
  m_normal.Reset();
  m_hover.Reset();
  m_pressed.Reset();
}

void FCController_3StateBK::LoadAttrib(const FCAttrNode* node) {
  _bstr_t path;
  if (FCAttrAccessor(node).GetString(kThreeStateBk, &path)) SetThreeStatePath(path);
}

void FCController_3StateBK::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterMethodProperty<&FCController_3StateBK::GetThreeStatePath, &FCController_3StateBK::SetThreeStatePath>(
      map, kThreeStateBk, offset);
}

bool FCController_3StateBK::SetThreeStatePath(const _bstr_t& path) {
  if (FCSameName(path, m_path)) return false;
  // Kept before loading, so a path that fails is remembered too, and giving it again answers false
  // without a second load.
  m_path = path;
  FCImageRef strip;
  if (!strip.SetPath(path)) return false;
  const FCObjImage* image = strip.GetImage();
  // A strip 90 pixels wide gives states 30 wide at x 0, 30 and 60; one of 91 is refused because 91
  // % 3 is 1.
  if (!image->IsValidImage() || image->Width() < 3 || image->Width() % 3) return false;
  const int width = image->Width() / 3, height = image->Height();
  // The states as (x, y, width, height), cut as rectangles.
  m_normal = FCImageRef::GetSubImage(strip, RectFromXYWH(0, 0, width, height));
  m_hover = FCImageRef::GetSubImage(strip, RectFromXYWH(width, 0, width, height));
  m_pressed = FCImageRef::GetSubImage(strip, RectFromXYWH(2 * width, 0, width, height));
  return true;
}

// --- FCController_9Part -----------------------------------------------------------------------

void FCController_9Part::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kLeft, &m_nLeft);
  attributes.GetInt(kRight, &m_nRight);
  attributes.GetInt(kTop, &m_nTop);
  attributes.GetInt(kBottom, &m_nBottom);
  attributes.GetInt(kTile, &m_nTile);
}

void FCController_9Part::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_9Part::m_nLeft>(map, kLeft, offset);
  FCRegisterFieldProperty<&FCController_9Part::m_nRight>(map, kRight, offset);
  FCRegisterFieldProperty<&FCController_9Part::m_nTop>(map, kTop, offset);
  FCRegisterFieldProperty<&FCController_9Part::m_nBottom>(map, kBottom, offset);
  FCRegisterFieldProperty<&FCController_9Part::m_nTile>(map, kTile, offset);
}

// Plain field properties, as in RegisterProperties, would store a margin and leave the old parts
// in use; these setters cut after each write.
template <class Owner>
void FCController_9Part::RegisterCuttingMargins(FCPropertyMap* map, ptrdiff_t offset) {
  RegisterMargin<Owner, &FCController_9Part::m_nLeft>(map, kLeft, offset);
  RegisterMargin<Owner, &FCController_9Part::m_nRight>(map, kRight, offset);
  RegisterMargin<Owner, &FCController_9Part::m_nTop>(map, kTop, offset);
  RegisterMargin<Owner, &FCController_9Part::m_nBottom>(map, kBottom, offset);
  RegisterMargin<Owner, &FCController_9Part::m_nTile>(map, kTile, offset);
}

// Used for both cutting and drawing, so index i means the same part in each. With left and right
// margins of 10, a source 30 wide has its middle column from 10 to 20, and a target 100 wide from
// 10 to 90: the middle grows from 10 to 80 while the sides stay 10. At width 15 the right column
// starts at 5, before the left one ends at 10, so the middle width is -5 and counts as empty.
FCNineRects FCController_9Part::NineRects(int width, int height) const {
  const int l = m_nLeft, r = width - m_nRight, t = m_nTop, b = height - m_nBottom;
  return FCNineRects{{{0, 0, l, t},
                      {l, 0, r, t},
                      {r, 0, width, t},
                      {0, t, l, b},
                      {l, t, r, b},
                      {r, t, width, b},
                      {0, b, l, height},
                      {l, b, r, height},
                      {r, b, width, height}}};
}

FCImageRef FCController_9Part::CutSubImage(const FCImageRef& source, const RECT& rect) {
  return IsEmptyRect(rect) ? FCImageRef() : FCImageRef::GetSubImage(source, rect);
}

FCNineParts FCController_9Part::CutNineParts(const FCImageRef& source) const {
  const FCObjImage* image = source.GetImage();
  const FCNineRects rects = NineRects(image->Width(), image->Height());
  FCNineParts parts;
  // An empty rectangle still fills its slot with an empty reference, which keeps parts and
  // rectangles aligned by index.
  for (size_t i = 0; i < parts.size(); ++i) parts[i] = CutSubImage(source, rects[i]);
  return parts;
}

bool FCController_9Part::DrawNineParts(const FCNineParts& parts, int bpp, int width, int height,
                                       FCObjImage* target) const {
  if (width <= 0 || height <= 0 || bpp < 8) return false;
  if (!target->Create(width, height, bpp)) return false;
  const FCNineRects rects = NineRects(width, height);
  for (size_t i = 0; i < parts.size(); ++i) {
    FCObjImage fitted;
    // A part that is skipped or cannot be fitted leaves its area as Create made it, and the call
    // still answers true.
    if (IsEmptyRect(rects[i]) || !FitPart(*parts[i].GetImage(), rects[i], m_nTile != 0, &fitted)) continue;
    target->CoverBlock(fitted, rects[i].left, rects[i].top);
  }
  return true;
}

// --- FCController_Image9Part ------------------------------------------------------------------

void FCController_Image9Part::Reset() {
  FCController_Image::Reset();
  FCController_9Part::Reset();
  m_parts = FCNineParts();
}

void FCController_Image9Part::LoadAttrib(const FCAttrNode* node) {
  FCController_Image::LoadAttrib(node);
  FCController_9Part::LoadAttrib(node);
  // SetImagePath is not virtual, so the base's LoadAttrib runs the base version and cuts nothing;
  // one cut here, after image and margins are both read, is enough.
  Cut();
}

void FCController_Image9Part::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  typedef FCController_Image9Part Self;
  // The getter comes from the base, but the setter must be this class's own, as the base's would
  // load the image without cutting it.
  FCRegisterMethodProperty<&FCController_Image::GetImagePath, &Self::SetImagePath>(map, kImage, offset);
  RegisterCuttingMargins<Self>(map, offset);
}

void FCController_Image9Part::SetImagePath(const _bstr_t& path) {
  FCController_Image::SetImagePath(path);
  Cut();
}

// The tile flag alone turns the treatment on: with the four margins 0, the centre covers the whole
// image and the other eight parts are empty, so the picture is simply tiled.
void FCController_Image9Part::Cut() { m_parts = IsEnabled() ? CutNineParts(m_image) : FCNineParts(); }

bool FCController_Image9Part::Draw(SIZE size, FCObjImage* target) const {
  if (!IsEnabled()) return false;
  return DrawNineParts(m_parts, GetImage()->ColorBits(), size.cx, size.cy, target);
}

// --- FCController_3StateBK9Part ---------------------------------------------------------------

void FCController_3StateBK9Part::Reset() {
  FCController_3StateBK::Reset();
  FCController_9Part::Reset();
  m_parts = std::array<FCNineParts, 3>();
}

void FCController_3StateBK9Part::LoadAttrib(const FCAttrNode* node) {
  FCController_3StateBK::LoadAttrib(node);
  FCController_9Part::LoadAttrib(node);
  Cut();
}

void FCController_3StateBK9Part::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  typedef FCController_3StateBK9Part Self;
  FCRegisterMethodProperty<&FCController_3StateBK::GetThreeStatePath, &Self::SetThreeStatePath>(map, kThreeStateBk,
                                                                                                  offset);
  RegisterCuttingMargins<Self>(map, offset);
}

bool FCController_3StateBK9Part::SetThreeStatePath(const _bstr_t& path) {
  const bool cut = FCController_3StateBK::SetThreeStatePath(path);
  // On false the state images are unchanged, so the existing parts still belong to them.
  if (cut) Cut();
  return cut;
}

void FCController_3StateBK9Part::Cut() {
  // The order must follow the State enum, whose values index this array and m_parts.
  const FCImageRef* states[] = {&m_normal, &m_hover, &m_pressed};
  for (int state = kNormal; state <= kPressed; ++state)
    m_parts[state] = IsEnabled() ? CutNineParts(*states[state]) : FCNineParts();
}

bool FCController_3StateBK9Part::DrawState(State state, SIZE size, FCObjImage* target) const {
  if (!IsEnabled()) return false;
  // The normal image's depth serves for each state, since all three are cut from one strip.
  return DrawNineParts(m_parts[state], m_normal.GetImage()->ColorBits(), size.cx, size.cy, target);
}
