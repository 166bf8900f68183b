/*
 * Shows one icon out of three kept side by side: a caller's handle, a program resource and a skin
 * file. Loading attributes or changing an id, file name or size refills the resource and file
 * slots, while the type only decides at drawing time which slot is used. FCItemIcon records for
 * each of these two slots whether the icon must be destroyed, so reloading, resetting and cloning
 * can go through it without knowing where the icon came from.
 */
#include "FCPanelItemIcon.h"

#include "FCFileLoader.h"
#include "FCLeafItemSupport.h"
#include "FCSkinUIManager.h"

namespace {

// The initializer runs during static initialization and makes the element name known to the
// factory; the constant only gives the call a place to run.
const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemIcon::kElementName, FCCreatePanelItem<FCPanelItemIcon>);

// The skin file as a file on disk: the current skin's custom loader first, then its loader.
bool ExtractSkinFile(const _bstr_t& name, _bstr_t* path) {
  const FCSkinInfo* skin = GetSkinUIManager()->GetCurrentSkin();
  if (!skin) return false;
  // A custom loader that is absent or does not have the file falls through to the skin's own
  // loader.
  if (skin->pCustomLoader && skin->pCustomLoader->ExtractToFile(name, path)) return true;
  return skin->pSkinLoader && skin->pSkinLoader->ExtractToFile(name, path);
}

}  // namespace

// --- FCItemIcon -------------------------------------------------------------------------------

void FCItemIcon::SetShared(HICON icon) {
  m_owned.Reset();
  m_hIcon = icon;
}

// A null icon, as from a failed load, leaves the slot empty, and Draw then shows nothing for it.
void FCItemIcon::SetOwned(HICON icon) {
  m_owned.Reset(icon);
  m_hIcon = icon;
}

void FCItemIcon::CopyFrom(const FCItemIcon& other) {
  if (other.m_owned)
    SetOwned(::CopyIcon(other.m_hIcon));
  else
    SetShared(other.m_hIcon);
}

// --- FCPanelItemIcon --------------------------------------------------------------------------

FCPanelItemIcon::FCPanelItemIcon(CWnd* host) : FCPanelItemBase(host) {
  FCPropertyMap& map = ClassProperties();
  // The map is shared by the class and filled by the first instance. It stores offsets, not
  // addresses, so the entries made from this object serve later ones too.
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    typedef FCPanelItemIcon Self;
    const ptrdiff_t self = OffsetOf<Self>(this);
    FCRegisterMethodProperty<&Self::GetIconId, &Self::SetIconId>(&map, kIconId, self);
    FCRegisterMethodProperty<&Self::GetIconHandle, &Self::SetIconHandle>(&map, kIconHandle, self);
    FCRegisterMethodProperty<&Self::GetIconType, &Self::SetIconType>(&map, kIconType, self);
    FCRegisterMethodProperty<&Self::GetIconFile, &Self::SetIconFile>(&map, kIconFile, self);
    FCRegisterMethodProperty<&Self::GetIconSize, &Self::SetIconSize>(&map, kIconSize, self);
  }
  ClearOwnAttributes();
}

FCPanelItemIcon::~FCPanelItemIcon() = default;

FCPropertyMap& FCPanelItemIcon::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemIcon::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemIcon::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemIcon::ClearOwnAttributes() {
  m_hIcon = nullptr;
  m_resourceIcon.SetShared(nullptr);
  m_fileIcon.SetShared(nullptr);
  m_nIconType = kTypeResource;
  m_nResourceId = 0;
  m_iconFile = L"";
  m_nIconSize = 0;
}

void FCPanelItemIcon::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  ClearOwnAttributes();
}

void FCPanelItemIcon::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  const FCAttrAccessor attributes(node);
  // Read first because the type decides how "iconvalue" is understood: as a handle, a resource id
  // or a file name.
  attributes.GetInt(kIconType, &m_nIconType);
  if (m_nIconType == kTypeHandle) {
    int handle = GetIconHandle();
    if (attributes.GetInt(kIconValue, &handle)) SetIconHandle(handle);
  } else if (m_nIconType == kTypeResource) {
    attributes.GetInt(kIconValue, &m_nResourceId);
  } else if (m_nIconType == kTypeFile) {
    attributes.GetString(kIconValue, &m_iconFile);
  }
  attributes.GetInt(kIconSize, &m_nIconSize);
  // Both loads need the size read just above. They run whatever the type is, so a later
  // SetIconType can switch between the two without loading.
  LoadFileIcon();
  LoadResourceIcon();
}

std::unique_ptr<FCPanelItemBase> FCPanelItemIcon::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemIcon> clone(new FCPanelItemIcon(host));
  clone->CopyBaseAttributes(*this);
  // The caller's handle is copied as a plain value, so both items refer to the same icon and
  // neither destroys it.
  clone->m_hIcon = m_hIcon;
  clone->m_resourceIcon.CopyFrom(m_resourceIcon);
  clone->m_fileIcon.CopyFrom(m_fileIcon);
  clone->m_nIconType = m_nIconType;
  clone->m_nResourceId = m_nResourceId;
  clone->m_iconFile = m_iconFile;
  clone->m_nIconSize = m_nIconSize;
  clone->AttachTo(host);
  return clone;
}

void FCPanelItemIcon::SetIconId(int id) {
  if (id == m_nResourceId) return;
  m_nResourceId = id;
  LoadResourceIcon();
}

void FCPanelItemIcon::SetIconFile(const _bstr_t& file) {
  if (FCSameText(file, m_iconFile)) return;
  m_iconFile = file;
  LoadFileIcon();
}

void FCPanelItemIcon::SetIconSize(int size) {
  if (size == m_nIconSize) return;
  m_nIconSize = size;
  LoadResourceIcon();
  LoadFileIcon();
}

void FCPanelItemIcon::LoadResourceIcon() {
  if (m_nResourceId <= 0) {
    m_resourceIcon.SetShared(nullptr);
    return;
  }
  // Resource ids have 16 bits, so a larger number is cut: 65664 (0x10080) looks up icon 128.
  LPCWSTR name = MAKEINTRESOURCEW(LOWORD(m_nResourceId));
  HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_ICON);
  // LoadIconW returns a shared icon that must not be destroyed, while LoadImageW without LR_SHARED
  // makes a new one that must be.
  if (m_nIconSize <= 0)
    m_resourceIcon.SetShared(::LoadIconW(module, name));
  else
    m_resourceIcon.SetOwned(
        static_cast<HICON>(::LoadImageW(module, name, IMAGE_ICON, m_nIconSize, m_nIconSize, LR_DEFAULTCOLOR)));
}

void FCPanelItemIcon::LoadFileIcon() {
  if (!m_iconFile.length()) {
    m_fileIcon.SetShared(nullptr);
    return;
  }
  _bstr_t path;
  // Returning here keeps the former icon; a file that is extracted but fails to load as an icon
  // empties the slot instead.
  if (!ExtractSkinFile(m_iconFile, &path)) return;
  // With 0, LR_DEFAULTSIZE makes LoadImageW use the system icon size. The result is owned even
  // then, unlike a resource icon of that size.
  const int size = m_nIconSize > 0 ? m_nIconSize : 0;
  m_fileIcon.SetOwned(static_cast<HICON>(
      ::LoadImageW(nullptr, path, IMAGE_ICON, size, size, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
}

HICON FCPanelItemIcon::GetDrawnIcon() const {
  switch (m_nIconType) {
    case kTypeHandle:
      return m_hIcon;
    case kTypeResource:
      return m_resourceIcon.Get();
    case kTypeFile:
      return m_fileIcon.Get();
    default:
      return nullptr;
  }
}

void FCPanelItemIcon::Draw(CDC* dc) {
  const HICON icon = GetDrawnIcon();
  if (!icon) return;
  // The size is applied here as well because a caller's handle is never reloaded: a 32 pixel icon
  // with size 48 is stretched while drawing.
  if (m_nIconSize > 0)
    ::DrawIconEx(dc->GetSafeHdc(), 0, 0, icon, m_nIconSize, m_nIconSize, 0, nullptr, DI_NORMAL);
  else
    dc->DrawIcon(0, 0, icon);
}
