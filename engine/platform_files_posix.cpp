/*
 * Implements the file layer with POSIX calls: stat for path kinds, opendir for listings, open and
 * pread for reading, mmap for read-only views, and O_APPEND for appending. Openers return -1 on
 * failure, which close_file ignores, and the read and write loops retry after EINTR.
 */
#include "platform_files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PathKind path_kind(const std::string& path) {
    struct stat st;
    // Any stat failure, not only a missing path, reports Missing.
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    return PathKind::Other;
}

std::vector<std::string> list_directory(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // The self and parent entries are left out.
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int open_regular_file(const std::string& path) {
    // O_NONBLOCK keeps a FIFO named like a table from hanging the engine; the
    // fstat test then refuses it, and a directory, before anything reads them.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return fd;
}

int open_append_file(const std::string& path) {
    // The 0666 mode is further narrowed by the process umask. O_APPEND is what puts each write at
    // the end of the file.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

bool write_all(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        // A zero-byte write counts as an error, so the loop cannot spin forever.
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool file_size(int fd, std::uint64_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool read_file(int fd, std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Reading at offset done starts from byte 0 whatever the descriptor's offset is; a result
        // of 0 means the file ended early.
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool map_file(int fd, std::uint64_t size, MappedFile& out, int& error) {
    // The view is cleared first, so a failure leaves it empty.
    out = MappedFile{};
    // mmap refuses a length of zero, and a size above SIZE_MAX would not fit in size_t.
    if (size == 0 || size > SIZE_MAX) {
        error = EINVAL;
        return false;
    }
    void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        error = errno;
        return false;
    }
    ::madvise(p, static_cast<std::size_t>(size), MADV_RANDOM);
    out.data = static_cast<const std::uint8_t*>(p);
    out.length = static_cast<std::size_t>(size);
    return true;
}

void close_file(int fd) {
    if (fd >= 0) ::close(fd);
}

bool unmap_file(MappedFile& view, int& error) {
    // An empty view counts as already unmapped.
    if (!view.data) return true;
    bool ok = ::munmap(const_cast<std::uint8_t*>(view.data), view.length) == 0;
    if (!ok) error = errno;
    // The view is cleared even when munmap fails, so it is never unmapped twice.
    view = MappedFile{};
    return ok;
}

}  // namespace platform
