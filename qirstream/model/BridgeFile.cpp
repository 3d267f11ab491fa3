#include "qirstream/model/BridgeFile.h"

#include "qirstream/model/Bridge.h"
#include "qirstream/model/QirStreamData.h"
#include "support/json/JSONReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <vector>

namespace qirstream {

namespace {

bool write_all(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; a failure here does not undo the write.
void sync_folder(const std::string& path)
{
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool BridgeFile::WriteText(const std::string& path, const std::string& text)
{
    if (path.empty()) {
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) {
        return false;
    }
    temporary.assign(name.data());
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    sync_folder(path);
    return true;
}

BridgeFile::LoadResult BridgeFile::ReadText(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && static_cast<unsigned long long>(status.st_size) > MaximumFileLength) {
        ::close(fd);
        return LoadResult::TooLarge;
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t result = ::read(fd, buffer, sizeof(buffer));
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return LoadResult::Unreadable;
        }
        if (result == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(result));
        // A file that grows while it is read is bounded too.
        if (content.size() > MaximumFileLength) {
            ::close(fd);
            return LoadResult::TooLarge;
        }
    }
    ::close(fd);
    text = std::move(content);
    return LoadResult::Loaded;
}

bool BridgeFile::Save(const QirStreamData& data, const std::string& path)
{
    return WriteText(path, data.SerializeToString());
}

BridgeFile::LoadResult BridgeFile::Load(QirStreamData& data, const std::string& path)
{
    std::string text;
    const LoadResult read = ReadText(path, text);
    if (read != LoadResult::Loaded) {
        return read;
    }
    // Damage leaves the object with what it held.
    support::JSONNode document;
    if (!ParseDocument(text, document)) {
        return LoadResult::Corrupt;
    }
    data.Deserialize(&document);
    return LoadResult::Loaded;
}

bool BridgeFile::ParseDocument(const std::string& text, support::JSONNode& document)
{
    support::JSONParseResult parsed = support::JSONReader::parse(text);
    if (!parsed.ok || !parsed.node.is_object()) {
        return false;
    }
    const support::JSONNode* bridges = parsed.node.find(QirStreamData::BridgesKey);
    if (bridges == nullptr || !bridges->is_array()) {
        return false;
    }
    // A bridge's user is its credential: one of another type would be read as none and the
    // record rewritten without it, so the file counts as damaged and is kept aside.
    for (const support::JSONNode& bridge : *bridges) {
        const support::JSONNode* user = bridge.is_object() ? bridge.find(Bridge::UserKey) : nullptr;
        if (user != nullptr && user->type() != support::JSONType::String) {
            return false;
        }
    }
    document = std::move(parsed.node);
    return true;
}

} // namespace qirstream
