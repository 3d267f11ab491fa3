#include "Source/Platform/UpdateArchive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace Util {
namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    bool folder = false;
    mode_t permissions = 0600;
};

bool WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Checks every entry before anything is written.
bool ListEntries(zip_t* archive, long long maxEntries, std::vector<Entry>& entries, std::string& error,
                 bool (*isSafe)(const std::string&)) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > maxEntries) {
        error = "more than " + std::to_string(maxEntries) + " entries";
        return false;
    }
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* rawName = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        const std::string name = rawName == nullptr ? std::string() : rawName;
        if (!isSafe(name)) {
            error = "unsafe entry name \"" + name + "\"";
            return false;
        }
        Entry entry;
        entry.index = static_cast<zip_uint64_t>(index);
        entry.name = name;
        entry.folder = name.back() == '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, entry.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            if (S_ISLNK(mode)) {
                error = "symbolic link entry \"" + name + "\"";
                return false;
            }
            // Permission bits without a file type (as Python's zipfile writes them) describe an
            // ordinary file or folder.
            if ((mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) {
                error = "special file entry \"" + name + "\"";
                return false;
            }
            // The user's own rights only, never set-id bits; execute kept where the archive has it.
            entry.permissions = static_cast<mode_t>(0600 | (mode & 0100));
        }
        entries.push_back(entry);
    }
    return true;
}

// Counts what an archive unpacks to, whatever sizes its directory declares.
struct UnpackBudget {
    std::uint64_t limit = 0;
    std::uint64_t bytesLeft = 0;
};

bool ExtractFile(zip_t* archive, const Entry& entry, const std::filesystem::path& target, UnpackBudget& budget,
                 std::string& error) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> source(zip_fopen_index(archive, entry.index, 0), &zip_fclose);
    if (!source) {
        error = "cannot read entry \"" + entry.name + "\"";
        return false;
    }
    // The folder is new, so any file already there came from this archive: a name given twice.
    const int descriptor =
        open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.permissions);
    if (descriptor < 0) {
        error = "cannot create \"" + entry.name + "\"";
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (zip_int64_t count = 0; ok && (count = zip_fread(source.get(), buffer, sizeof(buffer))) != 0;) {
        if (count > 0 && static_cast<std::uint64_t>(count) > budget.bytesLeft) {
            close(descriptor);
            error = "the archive unpacks to more than " + std::to_string(budget.limit) + " bytes";
            return false;
        }
        ok = count > 0 && WriteAll(descriptor, buffer, static_cast<std::size_t>(count));
        if (ok)
            budget.bytesLeft -= static_cast<std::uint64_t>(count);
    }
    ok = close(descriptor) == 0 && ok;
    if (!ok) {
        error = "cannot unpack \"" + entry.name + "\"";
    }
    return ok;
}

}  // namespace

bool UpdateArchive::IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    std::istringstream components(name);
    std::string component;
    while (std::getline(components, component, '/')) {
        if (component == "..") {
            return false;
        }
    }
    return true;
}

bool UpdateArchive::Unpack(const std::string& archivePath, const std::string& parentFolder, std::string& folder,
                           std::string& error, Limits limits) {
    folder.clear();
    int openError = 0;
    Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError), &zip_discard);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, openError);
        error = std::string("cannot open the archive: ") + zip_error_strerror(&details);
        zip_error_fini(&details);
        return false;
    }
    std::vector<Entry> entries;
    if (!ListEntries(archive.get(), limits.maxEntries, entries, error, &UpdateArchive::IsSafeEntryName)) {
        return false;
    }

    std::string pattern = parentFolder + "/update-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a private folder in " + parentFolder;
        return false;
    }
    const std::filesystem::path root(pattern);
    UnpackBudget budget{limits.maxBytes, limits.maxBytes};
    for (const Entry& entry : entries) {
        const std::filesystem::path target = root / entry.name;
        std::error_code failure;
        // Folders are made from the entry names, which hold no links; the new root holds none either.
        std::filesystem::create_directories(entry.folder ? target : target.parent_path(), failure);
        if (failure) {
            error = "cannot create the folder of \"" + entry.name + "\"";
        } else if (!entry.folder && !ExtractFile(archive.get(), entry, target, budget, error)) {
            failure = std::make_error_code(std::errc::io_error);
        }
        if (failure) {
            std::filesystem::remove_all(root, failure);
            return false;
        }
    }
    std::error_code ignored;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
    folder = root.string();
    return true;
}

}  // namespace Util
