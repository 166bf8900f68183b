/*
 * Keeps the table from type names to makers and hands panel items their controls. CreateControl
 * first looks for a waiting control of the same parent, id and type, and otherwise calls the
 * virtual Create, whose toolkit version searches the table. One holder owns the current factory.
 */
#include "FCCtrlFactory.h"

#include "FCAttributeSet.h"

namespace {

// The toolkit's types (name -> maker), filled by the control classes' registrations.
std::map<_bstr_t, FCCtrlMaker, FCNameLess>& ToolkitTypes() {
  // Built on first use, so registrations running during static initialisation in other sources
  // find the table ready, whatever their order.
  static std::map<_bstr_t, FCCtrlMaker, FCNameLess> types;
  return types;
}

// The current factory, owned; deleted (emptied first) when replaced and at process exit.
class CtrlFactoryHolder {
 public:
  ~CtrlFactoryHolder() { Replace(nullptr); }

  FCPanelItemWIN32Ctrl::CtrlFactory* Get() {
    if (!m_pFactory) m_pFactory.reset(new FCPanelItemWIN32Ctrl::CtrlFactory);
    return m_pFactory.get();
  }
  void Replace(std::unique_ptr<FCPanelItemWIN32Ctrl::CtrlFactory> factory) {
    if (m_pFactory) m_pFactory->Clear();
    m_pFactory = std::move(factory);
  }

 private:
  std::unique_ptr<FCPanelItemWIN32Ctrl::CtrlFactory> m_pFactory;
};

CtrlFactoryHolder& Holder() {
  static CtrlFactoryHolder holder;
  return holder;
}

}  // namespace

CWnd* FCPanelItemWIN32Ctrl::CtrlFactory::Create(FCAttrNode* node, const RECT& rect, CWnd* parent,
                                                const _bstr_t& type, int id) {
  const auto known = ToolkitTypes().find(type);
  return known == ToolkitTypes().end() ? nullptr : known->second(node, rect, parent, id);
}

BOOL FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(const _bstr_t& type, FCCtrlMaker maker) {
  ToolkitTypes()[type] = maker;
  return TRUE;
}

CWnd* FCPanelItemWIN32Ctrl::CtrlFactory::CreateControl(FCAttrNode* node, const RECT& rect, CWnd* parent,
                                                       const _bstr_t& type, int id) {
  if (m_nReuse && parent && parent->GetSafeHwnd()) {
    // Yields null for a child window without a permanent MFC object, which then counts as not
    // reusable.
    CWnd* child = CWnd::FromHandlePermanent(::GetDlgItem(parent->GetSafeHwnd(), id));
    const auto waiting = child ? m_reusable.find(child) : m_reusable.end();
    if (waiting != m_reusable.end() && FCSameName(waiting->second, type)) {
      // Taken out before the element is sent, so the same control cannot be handed to a second
      // item.
      m_reusable.erase(waiting);
      FCOwnerDrawWndBaseImpl::SendReloadAttribute(child, node);
      return child;
    }
  }
  return Create(node, rect, parent, type, id);
}

void FCPanelItemWIN32Ctrl::CtrlFactory::EndReuse() {
  // Rebuilds may nest: after two BeginReuse calls the first EndReuse leaves 1 and keeps the map,
  // the second reaches 0 and empties it. A surplus call does nothing.
  if (m_nReuse > 0 && --m_nReuse == 0) Clear();
}

void FCPanelItemWIN32Ctrl::CtrlFactory::AddReusable(const FCDetachedControlList& controls) {
  for (const FCDetachedControl& control : controls)
    if (control.pWnd) m_reusable.emplace(control.pWnd, control.type);
}

FCPanelItemWIN32Ctrl::CtrlFactory* GetCtrlFactory() { return Holder().Get(); }

void SetCtrlFactory(std::unique_ptr<FCPanelItemWIN32Ctrl::CtrlFactory> factory) {
  if (!factory) return;
  // The current factory handed in again: the holder owns it already.
  if (factory.get() == Holder().Get()) {
    // Without the release, the parameter would delete the holder's factory on return.
    factory.release();
    return;
  }
  Holder().Replace(std::move(factory));
}
