#pragma once
// The skin images of the process by name, shared with reference counts: every controller that
// shows the same image holds an FCImageRef to one decoded copy. Sub-images (rectangles cut out
// of an image) are kept under names of their own:
//   "SubBlock://" left "_" top "_" right "_" bottom "/" source name
// (left and top inclusive, right and bottom exclusive). A skin change removes every sub-image
// and reloads every other image in place, so that references keep their image pointers.
#include <FCObjImage.h>
#include <comutil.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct FCImageCacheEntry {
  std::unique_ptr<FCObjImage> image;
  int count = 0;  // references that hold a count of the entry
};

class FCImageCache {
 public:
  FCImageCache();
  FCImageCache(const FCImageCache&) = delete;
  FCImageCache& operator=(const FCImageCache&) = delete;

  // Takes the image under the name; null for a null image. A name that exists keeps its entry,
  // its count and its image object, into which the new pixels are copied, so that references
  // to it stay valid; a new name gets an entry with count 0.
  FCImageCacheEntry* Insert(const _bstr_t& name, std::unique_ptr<FCObjImage> image);
  BOOL Contains(const _bstr_t& name) const { return m_entries.count(name) != 0; }
  FCImageCacheEntry* Find(const _bstr_t& name);
  // Deletes the entry and its image.
  void Remove(const _bstr_t& name);
  void AddRef(FCImageCacheEntry* entry) { ++entry->count; }
  // One count less; at the last count (or below) the image and the entry go.
  void Release(const _bstr_t& name);
  // Removes every entry named as a sub-image of a non-empty rectangle. Their images are kept
  // until the cache goes, so that references still pointing at them stay valid until they are
  // set again.
  void PurgeSubBlocks();
  // Loads every entry's image again, in place, through `load`; an image that does not load
  // keeps its pixels (the new skin lacks it, or the application inserted it).
  void ReloadImages(const std::function<BOOL(LPCWSTR name, FCObjImage* image)>& load);

  // The image handed out for every image that cannot be found; it holds no pixels.
  FCObjImage* GetEmptyImage() { return &m_emptyImage; }
  const std::map<_bstr_t, FCImageCacheEntry>& GetEntries() const { return m_entries; }

  // The name of the sub-image of `rect` of the image `source`.
  static _bstr_t SubBlockName(const _bstr_t& source, const RECT& rect);
  // True for a name "SubBlock://l_t_r_b/..." whose rectangle is not empty (r > l and b > t).
  static BOOL IsSubBlockName(const _bstr_t& name);

 private:
  FCObjImage m_emptyImage;
  std::map<_bstr_t, FCImageCacheEntry> m_entries;
  std::vector<std::unique_ptr<FCObjImage>> m_purged;
};

// A controller's hold on a cached image. A reference with a name holds one count of the
// name's entry; one without shows the cache's empty image. Copies hold counts of their own.
class FCImageRef {
 public:
  FCImageRef();
  FCImageRef(const FCImageRef& other);
  FCImageRef& operator=(const FCImageRef& other) {
    Assign(other);
    return *this;
  }
  ~FCImageRef() { ReleaseCount(); }

  void Assign(const FCImageRef& other);
  // Takes the named image: from the cache, or loaded from the current skin (custom loader
  // first) and cached. 0 without change for the name held already; 0, and empty, when no
  // loader has it; else 1.
  BOOL SetPath(const _bstr_t& name);
  // Takes the name; holds its image and a count when the cache has it, else the empty image.
  void Attach(const _bstr_t& name);
  // Releases and becomes empty.
  void Reset();
  BOOL IsNull() const { return m_pImage == nullptr; }

  const _bstr_t& GetName() const { return m_name; }
  FCObjImage* GetImage() const { return m_pImage; }

  // A reference to the sub-image of `rect` of `source`, cut (clipped to the source; a source
  // below 8 bits per pixel gives an empty image) and cached on first use.
  static FCImageRef GetSubImage(const FCImageRef& source, const RECT& rect);
  static BOOL IsSubBlockName(const _bstr_t& name) { return FCImageCache::IsSubBlockName(name); }

 private:
  // Gives the count back, but only one this reference holds of the entry that still holds
  // its image: a sub-image purged at a skin change and cut again later is another entry.
  void ReleaseCount();
  void BecomeEmpty();

  _bstr_t m_name;
  FCObjImage* m_pImage;
  bool m_bCounted;
};

// A local handle on an image: it either borrows one (a cache image, usually) or owns one it
// made, which it deletes.
class FCImageHolder {
 public:
  FCImageHolder() = default;
  FCImageHolder(const FCImageHolder&) = delete;
  FCImageHolder& operator=(const FCImageHolder&) = delete;

  // Deletes an owned image, then owns a new empty one.
  void CreateOwned();
  // Owning: copies the image's pixels and format into the owned image. Else borrows it.
  void Set(const FCObjImage* image);
  void SetFromRef(const FCImageRef& reference) { Set(reference.GetImage()); }

  BOOL IsOwned() const { return m_pOwned != nullptr; }
  FCObjImage* GetImage() const { return m_pImage; }

 private:
  std::unique_ptr<FCObjImage> m_pOwned;
  FCObjImage* m_pImage = nullptr;
};
