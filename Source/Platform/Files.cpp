#include "Source/Platform/Files.h"

#include "Source/Platform/TextConversions.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace Util {
namespace {

constexpr const char* fileUrlPrefix = "file:///";

std::string LastPathComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::string& path, std::vector<char>& content) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff length = file.tellg();
    if (length < 0) {
        return false;
    }
    content.assign(static_cast<std::size_t>(length), 0);
    file.seekg(0);
    return length == 0 || static_cast<bool>(file.read(content.data(), length));
}

}  // namespace

bool CreateFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool CopyFile(const std::string& source, const std::string& destination, bool failIfExists) {
    std::error_code error;
    if (!failIfExists) {
        std::filesystem::remove(destination, error);
    }
    return std::filesystem::copy_file(source, destination, std::filesystem::copy_options::none, error) && !error;
}

int64_t GetFileSize(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return 0;
    }
    struct stat status {};
    const bool known = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    close(descriptor);
    return known ? static_cast<int64_t>(status.st_size) : 0;
}

std::string GetFileNameWithoutExtension(const std::string& path) {
    const std::string name = LastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void ZipFile(const std::string& sourcePath, const std::string& archivePath) {
    std::vector<char> content;
    if (!ReadWholeFile(sourcePath, content)) {
        return;
    }
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE, &error);
    if (archive == nullptr) {
        return;
    }
    // The buffer is read when the archive is closed, so it outlives zip_close.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source != nullptr) {
        const std::string entryName = LastPathComponent(sourcePath);
        const zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
        } else {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    }
}

std::string RemoveFileUrlPrefix(const std::string& path) {
    const std::string prefix = fileUrlPrefix;
    if (path.size() < prefix.size()) {
        return path;
    }
    const std::size_t found = path.find(prefix);
    if (found == std::string::npos) {
        return path;
    }
    std::string rest = path.substr(found + prefix.size());
    if (rest.empty() || rest.front() != '/') {
        rest.insert(rest.begin(), '/');
    }
    return rest;
}

void ShowInFinder(const std::wstring& path) {
    const std::filesystem::path file(ToUtf8(path));
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(folder)});
}

}  // namespace Util
