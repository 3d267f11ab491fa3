#pragma once

#include <string>

namespace Backend {

// The markers at the front of an update entry's release notes: each token sits between two
// backslashes, in this order: "m" (mandatory), a minimum system version, the localised notes as
// a JSON object. Absent tokens are skipped.
struct ReleaseNotesMarkup {
    bool mandatory = false;
    std::string minimumSystemVersion;  // empty when absent
    std::string notesJson;             // empty when absent

    static ReleaseNotesMarkup Parse(const std::string& field);
    // The notes for a language from the JSON token: that language's text, or "en" when the
    // language is missing; empty when neither is a text.
    static std::string NotesFor(const std::string& notesJson, const std::string& language);
};

}  // namespace Backend
