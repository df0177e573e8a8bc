/*
 * Opens first and creates only when opening fails with NotFound, so a path holding something
 * unreadable never reaches CreateFile. Each refusal shows its message before the emptied handle is
 * returned.
 */
#include "document/JobTarget.h"

#include "core/Text.h"
#include "platform/Prompt.h"

namespace document {

platform::Opened<platform::Storage> OpenOrCreate(const std::string& path, const Texts& texts,
                                                 document::fileid::FileId& created)
{
    using platform::FailureClass;
    using platform::Storage;
    using platform::StorageError;
    // Cleared before the open, so that a file found there, a refusal and a failed creation all
    // leave the caller an invalid id.
    created = {};
    auto target = Storage::OpenFile(path);
    if (target) return target;
    auto refuse = [&](const std::string& text) {
        platform::CurrentPrompt().Message(text);
        target.handle.reset();
        return std::move(target);
    };
    switch (platform::FailureClassOf(target.error)) {
    case FailureClass::AccessDenied:
        return refuse(texts.accessDenied);
    case FailureClass::ShareViolation:
        return refuse(texts.inUse);
    default:
        break;
    }
    if (target.error != StorageError::NotFound)
        return refuse(core::Format(texts.notAJob, path, platform::StorageErrorText(target.error)));
    target = Storage::CreateFile(path);
    if (!target) return refuse(core::Format(texts.cannotCreate, path));
    // Taken only after the creation succeeded, since an id can make the caller remove the file.
    created = document::fileid::IdOf(path);
    return target;
}

}  // namespace document
