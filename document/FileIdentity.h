// Which file a path names, by device and inode: a file we made can be told
// from another file put at the same path, and from the open job.
#pragma once

#include <string>
#include <sys/stat.h>

namespace document::fileid {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool valid = false;
};

inline FileId IdOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

inline bool SameFile(const FileId& a, const FileId& b)
{
    return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino;
}

}  // namespace document::fileid
