/*
 * Tests the line reader over a connected Unix socket pair: the fixture writes raw text into one
 * end and the reader under test takes lines from the other. try_read_line is the probe that
 * returns false when no complete line is ready, and read_line returns false once input has ended.
 * ended reports that the writer has gone and every line was handed out. The last test checks the
 * platform clock and local-time helpers.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform.h"

namespace {

class LineReaderTest : public ::testing::Test {
protected:
    // socketpair gives two connected stream ends; fds_[1] is only written by the fixture and
    // fds_[0] is handed to the reader.
    void SetUp() override { ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds_)); }
    void TearDown() override {
        close(fds_[0]);
        // close_writer may already have closed the writer and marked it -1, so it is closed here
        // only if still open.
        if (fds_[1] >= 0) close(fds_[1]);
    }
    // A short write fails the test, so every piece of text is known to be in the socket before the
    // reader is asked.
    void write_text(const std::string& text) { ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fds_[1], text.data(), text.size())); }
    void close_writer() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(LineReaderTest, ABurstOfLinesIsTakenOneByOneWithoutBlocking) {
    LineReader reader(fds_[0]);
    std::string line;
    // With nothing sent yet the probe must return false at once instead of waiting for input.
    EXPECT_FALSE(reader.try_read_line(line));
    write_text("go infinite\nstop\r\nisready\n");
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ("go infinite", line);
    // The rest is already in our buffer: the probe must still see it.
    ASSERT_TRUE(reader.try_read_line(line));
    EXPECT_EQ("stop", line);
    ASSERT_TRUE(reader.try_read_line(line));
    EXPECT_EQ("isready", line);
    EXPECT_FALSE(reader.try_read_line(line));
    EXPECT_FALSE(reader.ended());
}

TEST_F(LineReaderTest, APartialLineWaitsForItsEnd) {
    LineReader reader(fds_[0]);
    std::string line;
    write_text("sto");
    EXPECT_FALSE(reader.try_read_line(line));
    write_text("p\n");
    ASSERT_TRUE(reader.try_read_line(line));
    EXPECT_EQ("stop", line);
}

TEST_F(LineReaderTest, CrLfAndALoneCrEndLinesAlike) {
    LineReader reader(fds_[0]);
    std::string line;
    write_text("uci\risready\r\n\nd\r");
    for (const char* expected : {"uci", "isready", "", "d"}) {
        ASSERT_TRUE(reader.try_read_line(line)) << expected;
        EXPECT_EQ(expected, line);
    }
    // A CR LF whose halves arrive in two reads is one line end, not two.
    write_text("\n");
    // "d\r" was already returned as a line, so a lone "\n" arriving next is taken as the second
    // half of that CR LF and yields nothing.
    EXPECT_FALSE(reader.try_read_line(line)) << "got an empty line: '" << line << "'";
    write_text("go\r");
    ASSERT_TRUE(reader.try_read_line(line));
    EXPECT_EQ("go", line);
    // Likewise the "\n" that completes "go\r" is dropped, and only "stop" comes out.
    write_text("\nstop\n");
    ASSERT_TRUE(reader.try_read_line(line));
    EXPECT_EQ("stop", line);
    EXPECT_FALSE(reader.try_read_line(line));
}

TEST_F(LineReaderTest, EndOfInputGivesTheLastLineThenStops) {
    LineReader reader(fds_[0]);
    std::string line;
    write_text("isready\nquit");
    // Closing the writer turns the unterminated "quit" into the last line.
    close_writer();
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ("isready", line);
    ASSERT_TRUE(reader.try_read_line(line));
    EXPECT_EQ("quit", line);
    EXPECT_FALSE(reader.try_read_line(line));
    EXPECT_FALSE(reader.read_line(line));
    // ended is true only after the final line was taken and a later read found no more input.
    EXPECT_TRUE(reader.ended());
}

TEST_F(LineReaderTest, LinesOfAnyLengthArriveWhole) {
    LineReader reader(fds_[0]);
    const std::string long_line = "position startpos moves" + std::string(200000, 'x');
    std::string line;
    std::size_t sent = 0;
    // Feed it in pieces, as a pipe delivers it.
    while (sent < long_line.size()) {
        const std::size_t piece = std::min<std::size_t>(50000, long_line.size() - sent);
        write_text(long_line.substr(sent, piece));
        sent += piece;
        // No newline has been sent yet, so every probe must return false while the pieces pile up
        // in the reader.
        EXPECT_FALSE(reader.try_read_line(line));
    }
    write_text("\nd\n");
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ(long_line, line);
    ASSERT_TRUE(reader.read_line(line));
    EXPECT_EQ("d", line);
}

TEST(Platform, ClocksAndDateText) {
    const std::uint64_t a = platform::now_ms();
    usleep(20000);
    // The check asks for 15 ms after a 20 ms sleep, leaving slack for clock granularity.
    EXPECT_GE(platform::now_ms() - a, 15u);
    const platform::LocalTime t = platform::local_time();
    // second may be 60 to allow a leap second.
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute < 60 && t.second < 61 && t.millisecond < 1000);
    const std::string date = platform::local_date_text();
    // The date text has a fixed 24-character layout, checked here at two of its separator
    // positions.
    ASSERT_EQ(24u, date.size()) << date;
    EXPECT_EQ(' ', date[3]);
    EXPECT_EQ(':', date[13]);
}

}  // namespace
