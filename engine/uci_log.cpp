#include "uci_log.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform.h"

namespace {

std::FILE* log_file = nullptr;
bool open_tried = false;

// Each line is flushed as soon as it is whole, so a crash loses nothing
// already logged. The pieces go straight to the file's buffer: a line the
// search logs costs no allocation.
void write_text(std::string_view text) { std::fwrite(text.data(), 1, text.size(), log_file); }

void write_stamped(const char* tag, std::string_view text) {
    log_open();
    if (!log_file) return;
    const platform::LocalTime t = platform::local_time();
    char stamp[32];
    const int n = std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", t.hour, t.minute, t.second,
                                t.millisecond);
    write_text(std::string_view(stamp, n > 0 ? static_cast<std::size_t>(n) : 0));
    write_text(tag);
    write_text(" ");
    write_text(text);
    write_text("\n");
    std::fflush(log_file);
}

}  // namespace

void log_open() {
    if (open_tried) return;
    open_tried = true;
    log_file = std::fopen(UCI_LOG_FILE, "ab");
    if (!log_file) return;
    write_text("\n=== Session start ");
    write_text(platform::local_date_text());
    write_text("\n");
    std::fflush(log_file);
}

void log_input_line(const char* tag, std::string_view text) { write_stamped(tag, text); }

void log_output_line(const char* text) {
    if (!text) return;
    std::string_view line(text);
    if (line.size() > 1023) line = line.substr(0, 1023);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    write_stamped(">>>", line);
}

void log_close() {
    log_open();
    if (!log_file) return;
    write_text("=== Session end ===\n\n");
    std::fclose(log_file);
    log_file = nullptr;
}
