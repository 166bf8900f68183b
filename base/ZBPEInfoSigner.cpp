// Signer details of a PKCS #7 signature: program name and links, signer and counter-signer
// certificates and the signing time, read through Crypt32.
#include <cstring>

#include "ZBPEInfo.h"
#include "ZBSignerCache.h"

namespace {

// Fills a signer record from the PKCS #7 signature embedded in a file. GetSignerInfo first tries
// the cache for catalogue requests, then loads the Crypt32 entry points and drives a local
// SignerReader. The reader opens the store and message, and the signer's issuer and serial number
// select a certificate from that store. The counter-signer, kept as an unauthenticated attribute
// of the signer, goes the same way. Structures handed out by the reader point into buffers it
// holds, so text that must outlive it is copied.
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Null passes through as null, since optional texts may be absent; a null result from ZBStrDup on
// real text becomes a throw, so the two cases stay apart.
wchar_t* CopyOrThrow(const wchar_t* text) {
  if (!text) return nullptr;
  wchar_t* copy = ZBStrDup(text);
  if (!copy) ZB_THROW_SYS(L"复制签名信息失败");
  return copy;
}

// SPC_LINK is a tagged union: dwLinkChoice must be tested before a pointer is read. A moniker link
// carries no text and gives null. The result still belongs to the decoded structure.
const wchar_t* LinkText(const SPC_LINK* link) {
  if (!link) return nullptr;
  if (link->dwLinkChoice == SPC_URL_LINK_CHOICE) return link->pwszUrl;
  if (link->dwLinkChoice == SPC_FILE_LINK_CHOICE) return link->pwszFile;
  return nullptr;
}

}  // namespace

// What one signer read holds; released in every case.
class ZBPEInfo::SignerReader {
 public:
  explicit SignerReader(const TrustApi& api) : m_api(api) {}
  ~SignerReader() {
    // Flag 0 lets a certificate context that is still held outlive the store handle, so freeing
    // m_certificate last is allowed.
    if (m_store) m_api.closeStore(m_store, 0);
    if (m_message) m_api.msgClose(m_message);
    ReleaseCertificate();
  }
  SignerReader(const SignerReader&) = delete;
  SignerReader& operator=(const SignerReader&) = delete;

  // False when the file carries no embedded PKCS #7 signature.
  bool Open(const wchar_t* path) {
    DWORD encoding = 0, content = 0, format = 0;
    if (m_api.queryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, &m_store, &m_message,
                          nullptr))
      return true;
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_NO_MATCH)) return false;
    ZB_THROW_SYS(L"获取文件的签名数据失败");
  }

  // Index 0 selects the first signer. The structure's pointers lead into the same buffer, so the
  // reference and everything reached through it last until the next call or the reader's end.
  const CMSG_SIGNER_INFO& ReadSignerInfo() {
    DWORD size = 0;
    if (!m_api.msgGetParam(m_message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size))
      ZB_THROW_SYS(L"获取文件签名数据长度失败");
    m_signerInfo.reset(static_cast<BYTE*>(ZBAlloc(size)));
    if (!m_signerInfo) ZB_THROW_SYS(L"申请内存失败");
    if (!m_api.msgGetParam(m_message, CMSG_SIGNER_INFO_PARAM, 0, m_signerInfo.get(), &size))
      ZB_THROW_SYS(L"获取文件签名数据失败");
    return *reinterpret_cast<const CMSG_SIGNER_INFO*>(m_signerInfo.get());
  }

  // The first value of the attribute `oid`, decoded as `structType`; null when absent. The
  // decoded data lives as long as the reader.
  const void* Decode(const CRYPT_ATTRIBUTES& attributes, LPCSTR oid, LPCSTR structType) {
    const CRYPT_ATTRIBUTE* found = nullptr;
    for (DWORD i = 0; i < attributes.cAttr && !found; ++i) {
      if (attributes.rgAttr[i].pszObjId && std::strcmp(attributes.rgAttr[i].pszObjId, oid) == 0)
        found = &attributes.rgAttr[i];
    }
    if (!found || found->cValue == 0) return nullptr;
    // Attributes may hold several values; the first alone is decoded. The first decodeObject call
    // yields the size, the second fills the buffer.
    const CRYPT_ATTR_BLOB& value = found->rgValue[0];
    DWORD size = 0;
    if (!m_api.decodeObject(kEncoding, structType, value.pbData, value.cbData, 0, nullptr, &size))
      ZB_THROW_SYS(L"获取指定的签名信息长度失败");
    ZBHeapPtr<BYTE> decoded(static_cast<BYTE*>(ZBAlloc(size)));
    if (!decoded) ZB_THROW_SYS(L"申请内存失败");
    if (!m_api.decodeObject(kEncoding, structType, value.pbData, value.cbData, 0, decoded.get(), &size))
      ZB_THROW_SYS(L"获取指定的签名信息失败");
    // Each successful decode takes a new slot, which keeps earlier results valid: the
    // counter-signer structure is still in use while its signing time is decoded.
    m_decoded[m_decodedCount] = std::move(decoded);
    return m_decoded[m_decodedCount++].get();
  }

  // The certificate of the signer identified by issuer and serial number, held by the reader.
  const CERT_CONTEXT* FindCertificate(const CERT_NAME_BLOB& issuer, const CRYPT_INTEGER_BLOB& serial) {
    // One certificate is held at a time, so a pointer from an earlier call dies here. Read all
    // that is needed from the signer's certificate before asking for the counter-signer's.
    ReleaseCertificate();
    CERT_INFO wanted = {};
    wanted.Issuer = issuer;
    wanted.SerialNumber = serial;
    // CERT_FIND_SUBJECT_CERT matches on Issuer and SerialNumber, so the other fields of `wanted`
    // can stay zero.
    m_certificate = m_api.findCertificate(m_store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
    if (!m_certificate) ZB_THROW_SYS(L"获取签名信息失败");
    return m_certificate;
  }

  // A simple display name of the certificate's subject or issuer; null when empty.
  wchar_t* Name(const CERT_CONTEXT* certificate, DWORD flags) {
    const DWORD length = m_api.getNameString(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, nullptr, 0);
    // The length counts the terminating NUL: 1 means an empty name, and a five-letter name gives
    // 6, hence 12 bytes.
    if (length <= 1) return nullptr;
    auto* name = static_cast<wchar_t*>(ZBAlloc(length * sizeof(wchar_t)));
    if (!name) ZB_THROW_SYS(L"复制签名信息失败");
    m_api.getNameString(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, name, length);
    return name;
  }

 private:
  void ReleaseCertificate() {
    if (m_certificate) m_api.freeCertificate(m_certificate);
    m_certificate = nullptr;
  }

  const TrustApi& m_api;
  HCERTSTORE m_store = nullptr;
  HCRYPTMSG m_message = nullptr;
  const CERT_CONTEXT* m_certificate = nullptr;
  ZBHeapPtr<BYTE> m_signerInfo;
  // One slot for each of GetSignerInfo's three Decode calls; another call needs a larger array.
  ZBHeapPtr<BYTE> m_decoded[3];  // opus info, counter-signer, signing time
  int m_decodedCount = 0;
};

BOOL ZBPEInfo::GetSignerInfo(BOOL fromCatalog, const wchar_t* path, ZBSignerInfo* signer) {
  return ZBCallBoundary([&] {
    if (fromCatalog && ZBSignerCache::Instance().Lookup(path, signer)) return;
    LoadTrustApiOrThrow();
    // Set before the reading starts, so a throw from any later step leaves the record marked
    // damaged until the last step sets ZBSTATE_DONE.
    signer->state = ZBSTATE_DAMAGED;
    SignerReader reader(m_api);
    // An unsigned file is a result, not a failure: isSigned becomes 0 and the state still ends as
    // done.
    signer->isSigned = reader.Open(path) ? 1 : 0;
    if (signer->isSigned) {
      const CMSG_SIGNER_INFO& info = reader.ReadSignerInfo();
      if (const auto* opus = static_cast<const SPC_SP_OPUS_INFO*>(
              reader.Decode(info.AuthAttrs, SPC_SP_OPUS_INFO_OBJID, SPC_SP_OPUS_INFO_OBJID))) {
        signer->programName = CopyOrThrow(opus->pwszProgramName);
        signer->publisherLink = CopyOrThrow(LinkText(opus->pPublisherInfo));
        signer->moreInfoLink = CopyOrThrow(LinkText(opus->pMoreInfo));
      }
      const CERT_CONTEXT* certificate = reader.FindCertificate(info.Issuer, info.SerialNumber);
      signer->notBefore = certificate->pCertInfo->NotBefore;
      signer->notAfter = certificate->pCertInfo->NotAfter;
      signer->subject = reader.Name(certificate, 0);
      signer->issuer = reader.Name(certificate, CERT_NAME_ISSUER_FLAG);
      // A counter-signature covers the finished signature, so it is found among the
      // unauthenticated attributes, whereas its own signing time is authenticated.
      if (const auto* counter = static_cast<const CMSG_SIGNER_INFO*>(
              reader.Decode(info.UnauthAttrs, szOID_RSA_counterSign, PKCS7_SIGNER_INFO))) {
        const CERT_CONTEXT* countersigner = reader.FindCertificate(counter->Issuer, counter->SerialNumber);
        signer->counterNotBefore = countersigner->pCertInfo->NotBefore;
        signer->counterNotAfter = countersigner->pCertInfo->NotAfter;
        signer->counterSubject = reader.Name(countersigner, 0);
        signer->counterIssuer = reader.Name(countersigner, CERT_NAME_ISSUER_FLAG);
        if (const auto* time = static_cast<const FILETIME*>(
                reader.Decode(counter->AuthAttrs, szOID_RSA_signingTime, szOID_RSA_signingTime)))
          signer->signingTime = *time;
      }
    }
    signer->state = ZBSTATE_DONE;
    // Reached after a complete read alone, so a failed one is not cached; an unsigned result is.
    if (fromCatalog) ZBSignerCache::Instance().Insert(path, *signer);
  });
}
