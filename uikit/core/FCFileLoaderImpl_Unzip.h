#pragma once
// The loader of skins packed into a ".uiz" zip package. Entry names are stored in the ANSI code
// page and found with minizip's default comparison (letters in any case on Windows); images
// inside packages are BMP files whatever their names. One open package can serve several
// threads: a re-entrant lock guards every use of the package handle.
#include <afxmt.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "FCFileLoader.h"

class FCFileLoaderImpl_Unzip : public I_FCFileLoader {
 public:
  // The largest entry a package may declare; larger ones are not read.
  static const DWORD kMaxEntrySize = 16 * 1024 * 1024;

  FCFileLoaderImpl_Unzip();
  // Closes the package and deletes the temporary files that ExtractToFile made.
  ~FCFileLoaderImpl_Unzip() override;
  FCFileLoaderImpl_Unzip(const FCFileLoaderImpl_Unzip&) = delete;
  FCFileLoaderImpl_Unzip& operator=(const FCFileLoaderImpl_Unzip&) = delete;

  // Accepts files whose extension is exactly ".uiz" (letters in this case).
  BOOL CanOpen(BOOL isDirectory, LPCWSTR baseName, LPCWSTR extension) override;
  // Fails while a package is open.
  BOOL Open(LPCWSTR folder, LPCWSTR entry) override;
  void Close() override;
  // The state is the minizip package handle; Attach does not close a handle it replaces.
  void Attach(FCFileLoaderState state) override;
  FCFileLoaderState Detach() override;
  BOOL LoadAttrTree(LPCWSTR name, I_FCAttrTree* tree) override;
  // A failing load raises _com_error; a null document raises E_POINTER.
  BOOL LoadXmlDocument(LPCWSTR name, IXMLDOMDocument* document) override;
  BOOL LoadImage(LPCWSTR name, FCObjImage* image) override;
  // Copies the entry to a new file "foo*.tmp" of the temporary folder.
  BOOL ExtractToFile(LPCWSTR name, _bstr_t* path) override;
  I_FCFileLoader* Clone() override { return new FCFileLoaderImpl_Unzip(); }

  bool IsOpen() const { return m_hZip != nullptr; }

 private:
  // An entry's bytes, followed by one zero byte that is not counted.
  struct EntryBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
  };
  // Reads the whole entry (the lock must be held). Fails for a name outside the entry, a
  // missing or damaged entry, a declared size above the cap, or fewer or more bytes than
  // declared.
  bool ReadEntry(LPCWSTR name, EntryBytes* bytes);
  // Makes the entry current, as unzLocateFile with the default comparison would, through an
  // index of the package's names built at the first lookup: minizip walks the whole central
  // directory on every lookup, which costs more than reading the entry.
  bool LocateEntry(const std::string& name);
  void BuildIndex();
  static bool WriteNewTempFile(const EntryBytes& bytes, std::wstring* path);

  struct EntryPosition {
    unsigned long directoryOffset;
    unsigned long fileNumber;
  };

  void* m_hZip;  // unzFile
  CCriticalSection m_lock;
  // Names as the default comparison sees them -> the first entry of each, in directory order.
  std::unordered_map<std::string, EntryPosition> m_index;
  bool m_bIndexed;
  std::vector<std::wstring> m_tempFiles;
};
