// The skin file loaders over the sample skin as a folder and as a package: reads, names that
// leave the entry, extracted copies, damaged entries, state hand-over and the package lock.
#include <gtest/gtest.h>
#include <msxml.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FCFileLoaderChain.h"
#include "FCFileLoaderImpl_Normal.h"
#include "FCFileLoaderImpl_Unzip.h"
#include "FCStringParser.h"
#include "Samples.h"

using uikittest::FileExists;
using uikittest::ReadFileBytes;
using uikittest::SamplePath;
using uikittest::Wide;

namespace {

// Reads the same sample skin through a folder loader and a package loader and expects the same
// text and bytes from both. ScanText is the usual probe: it loads a string table through a loader
// and returns one known entry, so an empty result stands for a closed loader, a missing file or a
// refused name. The tests then follow a loader through its states: opened, read, closed, cloned,
// and emptied by Detach. Copies extracted from a package belong to the loader that made them and
// vanish with it, so the scopes in these tests matter.
const std::wstring kSkinFolder = SamplePath(L"full/skin/");

// "扫描" of the ini-style table, read through a loader; empty when the read failed.
std::wstring ScanText(I_FCFileLoader* loader, LPCWSTR name = L"2052/LanguageString.xml") {
  FCAttrTreePtr tree(CreateAttrTree());
  FCStringParser table;
  // The table is filled only from a tree that was read successfully; a failure in either step ends
  // in the same empty string.
  if (!loader->LoadAttrTree(name, tree.get()) || !table.Load(tree.get())) return std::wstring();
  const _bstr_t text = table.GetString(L"Menu.Scan");
  return std::wstring(text, text.length());
}

// Owns one loader, with a label that tells in a failure message which kind it was.
struct LoaderCase {
  const char* label;
  std::unique_ptr<I_FCFileLoader> loader;
};

std::vector<LoaderCase> OpenedSampleLoaders() {
  std::vector<LoaderCase> loaders;
  loaders.push_back({"folder", std::make_unique<FCFileLoaderImpl_Normal>()});
  loaders.push_back({"package", std::make_unique<FCFileLoaderImpl_Unzip>()});
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns one. The indices follow the order of the two push_back calls.
  EXPECT_TRUE(loaders[0].loader->Open(kSkinFolder.c_str(), L"Default"));
  EXPECT_TRUE(loaders[1].loader->Open(kSkinFolder.c_str(), L"Pack.uiz"));
  return loaders;
}

}  // namespace

TEST(FileLoader, NamesThatLeaveTheEntryAreRefused) {
  const struct {
    const wchar_t* name;
    // What counts is each part between separators, with either kind of slash. A part of dots is
    // refused even if the path would come back inside, as in "images/../LanguageList.xml", and so
    // is one with a trailing space, which Windows would drop. Dots within a name, as in "a..b",
    // are allowed, and so is a single "." part. A leading slash, a drive letter, an empty name and
    // null are refused.
    bool inside;
  } cases[] = {
      {L"LanguageList.xml", true},
      {L"2052/LanguageString.xml", true},
      {L"images\\logo.bmp", true},
      {L"./LanguageList.xml", true},
      {L"a..b/c.xml", true},
      {L"..", false},
      {L"../Pack.uiz", false},
      {L"images/../LanguageList.xml", false},
      {L"..\\x", false},
      {L"a/.../x", false},
      {L"a/.. /x", false},
      {L"/LanguageList.xml", false},
      {L"\\LanguageList.xml", false},
      {L"\\\\server\\share\\x", false},
      {L"C:\\x", false},
      {L"C:x", false},
      {L"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNameInsideEntry(c.name), c.inside) << (c.name ? c.name : L"(null)");

  // The folder loader does not read a file beside its entry, though it exists.
  FCFileLoaderImpl_Normal folder;
  // Folder.uiz is opened as a folder here, which makes Default its neighbour and "..\\Default" a
  // path that leaves the entry.
  folder.Open(kSkinFolder.c_str(), L"Folder.uiz");
  FCAttrTreePtr tree(CreateAttrTree());
  // Proves that the target exists, so the failures below come from the name and not from a missing
  // file.
  ASSERT_TRUE(FileExists(kSkinFolder + L"Default\\LanguageList.xml"));
  EXPECT_FALSE(folder.LoadAttrTree(L"..\\Default\\LanguageList.xml", tree.get()));
  _bstr_t path;
  EXPECT_FALSE(folder.ExtractToFile(L"../Default/LanguageList.xml", &path));
  // An absolute path is refused too, even though it leads to a real file.
  EXPECT_FALSE(folder.ExtractToFile((kSkinFolder + L"Default\\LanguageList.xml").c_str(), &path));
}

TEST(FileLoader, ReadsTheSampleSkinThroughBothKinds) {
  for (auto& c : OpenedSampleLoaders()) {
    I_FCFileLoader* loader = c.loader.get();
    EXPECT_EQ(ScanText(loader), Wide("扫描")) << c.label;
    // The variant of the table with gbk in its name must give the same text as the plain one.
    EXPECT_EQ(ScanText(loader, L"2052/LanguageString.gbk.xml"), Wide("扫描")) << c.label;
    EXPECT_EQ(ScanText(loader, L"2052/missing.xml"), L"") << c.label;
    // The path would lead back to the very same folder, yet it is refused because it passes
    // through "..".
    EXPECT_EQ(ScanText(loader, L"../Default/2052/LanguageString.xml"), L"") << c.label;
  }
}

TEST(FileLoader, PackageEntriesAreFoundInAnsiWithAnyLetterCase) {
  FCFileLoaderImpl_Unzip package;
  ASSERT_TRUE(package.Open(kSkinFolder.c_str(), L"Pack.uiz"));
  EXPECT_EQ(ScanText(&package, L"2052/languagestring.XML"), Wide("扫描"));
  EXPECT_EQ(ScanText(&package, L"2052\\LanguageString.xml"), L"") << "the stored name has a slash";
  // Of two names that differ only in case, the first in the package's directory answers.
  for (const wchar_t* name : {L"case/entry.xml", L"case/ENTRY.xml", L"CASE/Entry.XML"}) {
    FCAttrTreePtr tree(CreateAttrTree());
    FCAttrNode root(tree.get());
    _bstr_t value;
    ASSERT_TRUE(package.LoadAttrTree(name, tree.get())) << name;
    // The root's "v" attribute tells which of the two entries was read.
    ASSERT_TRUE(tree->GetRoot(&root.m_hNode) && root.GetAttrString(L"v", &value)) << name;
    EXPECT_EQ(std::wstring(value), L"first") << name;
  }
  // The entry "images/扫描.bmp" is stored in GBK; its name asked for in UTF-16 finds it.
  _bstr_t path;
  ASSERT_TRUE(package.ExtractToFile(Wide("images/扫描.bmp").c_str(), &path));
  // Bitmap files begin with the letters "BM", so the right kind of content was found and not just
  // some entry.
  EXPECT_EQ(ReadFileBytes(static_cast<const wchar_t*>(path)).substr(0, 2), "BM");
}

TEST(FileLoader, ExtractToFileGivesTheBytes) {
  // The file from the folder is the reference that the package's copies are compared with.
  const std::string expected = ReadFileBytes(kSkinFolder + L"Default\\images\\strip3.bmp");
  ASSERT_FALSE(expected.empty());

  FCFileLoaderImpl_Normal folder;
  folder.Open(kSkinFolder.c_str(), L"Default");
  _bstr_t own;
  ASSERT_TRUE(folder.ExtractToFile(L"images/strip3.bmp", &own));
  // The path is the entry's folder plus the name as it was asked for, so the forward slash of the
  // request stays in it.
  EXPECT_EQ(std::wstring(own), kSkinFolder + L"Default\\images/strip3.bmp") << "its own file, no copy";
  EXPECT_FALSE(folder.ExtractToFile(L"images/missing.bmp", &own));
  EXPECT_FALSE(folder.ExtractToFile(L"images", &own)) << "a folder is no file";

  std::vector<std::wstring> copies;
  {
    FCFileLoaderImpl_Unzip package;
    ASSERT_TRUE(package.Open(kSkinFolder.c_str(), L"Pack.uiz"));
    for (int i = 0; i < 2; ++i) {
      _bstr_t copy;
      ASSERT_TRUE(package.ExtractToFile(L"images/strip3.bmp", &copy));
      copies.push_back(static_cast<const wchar_t*>(copy));
      EXPECT_EQ(ReadFileBytes(copies.back()), expected);
    }
    EXPECT_NE(copies[0], copies[1]) << "a new file on every call";
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // path begins with the temp folder and "foo".
    EXPECT_EQ(copies[0].rfind(std::wstring(temp) + L"foo", 0), 0u) << copies[0];
    _bstr_t none;
    EXPECT_FALSE(package.ExtractToFile(L"images/missing.bmp", &none));
    package.Close();
    // Close ends reading but not the life of the copies; the destructor at the end of this scope
    // removes them.
    EXPECT_TRUE(FileExists(copies[0])) << "the copies stay while their loader lives";
  }
  for (const std::wstring& copy : copies) EXPECT_FALSE(FileExists(copy)) << "deleted with the loader: " << copy;
}

TEST(FileLoader, EntriesThatDoNotHoldTheirDeclaredSizeFail) {
  const std::wstring folder = SamplePath(L"damaged/");
  for (const wchar_t* name : {L"huge.uiz", L"long.uiz", L"short.uiz"}) {
    FCFileLoaderImpl_Unzip package;
    // Opening succeeds because the damage lies in the entry, so it comes to light only when the
    // entry is read or extracted.
    ASSERT_TRUE(package.Open(folder.c_str(), name)) << name;
    FCAttrTreePtr tree(CreateAttrTree());
    EXPECT_FALSE(package.LoadAttrTree(L"LanguageList.xml", tree.get())) << name;
    _bstr_t path;
    EXPECT_FALSE(package.ExtractToFile(L"LanguageList.xml", &path)) << name;
  }
}

TEST(FileLoader, OpeningAndClosing) {
  FCFileLoaderImpl_Normal folder;
  EXPECT_EQ(ScanText(&folder), L"") << "a closed folder loader reads nothing";
  // Open does not look for the folder, so a wrong skin name shows up only at the first read. A
  // package, in contrast, fails in Open.
  EXPECT_TRUE(folder.Open(kSkinFolder.c_str(), L"NoSuchSkin")) << "opening a folder never fails";
  EXPECT_EQ(ScanText(&folder), L"");

  FCFileLoaderImpl_Unzip package;
  EXPECT_FALSE(package.Open(kSkinFolder.c_str(), L"NoSuch.uiz"));
  EXPECT_FALSE(package.Open(kSkinFolder.c_str(), L"Empty.uiz")) << "0 bytes, as after the unpacking at start-up";
  ASSERT_TRUE(package.Open(kSkinFolder.c_str(), L"Pack.uiz"));
  // A loader holds one package at a time: Close has to come before the next Open, even for the
  // same file.
  EXPECT_FALSE(package.Open(kSkinFolder.c_str(), L"Pack.uiz")) << "already open";
  package.Close();
  EXPECT_EQ(ScanText(&package), L"") << "a closed package loader reads nothing";
  EXPECT_TRUE(package.Open(kSkinFolder.c_str(), L"Pack.uiz"));
}

TEST(FileLoader, StateMovesBetweenInstances) {
  for (auto& c : OpenedSampleLoaders()) {
    std::unique_ptr<I_FCFileLoader> clone(c.loader->Clone());
    // Dereferencing gives typeid the dynamic type, so this checks that Clone returns the same kind
    // of loader.
    EXPECT_EQ(typeid(*clone), typeid(*c.loader)) << c.label;
    EXPECT_EQ(ScanText(clone.get()), L"") << c.label << ": a clone is not opened";
    // Detach gives up the opened state and Attach takes it over, so the clone can read without an
    // Open of its own and the original reads nothing from then on.
    clone->Attach(c.loader->Detach());
    EXPECT_EQ(ScanText(clone.get()), Wide("扫描")) << c.label;
    EXPECT_EQ(ScanText(c.loader.get()), L"") << c.label << ": detached";
    // The state has already been handed over, so a second Detach has nothing to give.
    EXPECT_EQ(c.loader->Detach(), nullptr) << c.label;
    // Attaching null is accepted and leaves the loader closed.
    c.loader->Attach(nullptr);
    EXPECT_EQ(ScanText(c.loader.get()), L"") << c.label;
  }
}

TEST(FileLoader, ChainFindsTheFirstAcceptingKind) {
  FCFileLoaderChain chain;
  // An empty chain accepts nothing.
  EXPECT_EQ(chain.FindLoader(TRUE, L"Default", L""), nullptr);
  auto* folder = new FCFileLoaderImpl_Normal();
  auto* package = new FCFileLoaderImpl_Unzip();
  chain.Add(folder);
  chain.Add(package);
  const struct {
    // A directory goes to the folder loader whatever its extension, so "Folder.uiz" does too. A
    // file needs the exact extension ".uiz": capitals, ".zip" and a bare name "uiz" find no
    // loader.
    BOOL directory;
    const wchar_t* base;
    const wchar_t* extension;
    I_FCFileLoader* expected;
  } cases[] = {
      {TRUE, L"Default", L"", folder},    {TRUE, L"Folder", L".uiz", folder}, {FALSE, L"Pack", L".uiz", package},
      {FALSE, L"Caps", L".UIZ", nullptr}, {FALSE, L"Pack", L".zip", nullptr}, {FALSE, L"uiz", L"", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chain.FindLoader(c.directory, c.base, c.extension), c.expected) << c.base << c.extension;
  EXPECT_EQ(chain.CreateInstance(nullptr), nullptr);
  I_FCFileLoader* first = chain.CreateInstance(package);
  I_FCFileLoader* second = chain.CreateInstance(package);
  ASSERT_NE(first, nullptr);
  // Each call creates a separate loader of the requested kind and does not hand out the registered
  // one, so two users do not share an opened state.
  EXPECT_NE(first, second);
  EXPECT_NE(first, package);
  EXPECT_EQ(typeid(*first), typeid(FCFileLoaderImpl_Unzip));
}

// One open package serves several threads at once.
TEST(FileLoader, OnePackageServesSeveralThreads) {
  FCFileLoaderImpl_Unzip package;
  ASSERT_TRUE(package.Open(kSkinFolder.c_str(), L"Pack.uiz"));
  const std::string expected = ReadFileBytes(kSkinFolder + L"Default\\images\\logo.bmp");
  // The threads only count their failures, and the count is judged once on the main thread; it is
  // atomic because all four may add to it.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads with 25 rounds each make 100 rounds, each mixing a tree read with an
      // extraction from the same open package.
      for (int i = 0; i < 25; ++i) {
        if (ScanText(&package) != Wide("扫描")) ++failures;
        _bstr_t path;
        if (!package.ExtractToFile(L"images/logo.bmp", &path) ||
            ReadFileBytes(static_cast<const wchar_t*>(path)) != expected)
          ++failures;
      }
    });
  // The threads use the package, the expected bytes and the counter by reference, so they must end
  // before these go out of scope and before the count is read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(FileLoader, LoadsXmlDocumentsThroughMsxml) {
  // COM has to be ready before the document is created. The inner block lets the loaders go before
  // CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
  {
    for (auto& c : OpenedSampleLoaders()) {
      IXMLDOMDocument* document = nullptr;
      ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                               reinterpret_cast<void**>(&document))));
      EXPECT_TRUE(c.loader->LoadXmlDocument(L"LanguageList.xml", document)) << c.label;
      IXMLDOMElement* root = nullptr;
      // The call can succeed with a null element when a document has no root, so the pointer is
      // tested as well.
      ASSERT_TRUE(SUCCEEDED(document->get_documentElement(&root)) && root) << c.label;
      BSTR name = nullptr;
      root->get_tagName(&name);
      EXPECT_STREQ(name, L"LanguageList") << c.label;
      ::SysFreeString(name);
      root->Release();
      EXPECT_FALSE(c.loader->LoadXmlDocument(L"missing.xml", document)) << c.label;
      document->Release();
    }
    FCFileLoaderImpl_Normal folder;
    folder.Open(kSkinFolder.c_str(), L"Default");
    // The two kinds differ on a null document: the folder loader returns false, while the package
    // loader below raises a _com_error with E_POINTER.
    EXPECT_FALSE(folder.LoadXmlDocument(L"LanguageList.xml", nullptr));
    FCFileLoaderImpl_Unzip package;
    package.Open(kSkinFolder.c_str(), L"Pack.uiz");
    try {
      package.LoadXmlDocument(L"LanguageList.xml", nullptr);
      // Reached only if the call returns normally, which would mean that the expected exception
      // did not come.
      ADD_FAILURE() << "no error raised";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_POINTER);
    }
  }
  ::CoUninitialize();
}
