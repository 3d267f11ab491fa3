#include "qirstream/flow/MessageDispatcher.h"

#include "support/log/Log.h"

#include <exception>

namespace qirstream {

MessageDispatcher::~MessageDispatcher()
{
    if (Worker) {
        Stop();
    }
}

void MessageDispatcher::Queue(std::function<void()> callable)
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Items.push_back(std::move(callable));
    }
    Condition.notify_all();
}

void MessageDispatcher::Execute(bool inlineLoop)
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Running = false;
    }
    if (inlineLoop) {
        RunLoop();
        return;
    }
    Worker = std::make_unique<support::Thread>([this] { RunLoop(); });
    std::unique_lock<std::mutex> lock(Mutex);
    Condition.wait(lock, [this] { return Running; });
}

void MessageDispatcher::Stop()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Running = false;
        Condition.notify_all();
    }
    if (Worker && Worker->joinable()) {
        Worker->join();
    }
    Worker.reset();
}

void MessageDispatcher::RunLoop()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Running = true;
        Condition.notify_all();
    }
    while (true) {
        std::function<void()> item;
        {
            std::unique_lock<std::mutex> lock(Mutex);
            Condition.wait(lock, [this] { return !Items.empty() || !Running; });
            if (!Running) {
                return;
            }
            item = std::move(Items.front());
            Items.pop_front();
        }
        RunItem(item);
    }
}

void MessageDispatcher::RunItem(const std::function<void()>& item)
{
    using support::log::Component;
    using support::log::Level;
    try {
        item();
    } catch (const std::exception& error) {
        support::log::Log::instance << Component::Wrapper << Level::Error
                                    << "[MessageDispatcher] queued job failed: " << error.what() << support::log::endl;
    } catch (...) {
        support::log::Log::instance << Component::Wrapper << Level::Error
                                    << "[MessageDispatcher] queued job failed with an unknown exception"
                                    << support::log::endl;
    }
}

} // namespace qirstream
