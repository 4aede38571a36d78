/*
 * Owns one libcurl URL handle that Cleanup frees when the unique_ptr lets go. Set parses into it,
 * Get copies one part out, and Clear removes one part. When curl_url made no handle, each call
 * refuses or does nothing.
 */
#include "net/CurlUrl.h"

namespace vantorel {

void CurlUrl::Cleanup::operator()(CURLU* url) const {
    curl_url_cleanup(url);
}

CurlUrl::CurlUrl() : m_handle(curl_url()) {}
CurlUrl::~CurlUrl() = default;
CurlUrl::CurlUrl(CurlUrl&&) noexcept = default;
CurlUrl& CurlUrl::operator=(CurlUrl&&) noexcept = default;

bool CurlUrl::Set(std::string_view address, unsigned flags) {
    // The zero-byte check comes before parsing because c_str would end the text at that byte, so
    // libcurl would parse a shorter address than the one given.
    return m_handle && address.find('\0') == std::string_view::npos &&
           curl_url_set(m_handle.get(), CURLUPART_URL, std::string(address).c_str(), flags) == CURLUE_OK;
}

std::optional<std::string> CurlUrl::Get(CURLUPart part, unsigned flags) const {
    char* text = nullptr;
    if (!m_handle || curl_url_get(m_handle.get(), part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    // libcurl allocated the text, so it is copied into a std::string and then released with
    // curl_free.
    curl_free(text);
    return value;
}

void CurlUrl::Clear(CURLUPart part) {
    if (m_handle) {
        curl_url_set(m_handle.get(), part, nullptr, 0);
    }
}

} // namespace vantorel
