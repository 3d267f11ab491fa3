#include "support/execution/Provider.h"

#include "ExecutionTestSupport.h"
#include "support/execution/DefaultThreadPool.h"
#include "support/execution/Factory.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/ProviderOverride.h"
#include "support/execution/QueueExecutor.h"
#include "support/execution/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace provider_test {

struct Widget {
    explicit Widget(std::string name) : name(std::move(name)) {}
    std::string name;
};

inline std::atomic<int> widgets_built{0};

struct Greeter {
    virtual ~Greeter() = default;
    virtual std::string greet() const = 0;
};

struct PlainGreeter : Greeter {
    PlainGreeter(std::string name, int times) : name(std::move(name)), times(times) {}
    std::string greet() const override { return name + std::to_string(times); }
    std::string name;
    int times;
};

using GreeterFactory = support::Factory<std::unique_ptr<Greeter>(std::string, int)>;

}  // namespace provider_test

template <>
struct default_object<std::shared_ptr<provider_test::Widget>, support::detail::DefaultContext> {
    static std::shared_ptr<provider_test::Widget> get() {
        ++provider_test::widgets_built;
        // Slow on purpose: concurrent first readers must still build only one.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::make_shared<provider_test::Widget>("default");
    }
};

template <>
struct default_object<std::function<std::unique_ptr<provider_test::Greeter>(std::string, int)>,
                      support::detail::DefaultContext> {
    static std::function<std::unique_ptr<provider_test::Greeter>(std::string, int)> get() {
        return [](std::string name, int times) {
            return std::make_unique<provider_test::PlainGreeter>(std::move(name), times);
        };
    }
};

namespace {

using namespace execution_test;
using namespace provider_test;
using WidgetProvider = support::Provider<std::shared_ptr<Widget>>;

TEST(Provider, BuildsTheDefaultOnceAndSharesItAmongConcurrentFirstReaders) {
    std::vector<std::future<std::shared_ptr<Widget>>> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(std::async(std::launch::async, [] { return WidgetProvider::get(); }));
    }
    std::vector<std::shared_ptr<Widget>> values;
    for (auto& reader : readers) {
        values.push_back(reader.get());
    }
    EXPECT_EQ(1, widgets_built);
    for (const auto& value : values) {
        EXPECT_EQ(values.front(), value);
    }

    // Overrides nest and restore in reverse order; the default is not built again.
    auto first = std::make_shared<Widget>("first");
    auto second = std::make_shared<Widget>("second");
    {
        support::ProviderOverride<std::shared_ptr<Widget>> outer(first);
        EXPECT_EQ(first, WidgetProvider::get());
        {
            support::ProviderOverride<std::shared_ptr<Widget>> inner(second);
            EXPECT_EQ(second, WidgetProvider::get());
        }
        EXPECT_EQ(first, WidgetProvider::get());
    }
    EXPECT_EQ(values.front(), WidgetProvider::get());

    // `set` replaces the value for good; copies handed out earlier are untouched.
    const auto original = WidgetProvider::get();
    WidgetProvider::set(first);
    EXPECT_EQ(first, WidgetProvider::get());
    EXPECT_EQ("default", original->name);
    WidgetProvider::set(original);
    EXPECT_EQ(1, widgets_built);
}

TEST(Factory, CreatesThroughTheInstalledFunctionWithTheArgumentsInOrder) {
    EXPECT_EQ("hi3", GreeterFactory::create("hi", 3)->greet());

    struct LoudGreeter : Greeter {
        std::string greet() const override { return "LOUD"; }
    };
    {
        // The replacement may itself use providers: it runs outside the provider's lock.
        support::ProviderOverride<GreeterFactory::Function> loud(
            [](std::string, int) -> std::unique_ptr<Greeter> {
                GreeterFactory::get();
                return std::make_unique<LoudGreeter>();
            });
        EXPECT_EQ("LOUD", GreeterFactory::create("hi", 3)->greet());
    }
    EXPECT_EQ("yo1", GreeterFactory::create("yo", 1)->greet());
}

TEST(ProviderDefaults, TheGlobalPoolHasFourNamedWorkersAndIsShared) {
    auto pool = support::Provider<std::shared_ptr<support::ThreadPool>>::get();
    EXPECT_EQ(pool, support::Provider<std::shared_ptr<support::ThreadPool>>::get());
    std::vector<std::future<std::string>> names;
    Gate release;
    std::atomic<int> started{0};
    for (int i = 0; i < 4; ++i) {
        // Four blocking tasks occupy every worker, so each reports a different name.
        names.push_back(pool->add_task([&] {
            ++started;
            release.wait();
            return current_thread_name();
        }));
    }
    while (started < 4) {
        std::this_thread::yield();
    }
    release.open();
    std::vector<std::string> seen;
    for (auto& name : names) {
        seen.push_back(name.get());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{"global-tp-1", "global-tp-2", "global-tp-3", "global-tp-4"}), seen);
}

TEST(ProviderDefaults, TheDefaultExecutorIsOneObjectOverAQueueOfTheGlobalPool) {
    auto executor = support::Provider<std::shared_ptr<support::QueueExecutor>>::get();
    EXPECT_EQ(executor, support::Provider<std::shared_ptr<support::QueueExecutor>>::get());
    EXPECT_EQ(support::Provider<std::shared_ptr<support::ThreadPool>>::get(), executor->get_queue()->get_thread_pool());
}

TEST(ProviderDefaults, TheSchedulerFactoryMakesAStoppedSchedulerWithThePollingInterval) {
    auto scheduler = support::Factory<std::unique_ptr<support::Scheduler>(unsigned int)>::create(10);
    ASSERT_NE(nullptr, scheduler);
    EXPECT_FALSE(scheduler->is_running());
    std::promise<void> ran;
    support::SchedulerTask task(1, 0, [&] { ran.set_value(); });
    task.set_repeat(false);
    scheduler->add(task);
    scheduler->start();
    EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(patience));
    scheduler->stop();
}

}  // namespace
