#pragma once

#include <string>
#include <vector>

namespace Core::Config {

// Collects, while a configuration file is read, every setting that did not take the file's value
// (missing, of the wrong kind, clamped, an invalid list element, a reset after a version change),
// with its path in the tree. The tree itself never logs; the configuration file turns the entries
// into log lines and the developer tool prints them. Reading without an active report costs nothing.
class LoadReport {
public:
    struct Entry {
        std::string path;
        std::string reason;
        // A whole section was of the wrong kind and every setting in it took its default.
        bool sectionDropped = false;
    };

    // Makes this report the active one of the calling thread for its lifetime.
    LoadReport();
    ~LoadReport();
    LoadReport(const LoadReport&) = delete;
    LoadReport& operator=(const LoadReport&) = delete;

    const std::vector<Entry>& Entries() const { return mEntries; }

    static bool IsActive();
    // Adds an entry at the current path of the active report; does nothing without one.
    static void Note(const std::string& reason);
    // The same for a section whose value was not an object.
    static void NoteDroppedSection(const std::string& reason);

    // Extends the current path by one key or index while it lives.
    class PathSegment {
    public:
        explicit PathSegment(const std::string& key);
        explicit PathSegment(size_t index);
        ~PathSegment();
        PathSegment(const PathSegment&) = delete;
        PathSegment& operator=(const PathSegment&) = delete;

    private:
        size_t mPreviousLength = 0;
        bool mActive = false;
    };

private:
    LoadReport* mOuter = nullptr;
    std::string mPath;
    std::vector<Entry> mEntries;
};

}  // namespace Core::Config
