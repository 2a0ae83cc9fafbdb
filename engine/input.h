// Input that arrives while the engine thinks. The search calls poll_input now
// and then; it acts on "stop", "isready" and "quit" at once and queues every
// other line for the UCI loop, which runs them after the search, in order.
#pragma once
#include <deque>
#include <string>

// Lines waiting for the UCI loop. It grows as needed, so a burst of lines
// never leaves a later "stop" or "quit" unread.
struct InputQueue {
    std::deque<std::string> lines;

    bool empty() const { return lines.empty(); }
    std::size_t size() const { return lines.size(); }
    void push(std::string line) { lines.push_back(std::move(line)); }
    std::string pop() {
        std::string line = std::move(lines.front());
        lines.pop_front();
        return line;
    }
};

extern InputQueue input_queue;

// Handles every whole line already waiting on standard input; never blocks.
// It also stops the running search when a "quit" has been read, when a
// "stop" waited behind its "go" in the queue, or when the host has gone.
void poll_input();

// "go" brackets its search with these, so that a "stop" queued behind the
// "go" (before the next "go") reaches the search that starts from the queue:
// it stops that search at its first poll, as a "quit" read earlier does.
void input_search_begins();
void input_search_ends();

// True once standard input has ended and every line read from it was taken.
bool input_ended();

// True once the host can no longer read our output (a write failed, or the
// pipe's reader is closed): the engine then ends as at "quit".
bool host_gone();
