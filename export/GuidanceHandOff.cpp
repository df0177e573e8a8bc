/*
 * Offers to hand a freshly written file's path to the guidance program and reports how that went.
 * Each condition is checked in turn, and the path is sent only when the user agrees, the file
 * reads back as written and the path fits the block. Closing the program is left to the caller, on
 * Delivered.
 */
#include "export/GuidanceHandOff.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "export/ExportFile.h"
#include "platform/Messenger.h"
#include "platform/Prompt.h"

namespace exportfmt {

bool ExportIsWhole(const std::string& path, const std::string& text)
{
    // Binary mode, so that line ends are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return read == text;
}

HandOffResult HandOffToGuidance(const std::string& path, const std::string& text,
                                bool startedByGuidance, platform::Prompt& prompt)
{
    if (!startedByGuidance) return HandOffResult::NotAsked;
    if (prompt.Question(kReturnQuestion, platform::QuestionButtons::YesNo) != platform::Answer::Yes)
        return HandOffResult::Declined;
    if (!ExportIsWhole(path, text)) {
        prompt.Message(
            Format("The file %s could not be read back as written: it was not handed to Croplane.",
                   path.c_str()));
        return HandOffResult::NotSent;
    }
    // A path of exactly 256 bytes is refused too: at most 255 fit, leaving one for the closing
    // zero.
    if (path.size() >= kGuidancePathBytes) {
        prompt.Message(Format(
            "The path %s is longer than Croplane takes (%zu characters): choose a shorter one.",
            path.c_str(), kGuidancePathBytes - 1));
        return HandOffResult::NotSent;
    }
    // The zero fill ends the path, as memcpy copies no terminator.
    std::vector<char> block(kGuidancePathBytes, '\0');
    std::memcpy(block.data(), path.data(), path.size());
    switch (platform::SendMessage(kGuidancePeer, kGuidancePathCode, block.data(), block.size())) {
    case platform::SendResult::Delivered:
        return HandOffResult::Delivered;
    case platform::SendResult::Denied:
        prompt.Message(kGuidanceDenied);
        return HandOffResult::Refused;
    case platform::SendResult::Rejected:
    case platform::SendResult::Failed:
        prompt.Message(kGuidanceRefused);
        return HandOffResult::Refused;
    // Leaves the switch for the message below, that no peer is listening.
    case platform::SendResult::NoPeer:
        break;
    }
    prompt.Message(kGuidanceNotRunning);
    return HandOffResult::NotSent;
}

}  // namespace exportfmt
