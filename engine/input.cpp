#include "input.h"

#include <cstdio>

#include "platform.h"
#include "search.h"
#include "uci_log.h"

InputQueue input_queue;

namespace {

bool quit_read = false;  // every search from now on stops at its first poll
bool host_left = false;

// The search that "go" runs, as the input sees it.
struct SearchInput {
    bool stop_ahead = false;  // a "stop" was queued behind its "go"
    bool stop_taken = false;  // the host's "stop" has reached it
};
SearchInput current;

bool is_go(const std::string& line) { return line.compare(0, 2, "go") == 0; }

bool go_waits() {
    for (const std::string& line : input_queue.lines)
        if (is_go(line)) return true;
    return false;
}

// A "stop" belongs to the search it follows: the running one, unless that
// one has had its "stop" already and a later "go" waits in the queue, whose
// search the new "stop" is for.
void take_stop(const std::string& line) {
    if (current.stop_taken && go_waits()) {
        input_queue.push(line);
        return;
    }
    search_state.stop = 1;
    current.stop_taken = true;
}

void act_on(const std::string& line) {
    if (line == "stop") {
        take_stop(line);
    } else if (line == "isready") {
        std::fputs("readyok\n", stdout);
        std::fflush(stdout);
        log_input_line(">>>", "readyok");
    } else if (line == "quit") {
        quit_read = true;
        input_queue.push(line);
    } else {
        input_queue.push(line);
    }
}

}  // namespace

void poll_input() {
    std::string line;
    // Nothing after a "quit" will run, so nothing more is read.
    while (!quit_read && stdin_reader().try_read_line(line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        log_input_line("[poll <<<]", line);
        act_on(line);
    }
    if (quit_read || current.stop_ahead || host_gone()) search_state.stop = 1;
}

void input_search_begins() {
    current = SearchInput{};
    for (const std::string& line : input_queue.lines) {
        if (is_go(line)) break;
        if (line == "stop") current.stop_ahead = true;
    }
}

void input_search_ends() { current = SearchInput{}; }

bool input_ended() { return stdin_reader().ended(); }

bool host_gone() {
    if (!host_left) host_left = std::ferror(stdout) || platform::output_closed();
    return host_left;
}
