#include "Source/Config/LoadReport.h"

namespace Core::Config {

namespace {
thread_local LoadReport* activeReport = nullptr;
}

LoadReport::LoadReport() : m_outer(activeReport) {
    activeReport = this;
}

LoadReport::~LoadReport() {
    activeReport = m_outer;
}

bool LoadReport::IsActive() {
    return activeReport != nullptr;
}

void LoadReport::Note(const std::string& reason) {
    if (activeReport != nullptr) {
        activeReport->m_entries.push_back({activeReport->m_path.empty() ? "/" : activeReport->m_path, reason});
    }
}

void LoadReport::NoteDroppedSection(const std::string& reason) {
    Note(reason);
    if (activeReport != nullptr) {
        activeReport->m_entries.back().sectionDropped = true;
    }
}

LoadReport::PathSegment::PathSegment(const std::string& key) {
    if (activeReport != nullptr) {
        m_active = true;
        m_previousLength = activeReport->m_path.size();
        activeReport->m_path += "/" + key;
    }
}

LoadReport::PathSegment::PathSegment(size_t index) : PathSegment("[" + std::to_string(index) + "]") {}

LoadReport::PathSegment::~PathSegment() {
    if (m_active && activeReport != nullptr) {
        activeReport->m_path.resize(m_previousLength);
    }
}

}  // namespace Core::Config
