/*
 * Copies skin attributes into the controllers' fields, enters those same fields in a host class's
 * property table, and computes two results from them: a child's rectangle after its parent changes
 * size, and a window frame's hit code with some edges switched off. Loading and registering share
 * one key constant per field, so an attribute and a property of the same name reach the same
 * value. Layout and FilterBorderHit only read the fields, so they work with whatever earlier loads
 * or setters left there. Each is built on a small helper that handles one axis or one edge at a
 * time.
 */
#include "FCController_Basic.h"

// Static, because the table describes the host class and not one object: the member pointer in the
// template argument picks the field, and the offset places this controller within the host. The
// other controllers register the same way.
void FCController_Show::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_Show::m_nShow>(map, kShow, offset);
}

void FCController_ItemID::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_ItemID::m_nId>(map, kId, offset);
}

void FCController_Dimention::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kX, &m_nX);
  attributes.GetInt(kY, &m_nY);
  attributes.GetInt(kWidth, &m_nWidth);
  attributes.GetInt(kHeight, &m_nHeight);
}

void FCController_Dimention::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_Dimention::m_nX>(map, kX, offset);
  FCRegisterFieldProperty<&FCController_Dimention::m_nY>(map, kY, offset);
  FCRegisterFieldProperty<&FCController_Dimention::m_nWidth>(map, kWidth, offset);
  FCRegisterFieldProperty<&FCController_Dimention::m_nHeight>(map, kHeight, offset);
}

// Modes are stored unchecked because LayoutAxis sends unlisted numbers to its last branch:
// position mode 7, for instance, leaves the coordinate as it was.
void FCController_Resize::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kPositionXMode, &m_nPositionXMode);
  attributes.GetInt(kPositionYMode, &m_nPositionYMode);
  attributes.GetInt(kResizeXMode, &m_nResizeXMode);
  attributes.GetInt(kResizeYMode, &m_nResizeYMode);
}

void FCController_Resize::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_Resize::m_nPositionXMode>(map, kPositionXMode, offset);
  FCRegisterFieldProperty<&FCController_Resize::m_nPositionYMode>(map, kPositionYMode, offset);
  FCRegisterFieldProperty<&FCController_Resize::m_nResizeXMode>(map, kResizeXMode, offset);
  FCRegisterFieldProperty<&FCController_Resize::m_nResizeYMode>(map, kResizeYMode, offset);
}

namespace {

// One axis of FCController_Resize::Layout: the new size, then the position against it.
void LayoutAxis(int position, int size, int newParent, int oldParent, int positionMode, int resizeMode,
                LONG* newPosition, LONG* newSize) {
  // Negative when the parent shrinks. If the parent grows from 200 to 260 the change is 60: a
  // child at 150 of size 40 moves to 210 in far mode and still ends 10 before the edge; in near
  // mode with follow it stays at 150, grows to 100 and also ends 10 before the edge.
  const int change = newParent - oldParent;
  *newSize = resizeMode == FCController_Resize::kResizeFollow ? size + change : size;
  // The new size must be written before this choice, since centring halves what that size leaves
  // over: a parent of 261 and a size of 40 leave 221, so the position is 110 and 111 remain on the
  // far side. Centring ignores the old position.
  if (positionMode == FCController_Resize::kPositionFar)
    *newPosition = position + change;
  else if (positionMode == FCController_Resize::kPositionCentre)
    *newPosition = (newParent - *newSize) / 2;
  else
    *newPosition = position;
}

}  // namespace

// The axes are independent, so one may stretch while the other is centred. Results go only to
// position and size, which must both be valid pointers; the controller's own fields do not change.
void FCController_Resize::Layout(int x, int y, int width, int height, int newParentWidth, int newParentHeight,
                                 int oldParentWidth, int oldParentHeight, POINT* position, SIZE* size) const {
  LayoutAxis(x, width, newParentWidth, oldParentWidth, m_nPositionXMode, m_nResizeXMode, &position->x, &size->cx);
  LayoutAxis(y, height, newParentHeight, oldParentHeight, m_nPositionYMode, m_nResizeYMode, &position->y, &size->cy);
}

void FCController_Cursor::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_Cursor::m_nCursor>(map, kCursor, offset);
}

void FCController_HitTest::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_HitTest::m_nHitTest>(map, kHitTest, offset);
}

void FCController_Tooltip::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_Tooltip::m_tooltip>(map, kTooltip, offset);
}

// Each coordinate is read on its own: an element that gives only init_x, as 100, leaves a default
// init_y at -1, so IsCentredAtStart is false and the start position is (100, -1).
void FCController_WndPosSize::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kMinWidth, &m_nMinWidth);
  attributes.GetInt(kMinHeight, &m_nMinHeight);
  attributes.GetInt(kInitX, &m_nInitX);
  attributes.GetInt(kInitY, &m_nInitY);
}

void FCController_WndPosSize::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_WndPosSize::m_nMinWidth>(map, kMinWidth, offset);
  FCRegisterFieldProperty<&FCController_WndPosSize::m_nMinHeight>(map, kMinHeight, offset);
  FCRegisterFieldProperty<&FCController_WndPosSize::m_nInitX>(map, kInitX, offset);
  FCRegisterFieldProperty<&FCController_WndPosSize::m_nInitY>(map, kInitY, offset);
}

void FCController_UsePolicy::Reset() {
  m_nUseMemDC = m_nUseRgn = m_nUseMouse = m_nUseCursor = m_nUseHitTest = 0;
  // The borders start on, unlike the other switches, so a skin that names none of them gets its
  // hit codes back from FilterBorderHit unchanged.
  m_nUseBorderLeft = m_nUseBorderRight = m_nUseBorderTop = m_nUseBorderBottom = 1;
}

void FCController_UsePolicy::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kUseMemDC, &m_nUseMemDC);
  attributes.GetInt(kUseRgn, &m_nUseRgn);
  attributes.GetInt(kUseMouse, &m_nUseMouse);
  attributes.GetInt(kUseCursor, &m_nUseCursor);
  attributes.GetInt(kUseHitTest, &m_nUseHitTest);
  attributes.GetInt(kUseBorderLeft, &m_nUseBorderLeft);
  attributes.GetInt(kUseBorderRight, &m_nUseBorderRight);
  attributes.GetInt(kUseBorderTop, &m_nUseBorderTop);
  attributes.GetInt(kUseBorderBottom, &m_nUseBorderBottom);
}

void FCController_UsePolicy::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseMemDC>(map, kUseMemDC, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseRgn>(map, kUseRgn, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseMouse>(map, kUseMouse, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseCursor>(map, kUseCursor, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseHitTest>(map, kUseHitTest, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseBorderLeft>(map, kUseBorderLeft, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseBorderRight>(map, kUseBorderRight, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseBorderTop>(map, kUseBorderTop, offset);
  FCRegisterFieldProperty<&FCController_UsePolicy::m_nUseBorderBottom>(map, kUseBorderBottom, offset);
}

namespace {

// What one edge switched off makes of the hit codes: its edge, and its two corners.
struct BorderRule {
  UINT edge, cornerA, cornerAResult, cornerB, cornerBResult;
};

// At most one test matches and its result is not tested again, so a corner loses one edge per
// call. Codes the rule does not list, such as HTCAPTION, pass through.
UINT ApplyBorderRule(UINT hit, const BorderRule& rule) {
  if (hit == rule.edge) return HTCLIENT;
  if (hit == rule.cornerA) return rule.cornerAResult;
  if (hit == rule.cornerB) return rule.cornerBResult;
  return hit;
}

// A corner's result is the edge that stays usable: with the left edge off, HTTOPLEFT still resizes
// upwards as HTTOP.
const BorderRule kLeftOff = {HTLEFT, HTTOPLEFT, HTTOP, HTBOTTOMLEFT, HTBOTTOM};
const BorderRule kRightOff = {HTRIGHT, HTTOPRIGHT, HTTOP, HTBOTTOMRIGHT, HTBOTTOM};
const BorderRule kTopOff = {HTTOP, HTTOPLEFT, HTLEFT, HTTOPRIGHT, HTRIGHT};
const BorderRule kBottomOff = {HTBOTTOM, HTBOTTOMLEFT, HTLEFT, HTBOTTOMRIGHT, HTRIGHT};

}  // namespace

// Each rule works on the result of the one before, so a corner with both edges off ends as
// HTCLIENT: HTTOPLEFT becomes HTTOP by the left rule, then HTCLIENT by the top rule. One pass is
// enough: the top rule can yield HTLEFT only if the left edge is on, as the left rule would
// otherwise have changed the corner already.
UINT FCController_UsePolicy::FilterBorderHit(UINT hit) const {
  if (!m_nUseBorderLeft) hit = ApplyBorderRule(hit, kLeftOff);
  if (!m_nUseBorderRight) hit = ApplyBorderRule(hit, kRightOff);
  if (!m_nUseBorderTop) hit = ApplyBorderRule(hit, kTopOff);
  if (!m_nUseBorderBottom) hit = ApplyBorderRule(hit, kBottomOff);
  return hit;
}
