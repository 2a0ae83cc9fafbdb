// The engine's file-system layer: folder listing, file-kind tests, read-only
// memory mapping and appending to a file. Everything that depends on the
// operating system's file services lives here, so another platform needs only
// this unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PathKind { Missing, Directory, Regular, Other };

// What `path` names, following symbolic links.
PathKind path_kind(const std::string& path);

// The entry names of `folder`, sorted bytewise so that callers see the same
// order on every file system; an unreadable folder lists as empty.
std::vector<std::string> list_directory(const std::string& folder);

// A read-only view of a whole file. The length is kept because unmapping
// needs it.
struct MappedFile {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
};

// Opens a regular file for reading with the random-access hint; returns -1
// for anything else (missing, a directory, a FIFO that would block, ...).
int open_regular_file(const std::string& path);

// Opens `path` for writing at its end, creating it when missing; -1 when it
// cannot be opened. Each write to it lands at the end of the file in one
// piece, even while other processes append to the same file.
int open_append_file(const std::string& path);

// Writes all `size` bytes, going on after a short write; false on an error.
bool write_all(int fd, const char* bytes, std::size_t size);

// The size of an open file; false when it cannot be read.
bool file_size(int fd, std::uint64_t& size);

// Reads exactly `size` bytes from the start of an open file; false on a read
// error or a file shorter than that.
bool read_file(int fd, std::uint8_t* bytes, std::size_t size);

// Maps `size` bytes of an open file read-only. On failure `error` holds the
// system error code. Unlike on Windows, another process may still shorten a
// mapped file; touching the lost pages then raises SIGBUS, so table folders
// must not be rewritten under a running engine.
bool map_file(int fd, std::uint64_t size, MappedFile& out, int& error);

void close_file(int fd);

// Unmaps a view made by map_file and clears it; false with `error` set when
// the system refuses.
bool unmap_file(MappedFile& view, int& error);

}  // namespace platform
