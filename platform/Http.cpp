/*
 * Fetches a document over HTTP with libcurl into memory, bounded by size, time and a cancel flag.
 * HttpGet first has the address checked, then runs one blocking transfer during which curl calls
 * back into OnBody and OnProgress. These share a Transfer on HttpGet's stack, through which they
 * tell why they stopped the transfer. Failures are returned in the response, not thrown by this
 * code. Two string helpers mask a query value and reduce a content type to its bare form.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

namespace {

// curl_global_init should run once before other curl calls, and call_once holds back other threads
// until it is done. Both functions here that use curl start with this.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Goes by the text of the host alone, without a name lookup. A name that merely begins with 127.
// fails the digit test.
bool IsLoopbackHost(const std::string& host)
{
    const std::string h = Lower(host);
    if (h == "localhost" || h == "[::1]" || h == "::1") return true;
    // 127.0.0.0/8 in dotted form.
    if (h.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : h) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

// Borrows the response and options, so it must not outlive the HttpGet call that fills it.
struct Transfer {
    HttpResponse* response = nullptr;
    const HttpRequestOptions* options = nullptr;
    bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Tested before appending, so the body does not grow past maxBytes even if the server
    // announces no length or a wrong one.
    if (t->response->body.size() + n > t->options->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
    t->response->body.insert(t->response->body.end(), reinterpret_cast<std::uint8_t*>(data),
                             reinterpret_cast<std::uint8_t*>(data) + n);
    return n;
}

// A result other than 0 makes curl abort. Cancelling and an excessive size end the same way for
// curl, and tooLarge tells them apart.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->options->cancel && t->options->cancel->load()) return 1;
    // The total is 0 while the length is unknown; the limit then rests on OnBody.
    if (total > 0 && static_cast<std::uint64_t>(total) > t->options->maxBytes) {
        t->tooLarge = true;
        return 1;
    }
    if (t->options->progress)
        t->options->progress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
    return 0;
}

}  // namespace

// Accepts https for any host and plain http only for loopback hosts. An address without a scheme
// does not parse and is refused. why is written only on refusal and may be null.
bool IsAllowedHttpAddress(const std::string& url, std::string* why)
{
    GlobalInit();
    CURLU* u = curl_url();
    bool ok = false;
    std::string reason;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        reason = "the address is not a valid URL";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        const std::string s = scheme ? Lower(scheme) : "";
        const std::string h = host ? host : "";
        if (s == "https")
            ok = true;
        else if (s == "http" && IsLoopbackHost(h))
            ok = true;
        else if (s == "http")
            reason = "plain http is only used on this computer (127.0.0.1); use https";
        else
            reason = "only https addresses are used";
        // The strings belong to curl's allocator; s and h are copies and stay usable.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    if (!ok && why) *why = reason;
    return ok;
}

// An answer such as 404 is not a failure here: the caller finds it in status, with the body kept.
// After a failed transfer the body is empty.
HttpResponse HttpGet(const std::string& url, const HttpRequestOptions& options)
{
    GlobalInit();
    HttpResponse response;
    std::string why;
    if (!IsAllowedHttpAddress(url, &why)) {
        response.failure = HttpFailure::AddressRefused;
        response.error = why;
        return response;
    }
    long connectMs = options.connectTimeoutSeconds * 1000;
    long totalMs = options.timeoutSeconds * 1000;
    // A default time point means no deadline. Otherwise it can only shorten the limits: a 30
    // second timeout with 5 seconds left becomes 5000 ms.
    if (options.deadline != std::chrono::steady_clock::time_point{}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              options.deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            response.failure = HttpFailure::Transfer;
            response.error = "no time was left for the request";
            return response;
        }
        connectMs = std::min<long>(connectMs, static_cast<long>(left));
        totalMs = std::min<long>(totalMs, static_cast<long>(left));
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.failure = HttpFailure::Transfer;
        response.error = "the download could not be started";
        return response;
    }
    Transfer t{&response, &options, false};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, since their target would not have gone through
    // IsAllowedHttpAddress. The caller sees the 3xx status instead.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Curl leaves out the progress callback by default, and cancelling depends on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "brantlow");

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // The string belongs to the handle, so it is copied before curl_easy_cleanup.
    char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = type;
    curl_easy_cleanup(curl);

    // Asked first, because a stop for size otherwise looks like a write error when it came from
    // OnBody, or like a cancellation when it came from OnProgress.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        response.failure = HttpFailure::TooLarge;
        response.error = "the answer is larger than " + std::to_string(options.maxBytes) + " bytes";
        response.body.clear();
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        response.failure = HttpFailure::Cancelled;
        response.error = "the download was cancelled";
        response.body.clear();
    } else if (rc != CURLE_OK) {
        response.failure = HttpFailure::Transfer;
        // curl's text names the host and port, never the query.
        response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        response.body.clear();
    }
    return response;
}

// Masks each parameter with exactly this name: for key, ?a=1&key=x&b becomes ?a=1&key=***&b. Names
// are compared as written, without decoding or folding case, and a part without an equals sign is
// kept.
std::string RedactQueryValue(const std::string& url, const std::string& name)
{
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return url;
    std::string out = url.substr(0, q + 1);
    std::size_t pos = q + 1;
    while (pos <= url.size()) {
        std::size_t end = url.find('&', pos);
        if (end == std::string::npos) end = url.size();
        const std::string pair = url.substr(pos, end - pos);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name)
            out += name + "=***";
        else
            out += pair;
        if (end < url.size()) out += '&';
        // After the last pair end is the length of the address, so this steps past it and ends the
        // loop.
        pos = end + 1;
    }
    return out;
}

// Cuts parameters and surrounding blanks, so "Text/HTML ; charset=utf-8" gives text/html. Without
// a semicolon the whole value is used.
std::string MediaType(const std::string& contentType)
{
    std::string t = contentType.substr(0, contentType.find(';'));
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    std::size_t b = 0;
    while (b < t.size() && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
    return Lower(t.substr(b));
}

}  // namespace platform
