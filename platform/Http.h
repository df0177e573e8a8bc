// Downloads over HTTP(S) with libcurl: one GET into memory, with a size cap,
// a progress callback and a cancel flag, safe to run on a worker thread.
//
// Only https:// addresses are fetched, and plain http:// on the loopback
// interface (a local service or a test's server). Redirects are not
// followed. The caller checks what came back (status, content type, bytes)
// before it uses any of it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Bytes received so far and the total announced by the server (0 when unknown).
using HttpProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

struct HttpRequestOptions {
    std::size_t maxBytes = 16u * 1024 * 1024;  // a longer body is refused
    long connectTimeoutSeconds = 20;
    long timeoutSeconds = 120;
    // When set, the request ends by then whatever the timeouts above say
    // (several requests share one deadline this way).
    std::chrono::steady_clock::time_point deadline{};
    HttpProgress progress;                      // called on the downloading thread
    const std::atomic<bool>* cancel = nullptr;  // set to stop the download
};

enum class HttpFailure {
    None,
    AddressRefused,  // not https, or plain http off the loopback interface
    Cancelled,
    TooLarge,  // the body is longer than maxBytes
    Transfer,  // connection, timeout, protocol (text in `error`)
};

struct HttpResponse {
    HttpFailure failure = HttpFailure::None;
    long status = 0;          // the HTTP status (0 when none came)
    std::string contentType;  // as sent, e.g. "application/json; charset=utf-8"
    std::vector<std::uint8_t> body;
    std::string error;  // why, when failure is not None

    bool Completed() const { return failure == HttpFailure::None; }
};

// Whether the address may be fetched; the reason in *why when not.
bool IsAllowedHttpAddress(const std::string& url, std::string* why = nullptr);

HttpResponse HttpGet(const std::string& url, const HttpRequestOptions& options = {});

// The address with the value of every query parameter of that name replaced
// by "***", for messages and logs (a key never shows).
std::string RedactQueryValue(const std::string& url, const std::string& name);

// The media type of a Content-Type value, lower-cased, without parameters.
std::string MediaType(const std::string& contentType);

}  // namespace platform
