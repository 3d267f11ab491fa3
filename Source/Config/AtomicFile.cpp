#include "Source/Config/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Corvane::Config {

namespace {

bool WriteAll(int descriptor, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const char* data, size_t length, mode_t mode) {
    const std::string temporaryPath = path + ".tmp";
    const int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (descriptor < 0) {
        return false;
    }
    // The mode asked for holds even under a permissive umask or when the file existed before.
    bool written = ::fchmod(descriptor, mode) == 0 && WriteAll(descriptor, data, length) && ::fsync(descriptor) == 0;
    written = (::close(descriptor) == 0) && written;
    if (!written || std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, size_t maximumLength, std::vector<char>& bytes) {
    bytes.clear();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > maximumLength) {
        ::close(descriptor);
        return false;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + total, bytes.size() - total);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        total += static_cast<size_t>(count);
    }
    ::close(descriptor);
    // A file that shrank while being read yields what was there.
    bytes.resize(total);
    return true;
}

}  // namespace Corvane::Config
