// The "jobdescription" stream decoder.
#include "document/JobDescription.h"

using document::DecodeJobDescription;
using document::EncodeJobDescription;
using document::JobDescription;

// Decodes the bytes, then encodes whatever the description holds with no check between, so input
// that decodes badly reaches the encoder too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JobDescription description;
    DecodeJobDescription(data, size, description);
    (void)EncodeJobDescription(description);
    return 0;
}
