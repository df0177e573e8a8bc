// The rules of the link with QRV, the maker's survey program: the job hand-off
// message, received job paths, and where QRV is installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Messenger.h"

namespace kit {

// Message code: open the job whose path follows.
constexpr std::uint32_t kOpenJobCode = 20;
// Size of the block this program sends.
constexpr std::size_t kBlockSize = 256;

// Names under which the programs listen on the messenger.
inline constexpr const char* kBrantlowName = platform::kBrantlowPeer;
inline constexpr const char* kQrvName = platform::kQrvPeer;
inline constexpr const char* kTapboardName = platform::kTapboardPeer;

// "\"" + path + "\"".
std::string QuotedPath(const std::string& path);

// The 256-byte block of the hand-off: the quoted path as 8-bit text (CP1252),
// a zero byte, zeros after it. False (block untouched) when it does not fit.
bool BuildHandOffBlock(const std::string& path, std::vector<std::uint8_t>& block);

// The path of a received message: the bytes up to the first zero, as CP1252
// text, with white space and double quotes around it removed.
std::string PathFromMessage(const std::uint8_t* data, std::size_t size);

// Whether a received path names a job this program may open: an existing
// regular file (no link to one) whose extension is ".qrvdat" in any case.
bool IsJobFile(const std::string& path);

// The places QRV may be installed below the add-on programs folder, newest first.
std::vector<std::string> QrvCandidates(const std::string& programFilesFolder);
// The first candidate that is a regular file of more than 0 bytes; empty when none.
std::string FindInstalledQrv(const std::string& programFilesFolder);
// The folder add-on programs are installed in ("/opt/").
std::string DefaultProgramFilesFolder();

// The window-title rules of the original, kept for peers that report a
// title: QRV's main window, and the keyboard's.
bool IsQrvTitle(const std::string& title);
bool IsKeyboardTitle(const std::string& title);

}  // namespace kit
