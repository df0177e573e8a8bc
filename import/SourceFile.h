// Opening the file a reader was given. Only a regular file is read: a
// folder, a named pipe, a device or a socket is refused before anything
// opens it (opening a pipe would wait for a writer that never comes), with a
// reason the reader's message can give.
#pragma once

#include <cstdio>
#include <string>

namespace import {

// Why the path is no file a reader can read ("it is a folder, not a file"),
// or empty when it is a regular file or does not exist (opening it then
// fails as any missing file does).
std::string NotARegularFile(const std::string& path);

// Opens a regular file for reading its bytes. Null when it is no regular
// file (with the reason in `why`) or cannot be opened (`why` left empty).
std::FILE* OpenSourceFile(const std::string& path, std::string* why = nullptr);
// The same as a file descriptor (read only, closed on exec); -1 for none.
int OpenSourceDescriptor(const std::string& path, std::string* why = nullptr);

// A reader's message that a file could not be opened: the format with the
// path for its "%s", and the reason when the path is no regular file
// ("File /data/x could not be opened: it is a folder, not a file.").
std::string CannotOpenText(const char* format, const std::string& path);

}  // namespace import
