#pragma once
// FCPanelItemIcon (element "icon"): a Windows icon at the item's top-left corner, at its own
// size or at "iconsize" pixels. "icontype" picks the icon: 0 a handle the program gives
// ("iconhandle"), 1 (the default) an icon resource of the program ("iconvalue" the id), 2 an
// icon file of the skin ("iconvalue" the name, looked up like the skin's images: the custom
// loader first):
//
//   <icon x="16" y="16" width="48" height="48" icontype="2" iconvalue="images/shield.ico" iconsize="48"/>
//
// Ownership: icons given as handles belong to the caller; resource icons at the system size
// (LoadIconW) are shared by the process and never destroyed; the icons the item makes at a
// size of its own (LoadImageW) are its own and are destroyed when they are replaced and with
// the item. The item draws even when its own "show" is 0 (only a hidden parent hides it).
#include <ZynHandle.h>

#include "FCPanelItemBase.h"

// An icon the item made itself (DestroyIcon when it goes).
struct FCOwnedIconTraits {
  using Type = HICON;
  static Type None() noexcept { return nullptr; }
  static bool IsValid(Type icon) noexcept { return icon != nullptr; }
  static void Close(Type icon) noexcept { ::DestroyIcon(icon); }
};
using FCOwnedIcon = ZynHandle<FCOwnedIconTraits>;

// One icon the item draws: a shared one, or one it owns.
class FCItemIcon {
 public:
  FCItemIcon() = default;
  FCItemIcon(const FCItemIcon&) = delete;
  FCItemIcon& operator=(const FCItemIcon&) = delete;

  HICON Get() const { return m_hIcon; }
  // The icon shared with others (not destroyed here); an owned one before is destroyed.
  void SetShared(HICON icon);
  // The icon now owned; the one before (when owned) is destroyed.
  void SetOwned(HICON icon);
  // The same icon for a copy of the item: a shared one shared again, an owned one copied
  // (CopyIcon) so that each item destroys only its own.
  void CopyFrom(const FCItemIcon& other);

 private:
  HICON m_hIcon = nullptr;
  FCOwnedIcon m_owned;
};

class FCPanelItemIcon : public FCPanelItemBase {
 public:
  static constexpr const wchar_t* kElementName = L"icon";
  static constexpr const wchar_t* kIconType = L"icontype";
  static constexpr const wchar_t* kIconValue = L"iconvalue";
  static constexpr const wchar_t* kIconSize = L"iconsize";
  static constexpr const wchar_t* kIconId = L"iconid";
  static constexpr const wchar_t* kIconHandle = L"iconhandle";
  static constexpr const wchar_t* kIconFile = L"iconfile";
  enum IconType { kTypeHandle = 0, kTypeResource = 1, kTypeFile = 2 };

  explicit FCPanelItemIcon(CWnd* host);
  ~FCPanelItemIcon() override;

  // The base attributes, "icontype" (1 when absent), "iconvalue" read by the type, "iconsize";
  // then the file icon and the resource icon loaded again, in this order.
  void LoadAttributes(FCAttrNode* node) override;
  // The icon of the type: DrawIconEx at size x size when the size is above 0, else DrawIcon;
  // nothing for another type or no icon.
  void Draw(CDC* dc) override;
  // The base reset; no icons, type 1, id 0, no file, size 0.
  void ResetAttributes() override;
  // Every value copied; icons made by the item are copied for the clone (see FCItemIcon).
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The base names, "iconid" (a new id reloads the resource icon), "iconhandle" and
  // "icontype" (stored), "iconfile" (a different name reloads the file icon), "iconsize" (a
  // new size reloads both).
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  // The icon Draw would draw; null when none.
  HICON GetDrawnIcon() const;
  HICON GetResourceIcon() const { return m_resourceIcon.Get(); }
  HICON GetFileIcon() const { return m_fileIcon.Get(); }

  int GetIconId() const { return m_nResourceId; }
  void SetIconId(int id);
  int GetIconHandle() const { return static_cast<int>(reinterpret_cast<INT_PTR>(m_hIcon)); }
  void SetIconHandle(int handle) { m_hIcon = reinterpret_cast<HICON>(static_cast<INT_PTR>(handle)); }
  int GetIconType() const { return m_nIconType; }
  void SetIconType(int type) { m_nIconType = type; }
  const _bstr_t& GetIconFile() const { return m_iconFile; }
  void SetIconFile(const _bstr_t& file);
  int GetIconSize() const { return m_nIconSize; }
  void SetIconSize(int size);

 private:
  void ClearOwnAttributes();
  // The resource id's icon (low 16 bits) of the program, or none for an id of 0 or less.
  void LoadResourceIcon();
  // The skin's file, extracted by the custom loader or else the skin loader; unchanged when
  // neither has it.
  void LoadFileIcon();
  static FCPropertyMap& ClassProperties();

  HICON m_hIcon;  // the caller's
  FCItemIcon m_resourceIcon;
  FCItemIcon m_fileIcon;
  int m_nIconType;
  int m_nResourceId;
  _bstr_t m_iconFile;
  int m_nIconSize;
};
