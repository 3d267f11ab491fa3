#include "support/network/CMethodDelegate.h"

#include <cerrno>
#include <mutex>
#include <utility>

#include "support/network/CMethodDelegateDefault.h"

namespace support {

namespace {

// The table in force and the mutex that guards the slot. Both are made on first use and never
// destroyed, so sockets that are closed while the process exits still find a table.
struct TableSlot {
    std::mutex mutex;
    std::shared_ptr<CMethodDelegate> table = std::make_shared<CMethodDelegateDefault>();
};

TableSlot& table_slot() {
    static TableSlot* const slot = new TableSlot();
    return *slot;
}

// The mutex guards only the slot: a call copies the table out and runs without the lock, so a
// socket waiting for data never holds up calls on other sockets. The copy keeps a replaced table
// alive until the calls that started on it have returned.
std::shared_ptr<CMethodDelegate> table_in_force() {
    TableSlot& slot = table_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.table;
}

template <typename Operation>
auto call_table(Operation&& operation) {
    std::shared_ptr<CMethodDelegate> table = table_in_force();
    auto result = operation(*table);
    // Releasing the last reference to a replaced table may run code that changes errno.
    const int error = errno;
    table.reset();
    errno = error;
    return result;
}

}  // namespace

void set_c_method_delegate(std::shared_ptr<CMethodDelegate> table) {
    if (!table) {
        table = std::make_shared<CMethodDelegateDefault>();
    }
    TableSlot& slot = table_slot();
    std::unique_lock<std::mutex> lock(slot.mutex);
    std::swap(slot.table, table);
    lock.unlock();
    // `table` now holds the previous one and releases it here, outside the lock.
}

int c_socket(int domain, int type, int protocol) {
    return call_table([&](CMethodDelegate& t) { return t.socket(domain, type, protocol); });
}

int c_bind(int descriptor, const sockaddr* address, socklen_t length) {
    return call_table([&](CMethodDelegate& t) { return t.bind(descriptor, address, length); });
}

int c_close(int descriptor) {
    return call_table([&](CMethodDelegate& t) { return t.close(descriptor); });
}

int c_connect(int descriptor, const sockaddr* address, socklen_t length) {
    return call_table([&](CMethodDelegate& t) { return t.connect(descriptor, address, length); });
}

int c_select(int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) {
    return call_table([&](CMethodDelegate& t) { return t.select(count, read, write, except, timeout); });
}

ssize_t c_sendto(int descriptor, const void* data, size_t length, int flags, const sockaddr* destination,
                 socklen_t destination_length) {
    return call_table(
        [&](CMethodDelegate& t) { return t.sendto(descriptor, data, length, flags, destination, destination_length); });
}

ssize_t c_send(int descriptor, const void* data, size_t length, int flags) {
    return call_table([&](CMethodDelegate& t) { return t.send(descriptor, data, length, flags); });
}

ssize_t c_recv(int descriptor, void* buffer, size_t length, int flags) {
    return call_table([&](CMethodDelegate& t) { return t.recv(descriptor, buffer, length, flags); });
}

int c_getsockopt(int descriptor, int level, int name, void* value, socklen_t* length) {
    return call_table([&](CMethodDelegate& t) { return t.getsockopt(descriptor, level, name, value, length); });
}

int c_setsockopt(int descriptor, int level, int name, const void* value, socklen_t length) {
    return call_table([&](CMethodDelegate& t) { return t.setsockopt(descriptor, level, name, value, length); });
}

int c_set_nonblocking(int descriptor) {
    return call_table([&](CMethodDelegate& t) { return t.set_nonblocking(descriptor); });
}

int c_errno() {
    return call_table([&](CMethodDelegate& t) { return t.get_errno(); });
}

int c_inet_pton(int family, const char* text, void* output) {
    return call_table([&](CMethodDelegate& t) { return t.inet_pton(family, text, output); });
}

int c_poll(pollfd* descriptors, nfds_t count, int timeout_ms) {
    return call_table([&](CMethodDelegate& t) { return t.poll(descriptors, count, timeout_ms); });
}

}  // namespace support
