// Shared pieces of the fuzz targets: a prompt that answers every question with
// its default and keeps nothing, a private folder for files, and a compound
// file whose streams a target fills with the fuzzer's bytes.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace fuzzsupport {

class SilentPrompt : public platform::Prompt {
public:
    using Prompt::Message;
    using Prompt::Question;
    void Message(const std::string&) override {}
    platform::Answer Question(const std::string&, platform::QuestionButtons,
                              platform::Answer def) override
    {
        return def;
    }
};

inline void InstallSilentPrompt()
{
    static bool done = false;
    if (!done) platform::SetCurrentPrompt(std::make_shared<SilentPrompt>());
    done = true;
}

// A folder of this process under $TMPDIR, made on first use.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brantlow-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

// Removes every file of the folder (it holds no folders).
inline void EmptyFolder()
{
    if (DIR* dir = ::opendir(Folder().c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((Folder() + "/" + name).c_str());
        }
        ::closedir(dir);
    }
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Puts the bytes in a file of the folder named `name`, runs `read` on its
// path, and removes the file again.
template <class Read>
inline void ReadAsFile(const std::uint8_t* data, std::size_t size, const std::string& name,
                       Read read)
{
    const std::string path = Folder() + "/" + name;
    WriteFile(path, data, size);
    read(path);
    ::unlink(path.c_str());
}

// One compound file for the process, never committed after its creation:
// targets put the bytes in a stream and run the reader on the storage.
inline platform::Storage& ScratchStorage()
{
    static std::shared_ptr<platform::Storage> root = [] {
        auto opened = platform::Storage::CreateFile(Folder() + "/scratch.qrvdat");
        if (!opened) std::abort();
        return opened.handle;
    }();
    return *root;
}

inline std::shared_ptr<platform::Stream> PutStream(platform::Storage& storage,
                                                   const std::string& name,
                                                   const std::uint8_t* data, std::size_t size)
{
    auto stream = storage.CreateStream(name);
    if (!stream) std::abort();
    if (size && stream->Write(data, size) != platform::StorageError::None) std::abort();
    stream->Seek(0);
    return stream.handle;
}

}  // namespace fuzzsupport
