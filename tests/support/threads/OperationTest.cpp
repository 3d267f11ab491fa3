#include "support/threads/CompositeOperation.h"
#include "support/threads/Operation.h"
#include "support/threads/Proxy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

class MockOperation : public support::IOperation {
public:
    MOCK_METHOD(void, wait, (), (override));
    MOCK_METHOD(bool, is_cancelable, (), (const, override));
    MOCK_METHOD(void, cancel, (), (override));
};

// Records the order in which operations are waited for and cancelled.
class RecordingOperation : public support::IOperation {
public:
    RecordingOperation(std::string name, std::vector<std::string>& log, bool cancelable = true)
        : name(std::move(name)), log(log), cancelable(cancelable) {}

    void wait() override { log.push_back("wait " + name); }
    bool is_cancelable() const override {
        log.push_back("ask " + name);
        return cancelable;
    }
    void cancel() override { log.push_back("cancel " + name); }

private:
    std::string name;
    std::vector<std::string>& log;
    bool cancelable;
};

void expect_not_cancelable_error(support::Operation& operation) {
    try {
        operation.cancel();
        FAIL() << "cancel did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("This operation is not cancelable.", error.what());
    }
}

// --- Proxy and its call records -------------------------------------------------------------

class Counter {
public:
    virtual ~Counter() = default;
    virtual bool flag() const = 0;
    virtual void add(int amount) = 0;
};

class CounterImpl : public Counter {
public:
    bool flag() const override { return true; }
    void add(int amount) override { total += amount; }
    int total = 0;
};

// The proxy of an interface alone is abstract; a tiny concrete handle for the tests.
class CounterProxy : public support::Proxy<Counter> {
public:
    using support::Proxy<Counter>::Proxy;
    bool flag() const override { return call(&Counter::flag).value_or(false); }
    void add(int amount) override { call(&Counter::add, amount); }
};

TEST(ProxyTest, EmptyProxySkipsCallsAndReportsIt) {
    CounterProxy empty;
    EXPECT_FALSE(empty);

    const auto result = empty.call(&Counter::flag);
    EXPECT_FALSE(result.invoked);
    EXPECT_FALSE(result.has_target);
    EXPECT_FALSE(result.conditional);
    EXPECT_FALSE(result.value_or(false));
    EXPECT_TRUE(result.value_or(true));
    EXPECT_THROW(result.or_throw<std::runtime_error>("empty"), std::runtime_error);
}

TEST(ProxyTest, CallReachesTargetAndKeepsTheResult) {
    auto target = std::make_shared<CounterImpl>();
    CounterProxy proxy(target);
    EXPECT_TRUE(proxy);

    const auto result = proxy.call(&Counter::flag);
    EXPECT_TRUE(result.invoked);
    EXPECT_TRUE(result.has_target);
    EXPECT_FALSE(result.conditional);
    EXPECT_TRUE(result.value_or(false));
    EXPECT_NO_THROW(result.or_throw<std::runtime_error>("unused"));

    proxy.call(&Counter::add, 5);
    proxy.add(2);
    EXPECT_EQ(7, target->total);
}

TEST(ProxyTest, CallIfAlwaysAsksThePredicate) {
    struct Case {
        bool with_target;
        bool predicate_answer;
        bool expect_invoked;
        bool expect_throw;
    };
    const Case cases[] = {
        {false, true, false, false},   // conditional call on an empty proxy never throws
        {false, false, false, false},
        {true, true, true, false},
        {true, false, false, true},    // target present, predicate declined
    };
    for (const auto& c : cases) {
        auto target = std::make_shared<CounterImpl>();
        CounterProxy proxy = c.with_target ? CounterProxy(target) : CounterProxy();
        int asked = 0;
        const auto result = proxy.call_if(
            [&] {
                ++asked;
                return c.predicate_answer;
            },
            &Counter::add, 3);
        SCOPED_TRACE(testing::Message() << "target " << c.with_target << " answer " << c.predicate_answer);
        EXPECT_EQ(1, asked);
        EXPECT_TRUE(result.conditional);
        EXPECT_EQ(c.with_target, result.has_target);
        EXPECT_EQ(c.expect_invoked, result.invoked);
        EXPECT_EQ(c.expect_invoked ? 3 : 0, target->total);
        if (c.expect_throw) {
            EXPECT_THROW(result.or_throw<std::runtime_error>("declined"), std::runtime_error);
        } else {
            EXPECT_NO_THROW(result.or_throw<std::runtime_error>("declined"));
        }
    }
}

TEST(ProxyTest, CopySharesAndMoveEmptiesTheSource) {
    auto target = std::make_shared<CounterImpl>();
    CounterProxy first(target);
    CounterProxy copy(first);
    copy.add(1);
    first.add(1);
    EXPECT_EQ(2, target->total);
    EXPECT_EQ(3, target.use_count());

    CounterProxy moved(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moving must leave it empty
    EXPECT_TRUE(moved);
    EXPECT_EQ(3, target.use_count());

    CounterProxy assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved);  // NOLINT(bugprone-use-after-move)
    assigned = copy;
    EXPECT_EQ(3, target.use_count());
    EXPECT_EQ(2, CounterProxy(nullptr) ? 1 : 2);  // a null pointer gives an empty proxy
}

// --- Operation ------------------------------------------------------------------------------

TEST(OperationTest, EmptyHandleSkipsEverything) {
    support::Operation empty;
    EXPECT_FALSE(empty);
    empty.wait();
    EXPECT_TRUE(empty.is_cancelable());
    EXPECT_NO_THROW(empty.cancel());

    support::Operation from_null(std::shared_ptr<support::IOperation>{});
    EXPECT_FALSE(from_null);
}

TEST(OperationTest, CancelOnCancelableOperationAsksOnceThenCancelsOnce) {
    auto mock = std::make_shared<StrictMock<MockOperation>>();
    {
        InSequence order;
        EXPECT_CALL(*mock, is_cancelable()).WillOnce(Return(true));
        EXPECT_CALL(*mock, cancel()).Times(1);
    }
    support::Operation operation(mock);
    operation.cancel();
}

TEST(OperationTest, CancelOnNonCancelableOperationThrowsAndNeverCancels) {
    auto mock = std::make_shared<StrictMock<MockOperation>>();
    EXPECT_CALL(*mock, is_cancelable()).WillOnce(Return(false));
    EXPECT_CALL(*mock, cancel()).Times(0);
    support::Operation operation(mock);
    expect_not_cancelable_error(operation);
}

TEST(OperationTest, WaitAndIsCancelableForward) {
    auto mock = std::make_shared<StrictMock<MockOperation>>();
    EXPECT_CALL(*mock, wait()).Times(1);
    EXPECT_CALL(*mock, is_cancelable()).WillOnce(Return(false)).WillOnce(Return(true));
    support::Operation operation(mock);
    operation.wait();
    EXPECT_FALSE(operation.is_cancelable());
    EXPECT_TRUE(operation.is_cancelable());
}

TEST(OperationTest, ExceptionsOfTheImplementationPassThrough) {
    auto mock = std::make_shared<StrictMock<MockOperation>>();
    EXPECT_CALL(*mock, wait()).WillOnce([] { throw std::logic_error("wait failed"); });
    EXPECT_CALL(*mock, is_cancelable()).WillOnce(Return(true));
    EXPECT_CALL(*mock, cancel()).WillOnce([] { throw std::out_of_range("cancel failed"); });
    support::Operation operation(mock);
    EXPECT_THROW(operation.wait(), std::logic_error);
    EXPECT_THROW(operation.cancel(), std::out_of_range);
}

TEST(OperationTest, DroppingTheLastHandleNeitherWaitsNorCancels) {
    auto mock = std::make_shared<StrictMock<MockOperation>>();  // any call would fail the test
    std::weak_ptr<MockOperation> watch = mock;
    {
        support::Operation operation(mock);
        support::Operation copy = operation;
        support::Operation moved = std::move(copy);
        mock.reset();
    }
    EXPECT_TRUE(watch.expired());
}

// --- CompositeOperation ---------------------------------------------------------------------

TEST(CompositeOperationTest, EmptyCompositeIsDoneAndCancelable) {
    support::CompositeOperation composite;
    composite.wait();
    EXPECT_TRUE(composite.is_cancelable());
    EXPECT_NO_THROW(composite.cancel());

    support::Operation handle = composite;
    EXPECT_TRUE(handle);
    handle.wait();
    EXPECT_TRUE(handle.is_cancelable());
    EXPECT_NO_THROW(handle.cancel());
}

TEST(CompositeOperationTest, WaitsAndCancelsInInsertionOrder) {
    std::vector<std::string> log;
    support::CompositeOperation composite;
    for (const char* name : {"a", "b", "c"}) {
        composite.insert(support::Operation(std::make_shared<RecordingOperation>(name, log)));
    }
    composite.insert(support::Operation());  // an empty handle takes part silently

    composite.wait();
    EXPECT_EQ((std::vector<std::string>{"wait a", "wait b", "wait c"}), log);

    log.clear();
    support::Operation handle = composite;
    handle.cancel();
    // The composite is asked first (asking each), then each handle asks its own operation again.
    EXPECT_EQ((std::vector<std::string>{"ask a", "ask b", "ask c", "ask a", "cancel a", "ask b", "cancel b",
                                        "ask c", "cancel c"}),
              log);
}

TEST(CompositeOperationTest, OneNonCancelableMemberBlocksEveryCancellation) {
    std::vector<std::string> log;
    support::CompositeOperation composite;
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("yes", log, true)));
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("no", log, false)));
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("never asked", log, true)));

    support::Operation handle = composite;
    EXPECT_FALSE(handle.is_cancelable());
    log.clear();
    expect_not_cancelable_error(handle);
    EXPECT_EQ((std::vector<std::string>{"ask yes", "ask no"}), log);  // stops at the first false
}

TEST(CompositeOperationTest, DirectCancelStopsAtTheFirstFailure) {
    std::vector<std::string> log;
    support::CompositeOperation composite;
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("a", log, true)));
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("b", log, false)));
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("c", log, true)));

    EXPECT_THROW(composite.cancel(), std::runtime_error);
    EXPECT_EQ((std::vector<std::string>{"ask a", "cancel a", "ask b"}), log);
}

TEST(CompositeOperationTest, ConversionTakesASnapshot) {
    std::vector<std::string> log;
    support::CompositeOperation composite;
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("first", log)));
    support::Operation handle = composite;
    composite.insert(support::Operation(std::make_shared<RecordingOperation>("later", log)));

    handle.wait();
    EXPECT_EQ((std::vector<std::string>{"wait first"}), log);
}

}  // namespace
