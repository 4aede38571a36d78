#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// An address parsed by libcurl's URL parser, the one parser every subsystem
// uses for web addresses, so that they agree with what libcurl will fetch.
// Moves, does not copy.
class CurlUrl {
public:
    CurlUrl();
    ~CurlUrl();
    CurlUrl(CurlUrl&&) noexcept;
    CurlUrl& operator=(CurlUrl&&) noexcept;
    CurlUrl(const CurlUrl&) = delete;
    CurlUrl& operator=(const CurlUrl&) = delete;

    // False when libcurl could not make a handle; Set then refuses everything.
    explicit operator bool() const { return m_handle != nullptr; }

    // Parses an address; when one is held already, a relative reference
    // resolves against it. False when the parser refuses it (an address with
    // a NUL byte is refused too), leaving what was held unchanged.
    bool Set(std::string_view address, unsigned flags = 0);

    // One part of the address held (CURLUPART_HOST, ...), or nothing when it
    // has no such part.
    std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const;

    // Removes one part (the fragment, the path, ...).
    void Clear(CURLUPart part);

private:
    struct Cleanup {
        void operator()(CURLU* url) const;
    };
    std::unique_ptr<CURLU, Cleanup> m_handle;
};

} // namespace vantorel
