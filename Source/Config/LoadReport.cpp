#include "Source/Config/LoadReport.h"

namespace Core::Config {

namespace {
thread_local LoadReport* activeReport = nullptr;
}

LoadReport::LoadReport() : mOuter(activeReport) {
    activeReport = this;
}

LoadReport::~LoadReport() {
    activeReport = mOuter;
}

bool LoadReport::IsActive() {
    return activeReport != nullptr;
}

void LoadReport::Note(const std::string& reason) {
    if (activeReport != nullptr) {
        activeReport->mEntries.push_back({activeReport->mPath.empty() ? "/" : activeReport->mPath, reason});
    }
}

void LoadReport::NoteDroppedSection(const std::string& reason) {
    Note(reason);
    if (activeReport != nullptr) {
        activeReport->mEntries.back().sectionDropped = true;
    }
}

LoadReport::PathSegment::PathSegment(const std::string& key) {
    if (activeReport != nullptr) {
        mActive = true;
        mPreviousLength = activeReport->mPath.size();
        activeReport->mPath += "/" + key;
    }
}

LoadReport::PathSegment::PathSegment(size_t index) : PathSegment("[" + std::to_string(index) + "]") {}

LoadReport::PathSegment::~PathSegment() {
    if (mActive && activeReport != nullptr) {
        activeReport->mPath.resize(mPreviousLength);
    }
}

}  // namespace Core::Config
