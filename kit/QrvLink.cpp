/*
 * Turns job paths into messenger blocks and back, and recognises job files, QRV programs and
 * window titles. Outgoing paths are quoted, then converted from UTF-8 to CP1252; incoming bytes
 * take the reverse way and should pass IsJobFile before use, since PathFromMessage only unpacks
 * text. The functions share no state, so they can be called in any order.
 */
#include "kit/QrvLink.h"

#include "platform/Cp1252.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kit {

namespace {

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text, const char* chars)
{
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only there, so the rest of the text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string QuotedPath(const std::string& path)
{
    return "\"" + path + "\"";
}

bool BuildHandOffBlock(const std::string& path, std::vector<std::uint8_t>& block)
{
    const std::string text = platform::Utf8ToCp1252(QuotedPath(path));
    // The length is tested after conversion, when a character is one byte. With two quotes and the
    // final zero, a path of 253 bytes fills the 256 exactly; 254 is refused.
    if (text.size() + 1 > kBlockSize) return false;
    block.assign(kBlockSize, 0);
    std::memcpy(block.data(), text.data(), text.size());
    return true;
}

std::string PathFromMessage(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0) return {};
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    // A message without a zero byte is taken whole, so the read stays within size.
    const std::size_t length = end ? static_cast<std::size_t>(end - data) : size;
    std::string text(reinterpret_cast<const char*>(data), length);
    text = Trim(text, " \t\r\n");
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    else if (!text.empty() && text.front() == '"')
        text = text.substr(1);
    return platform::Cp1252ToUtf8(text);
}

bool IsJobFile(const std::string& path)
{
    if (path.empty() || path.front() != '/') return false;
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "/a.qrvdat/site" has its dot at 2 and slash
    // at 9, and is refused.
    if (dot == std::string::npos || dot < slash || Lower(path.substr(dot)) != ".qrvdat")
        return false;
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> QrvCandidates(const std::string& programFilesFolder)
{
    std::string base = programFilesFolder;
    if (!base.empty() && base.back() != '/') base += '/';
    // FindInstalledQrv takes the first hit, so this order decides which version wins.
    return {base + "quillmar/qrv4/program/qrv4", base + "quillmar/qrv3/program/qrv3",
            base + "quillmar/qrv2/program/qrv2"};
}

std::string FindInstalledQrv(const std::string& programFilesFolder)
{
    for (const std::string& candidate : QrvCandidates(programFilesFolder)) {
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            return candidate;
    }
    return {};
}

std::string DefaultProgramFilesFolder()
{
    return "/opt/";
}

bool IsQrvTitle(const std::string& title)
{
    const std::string t =
        Trim(Lower(title.substr(0, std::min<std::size_t>(title.size(), 254))), " \t\r\n\v\f");
    if (t.find("advanced installer") != std::string::npos) return false;
    for (const char* name : {"qrv4", "qrv3", "qrv2"}) {
        // The added space keeps "qrv40" out while "qrv4 - site" passes; the bare name needs its
        // own test because trimming removed any space after it.
        if (t == name || StartsWith(t, (std::string(name) + " ").c_str())) return true;
    }
    return false;
}

bool IsKeyboardTitle(const std::string& title)
{
    const std::string t = Trim(Lower(title), " \t\r\n\v\f");
    return StartsWith(t, "tapboard") && t.size() < 20;
}

}  // namespace kit
