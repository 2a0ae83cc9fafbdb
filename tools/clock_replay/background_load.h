// The load a measurement runs under, made by child processes of the tool so
// that a run is repeatable: "cpu" keeps every core busy, "disk" writes a few
// gigabytes through the page cache, over and over, so that the kernel holds
// back writers while it brings its dirty pages to the disk.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

enum class LoadKind { None, Cpu, Disk };

// "none", "cpu" or "disk"; false for any other text.
bool parse_load(const std::string& text, LoadKind& kind);
const char* load_name(LoadKind kind);

class BackgroundLoad {
public:
    // The disk load writes its files in `folder`.
    BackgroundLoad(LoadKind kind, const std::string& folder);
    ~BackgroundLoad();  // ends the children it started and deletes their files
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::vector<pid_t> children_;
    std::vector<std::string> files_;
};

// The first three fields of /proc/loadavg.
std::string load_average();
