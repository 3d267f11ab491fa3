#include "support/threads/Thread.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "ScopedThreadName.h"

namespace {

// What the system shows for a thread of this process.
std::string system_thread_name(pid_t tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

struct NameSeen {
    std::string from_inside;
    std::string from_system;
};

// Starts a thread with the name and reports what the thread and the system see as its first step.
NameSeen names_of_thread_named(const std::string& name) {
    std::promise<NameSeen> seen;
    support::Thread thread(name, [&seen] {
        NameSeen result;
        result.from_inside = support::Thread::get_current_thread_name();
        result.from_system = system_thread_name(gettid());
        seen.set_value(result);
    });
    auto result = seen.get_future().get();
    thread.join();
    return result;
}

TEST(ThreadTest, NamedThreadCarriesItsNameFromTheFirstStep) {
    for (const std::string name : {"dispatcher-1", "global-tp-4", "a", "exactly15chars!"}) {
        const auto seen = names_of_thread_named(name);
        EXPECT_EQ(name, seen.from_inside);
        EXPECT_EQ(name, seen.from_system);
    }
}

TEST(ThreadTest, LongNamesAreCutToTheSystemLimit) {
    const auto seen = names_of_thread_named("GLSInterpolation");
    EXPECT_EQ("GLSInterpolati" "o", seen.from_inside);
    EXPECT_EQ("GLSInterpolatio", seen.from_system);
    EXPECT_EQ(support::Thread::max_name_length, seen.from_system.size());
}

TEST(ThreadTest, UnnamedThreadKeepsThePlatformName) {
    // Linux gives a new thread its creator's name.
    const support::testing::ScopedThreadName creator("creator");
    std::promise<std::string> seen;
    support::Thread thread([&seen] { seen.set_value(support::Thread::get_current_thread_name()); });
    EXPECT_EQ("creator", seen.get_future().get());
    std::promise<std::string> seen_with_empty_name;
    support::Thread empty_named("", [&] { seen_with_empty_name.set_value(support::Thread::get_current_thread_name()); });
    EXPECT_EQ("creator", seen_with_empty_name.get_future().get());
}

TEST(ThreadTest, SetAndGetCurrentThreadName) {
    std::promise<std::string> seen;
    support::Thread thread([&seen] {
        support::Thread::set_current_thread_name("renamed");
        seen.set_value(support::Thread::get_current_thread_name());
    });
    EXPECT_EQ("renamed", seen.get_future().get());
}

TEST(ThreadTest, EmptyJoinedAndDetachedThreadsAreNotJoinable) {
    support::Thread empty;
    EXPECT_FALSE(empty.joinable());
    EXPECT_EQ(std::thread::id(), empty.get_id());
    empty.join();
    empty.detach();

    support::Thread joined([] {});
    EXPECT_TRUE(joined.joinable());
    EXPECT_NE(std::thread::id(), joined.get_id());
    joined.join();
    EXPECT_FALSE(joined.joinable());
    joined.join();

    support::Thread detached([] {});
    detached.detach();
    EXPECT_FALSE(detached.joinable());
    detached.join();
}

TEST(ThreadTest, DestructionWaitsForTheFunction) {
    std::promise<void> release;
    std::atomic<bool> finished{false};
    auto destroyer = std::async(std::launch::async, [&] {
        support::Thread thread([&] {
            release.get_future().wait();
            finished = true;
        });
    });
    EXPECT_EQ(std::future_status::timeout, destroyer.wait_for(std::chrono::milliseconds(100)));
    release.set_value();
    destroyer.get();
    EXPECT_TRUE(finished);
}

TEST(ThreadTest, DestroyingAFinishedThreadReturns) {
    std::promise<void> done;
    auto thread = std::make_unique<support::Thread>([&] { done.set_value(); });
    done.get_future().wait();
    thread.reset();
}

TEST(ThreadTest, DetachedThreadIsNotWaitedFor) {
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    {
        support::Thread thread([gate = release->get_future().share(), finished] {
            gate.wait();
            finished->set_value();
        });
        thread.detach();
    }  // returns although the function still waits
    release->set_value();
    finished->get_future().wait();
}

TEST(ThreadTest, JoinOnItsOwnThreadDoesNotDeadlock) {
    auto done = std::make_shared<std::promise<void>>();
    auto holder = std::make_shared<std::unique_ptr<support::Thread>>();
    std::promise<void> stored;
    auto stored_future = stored.get_future().share();
    *holder = std::make_unique<support::Thread>([holder, stored_future, done] {
        stored_future.wait();
        (*holder)->join();  // detaches instead of waiting for itself
        EXPECT_FALSE((*holder)->joinable());
        done->set_value();
    });
    stored.set_value();
    done->get_future().wait();
    EXPECT_FALSE((*holder)->joinable());
    holder.reset();
}

}  // namespace
