/*
 * Checks the string and number conversions of _bstr_t and _variant_t, and how failures become
 * _com_error exceptions. Thrown runs a lambda and returns the caught error as a value, so a test
 * can look at its code and error information. For _com_issue_errorex a description is first stored
 * on the thread; ErrorInfoSource then decides by interface whether the error may carry it.
 */
#include <comdef.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// "病毒已清除" in code page 936 (GBK).
constexpr char kGbkText[] = "\xb2\xa1\xb6\xbe\xd2\xd1\xc7\xe5\xb3\xfd";

// The _com_error that `body` throws; one with S_OK when it throws none.
template <class F>
_com_error Thrown(F&& body) {
  try {
    body();
  } catch (const _com_error& e) {
    return e;
  }
  return _com_error(S_OK);
}

TEST(ComSupportTest, BstrConvertsThroughTheAnsiCodePage) {
  // The expected bytes are GBK, so nothing below can hold under another ANSI code page.
  ASSERT_EQ(GetACP(), 936u);
  _bstr_t fromAnsi(kGbkText);
  EXPECT_STREQ(static_cast<const wchar_t*>(fromAnsi), L"病毒已清除");
  // The length counts wide characters: the 10 bytes make 5.
  EXPECT_EQ(fromAnsi.length(), 5u);

  _bstr_t fromWide(L"病毒已清除");
  EXPECT_STREQ(static_cast<const char*>(fromWide), kGbkText);

  _bstr_t joined = _bstr_t("ab") + _bstr_t(L"病毒");
  EXPECT_STREQ(static_cast<const wchar_t*>(joined), L"ab病毒");
  EXPECT_STREQ(static_cast<const char*>(_bstr_t(L"")), "");

  // A null source stays null, while the empty string above converts to an empty string.
  _bstr_t none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.length(), 0u);
  EXPECT_EQ(static_cast<const char*>(none), nullptr);

  // Embedded NULs survive the narrow conversion up to the first one.
  BSTR raw = SysAllocStringLen(L"a\0b", 3);
  // SysStringLen gives 3, so four characters with the terminator are converted; the comparison
  // stops at the first NUL.
  char* narrow = _com_util::ConvertBSTRToString(raw);
  EXPECT_STREQ(narrow, "a");
  delete[] narrow;
  SysFreeString(raw);
}

TEST(ComSupportTest, VariantConversionsRaiseComErrors) {
  _variant_t number(L"123");
  // Without a source argument ChangeType converts the variant in place.
  number.ChangeType(VT_I4);
  EXPECT_EQ(static_cast<long>(number), 123);
  EXPECT_STREQ(static_cast<const wchar_t*>(static_cast<_bstr_t>(_variant_t(42L))), L"42");

  _com_error e = Thrown([] { _variant_t(L"not a number").ChangeType(VT_I4); });
  EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  EXPECT_NE(e.ErrorMessage(), nullptr);
}

TEST(ComSupportTest, IssueErrorThrowsComError) {
  _com_error e = Thrown([] { _com_issue_error(E_ACCESSDENIED); });
  EXPECT_EQ(e.Error(), E_ACCESSDENIED);
  EXPECT_EQ(e.ErrorInfo(), nullptr);
}

// An object that says it offers error information for IDispatch only.
class ErrorInfoSource : public ISupportErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_ISupportErrorInfo) {
      *out = static_cast<ISupportErrorInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  // The object lives on the test's stack, so reaching zero must not delete it.
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == IID_IDispatch ? S_OK : S_FALSE;
  }
  ULONG m_refs = 1;
};

void SetThreadErrorDescription(const wchar_t* text) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(text));
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  // The thread takes a reference of its own, so both local ones are released below.
  SetErrorInfo(0, info);
  info->Release();
  create->Release();
}

TEST(ComSupportTest, IssueErrorExCarriesTheObjectsErrorInfo) {
  ErrorInfoSource source;
  SetThreadErrorDescription(L"加载失败");
  {
    // GetErrorInfo takes the description off the thread, which is why the second case has to store
    // a new one.
    _com_error e = Thrown([&] { _com_issue_errorex(E_FAIL, &source, IID_IDispatch); });
    EXPECT_EQ(e.Error(), E_FAIL);
    IErrorInfo* info = e.ErrorInfo();  // a new reference
    ASSERT_NE(info, nullptr);
    info->Release();
    EXPECT_STREQ(static_cast<const wchar_t*>(e.Description()), L"加载失败");
  }

  SetThreadErrorDescription(L"not for this interface");
  // The object answers S_FALSE for IID_IUnknown, so GetErrorInfo is not called and the description
  // stays on the thread until it is cleared below.
  _com_error e = Thrown([&] { _com_issue_errorex(E_ACCESSDENIED, &source, IID_IUnknown); });
  EXPECT_EQ(e.Error(), E_ACCESSDENIED);
  EXPECT_EQ(e.ErrorInfo(), nullptr);
  SetErrorInfo(0, nullptr);
  // Back at the initial count: each QueryInterface was matched by a Release.
  EXPECT_EQ(source.m_refs, 1u);
}

}  // namespace
