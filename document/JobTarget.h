// The job file a restore or a Save As writes into: opened when it is there,
// made when nothing is, refused (with the user told why) when the path holds
// something that is not ours to replace.
#pragma once

#include <string>

#include "document/FileIdentity.h"
#include "platform/Storage.h"

namespace document {

// The messages of each caller; notAJob takes the path and the storage's
// error text, cannotCreate the path.
struct Texts {
    const char* accessDenied;
    const char* inUse;
    const char* notAJob;
    const char* cannotCreate;
};

// The open file, or an empty handle once the user has been told why not.
// created names the file this call made (invalid when it was there), so that
// a caller that fails later removes only what it made.
platform::Opened<platform::Storage> OpenOrCreate(const std::string& path, const Texts& texts,
                                                 document::fileid::FileId& created);

}  // namespace document
