#include "support/execution/DeleteLater.h"

#include "ExecutionTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace execution_test;

struct Tracked {
    Tracked(Journal& journal, int id) : journal(journal), id(id) {}
    ~Tracked() { journal.add(std::to_string(id)); }

    Journal& journal;
    int id;
};

TEST(DeleteLater, DeletesEveryObjectInCallOrder) {
    Journal journal;
    for (int i = 0; i < 5; ++i) {
        support::delete_later(new Tracked(journal, i));
    }
    support::delete_later(static_cast<Tracked*>(nullptr));
    ASSERT_TRUE(journal.wait_for_size(5));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4"}), journal.get());
}

}  // namespace
