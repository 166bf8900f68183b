/*
 * Ties named references to the images in the skin manager's cache. A reference holds a name, a
 * borrowed image pointer and a flag telling whether it has one use counted on the cache entry.
 * Changing the name gives that count back first, then finds or loads the new image and counts it.
 * The holder at the end either borrows an image or keeps a copy of its own.
 */
#include <utility>

#include "FCImageCache.h"
#include "FCSkinUIManager.h"

namespace {
FCImageCache& Cache() { return GetSkinUIManager()->GetImageCache(); }
}  // namespace

FCImageRef::FCImageRef() : m_name(L""), m_pImage(Cache().GetEmptyImage()), m_bCounted(false) {}

FCImageRef::FCImageRef(const FCImageRef& other) : FCImageRef() { Attach(other.m_name); }

void FCImageRef::Assign(const FCImageRef& other) {
  if (&other == this) return;
  const _bstr_t name = other.m_name;
  ReleaseCount();
  Attach(name);
}

void FCImageRef::ReleaseCount() {
  if (!m_bCounted) return;
  m_bCounted = false;
  // The name may by now belong to another image, so the count goes back only if the entry still
  // holds the image that was counted.
  FCImageCacheEntry* entry = Cache().Find(m_name);
  if (entry && entry->image.get() == m_pImage) Cache().Release(m_name);
}

void FCImageRef::BecomeEmpty() {
  m_name = L"";
  m_pImage = Cache().GetEmptyImage();
}

void FCImageRef::Reset() {
  ReleaseCount();
  BecomeEmpty();
}

// Gives no earlier count back, so callers release first. A name that is not cached is kept, but
// shows the empty image and stays uncounted.
void FCImageRef::Attach(const _bstr_t& name) {
  m_name = name;
  FCImageCacheEntry* entry = name.length() ? Cache().Find(name) : nullptr;
  if (!entry) {
    m_pImage = Cache().GetEmptyImage();
    return;
  }
  m_pImage = entry->image.get();
  Cache().AddRef(entry);
  m_bCounted = true;
}

BOOL FCImageRef::SetPath(const _bstr_t& name) {
  if (name == m_name) return FALSE;
  ReleaseCount();
  FCImageCacheEntry* entry = Cache().Find(name);
  if (!entry) {
    std::unique_ptr<FCObjImage> image(new FCObjImage());
    if (!GetSkinUIManager()->LoadSkinImage(name, image.get())) {
      BecomeEmpty();
      return FALSE;
    }
    entry = Cache().Insert(name, std::move(image));
  }
  m_name = name;
  m_pImage = entry->image.get();
  Cache().AddRef(entry);
  m_bCounted = true;
  return TRUE;
}

FCImageRef FCImageRef::GetSubImage(const FCImageRef& source, const RECT& rect) {
  const _bstr_t name = FCImageCache::SubBlockName(source.m_name, rect);
  if (!Cache().Contains(name)) {
    std::unique_ptr<FCObjImage> block(new FCObjImage());
    source.m_pImage->GetSubBlock(block.get(), rect);  // stays empty below 8 bits per pixel
    Cache().Insert(name, std::move(block));
  }
  FCImageRef reference;
  reference.Attach(name);
  return reference;
}

void FCImageHolder::CreateOwned() {
  m_pOwned.reset(new FCObjImage());
  m_pImage = m_pOwned.get();
}

void FCImageHolder::Set(const FCObjImage* image) {
  // Without an owned image only the pointer is stored, so the caller's image must outlive its use
  // here.
  if (!m_pOwned) {
    m_pImage = const_cast<FCObjImage*>(image);
    return;
  }
  if (image && image != m_pOwned.get())
    *m_pOwned = *image;
  else if (!image)
    m_pOwned->Destroy();
}
