// The copy kept beside a sink: every byte that reaches the sink, in order, and none of a write
// that the sink refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "encode/copying_sink.h"

namespace {

// Takes `limit` writes, then refuses every further one.
class LimitedSink : public ByteSink {
  public:
    explicit LimitedSink(int limit) : limit_(limit) {}
    bool Write(const uint8_t* data, size_t size) override {
        if (limit_-- <= 0) {
            return false;
        }
        Bytes.insert(Bytes.end(), data, data + size);
        return true;
    }
    std::vector<uint8_t> Bytes;

  private:
    int limit_;
};

}  // namespace

TEST(CopyingSink, KeepsWhatTheSinkTookAndNothingOfAFileCutShort) {
    const std::vector<std::vector<uint8_t>> writes = {{1, 2, 3}, {}, {4}, {5, 6}};
    // What the sink holds after each number of writes taken.
    const std::vector<std::vector<uint8_t>> taken = {
        {}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6}};
    struct Case {
        const char* name;
        int accepted;  // writes the sink takes
        bool keepCopy;
    };
    const Case cases[] = {
        {"all taken", 10, true},
        {"refused at the third", 2, true},
        {"refused at once", 0, true},
        // The file is written all the same.
        {"no copy asked for", 10, false},
        {"no copy asked for, refused at the third", 2, false},
    };
    for (const Case& c : cases) {
        LimitedSink sink(c.accepted);
        std::vector<uint8_t> copy;
        CopyingSink copying(sink, c.keepCopy ? &copy : nullptr);
        bool allWritten = true;
        for (const auto& bytes : writes) {
            allWritten = copying.Write(bytes.data(), bytes.size()) && allWritten;
        }
        const int sinkWrites = std::min(c.accepted, static_cast<int>(writes.size()));
        EXPECT_EQ(allWritten, c.accepted >= static_cast<int>(writes.size())) << c.name;
        EXPECT_EQ(sink.Bytes, taken[sinkWrites]) << c.name;
        if (c.keepCopy) {
            EXPECT_EQ(copy, allWritten ? taken.back() : std::vector<uint8_t>{}) << c.name;
        }
    }
}
