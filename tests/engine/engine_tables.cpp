// Builds the engine's process-wide tables once for every test in the program.
#include <gtest/gtest.h>

#include "attacks.h"
#include "position.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override {
        init_attacks();
        init_zobrist();
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
