#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "input.h"
#include "search.h"

namespace {

// poll_input reads the process's standard input, so a pipe stands in for it.
class PollInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, pipe(fds_));
        saved_stdin_ = dup(STDIN_FILENO);
        ASSERT_EQ(STDIN_FILENO, dup2(fds_[0], STDIN_FILENO));
        search_state.stop = 0;
    }
    void TearDown() override {
        dup2(saved_stdin_, STDIN_FILENO);
        close(saved_stdin_);
        close(fds_[0]);
        close(fds_[1]);
    }
    void send(const std::string& text) { ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fds_[1], text.data(), text.size())); }
    int fds_[2] = {-1, -1};
    int saved_stdin_ = -1;
};

TEST_F(PollInputTest, ActsOnStopIsreadyAndQuitAndQueuesTheRestInOrder) {
    testing::internal::CaptureStdout();
    poll_input();  // nothing waiting: returns at once
    EXPECT_TRUE(input_queue.empty());

    std::string burst = "isready\n\nposition startpos\nstop \n";
    for (int i = 0; i < 40; ++i) burst += "d \n";
    burst += "stop\ngo depth 3\npartial";
    send(burst);
    poll_input();
    EXPECT_EQ("readyok\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, search_state.stop);
    ASSERT_EQ(43u, input_queue.size());
    EXPECT_EQ("position startpos", input_queue.pop());
    EXPECT_EQ("stop ", input_queue.pop());
    for (int i = 0; i < 40; ++i) EXPECT_EQ("d ", input_queue.pop());
    EXPECT_EQ("go depth 3", input_queue.pop());

    // The unfinished line stays unread until its end arrives. Nothing after
    // a "quit" will run, so nothing after it is read.
    search_state.stop = 0;
    send("\r\nquit\nisready\n");
    testing::internal::CaptureStdout();
    poll_input();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, search_state.stop);
    ASSERT_EQ(2u, input_queue.size());
    EXPECT_EQ("partial", input_queue.pop());
    EXPECT_EQ("quit", input_queue.pop());
    EXPECT_FALSE(input_ended());

    // Every later search stops at its first poll.
    search_state.stop = 0;
    poll_input();
    EXPECT_EQ(1, search_state.stop);
}

}  // namespace
