#pragma once

#include <cstddef>
#include <string>

namespace support {
class JSONNode;
}

namespace qirstream {

class QirStreamData;

// Keeps the known-bridges document in its file (bridge.json).
//
// Writing goes to a temporary file in the same folder, which is flushed to
// disk and then renamed over the old file, with mode 0600 since the document
// holds the bridges' credentials: a failed write reports failure and leaves
// the old file as it was. Reading tells a missing file apart from one that is
// damaged, so that a truncated or corrupt file is never taken for "no known
// bridges" and then overwritten.
class BridgeFile {
public:
    enum class LoadResult {
        Loaded,     // the document was read into the object
        Missing,    // there is no file; the object is unchanged
        Unreadable, // the file exists but could not be read; unchanged
        Corrupt,    // the text is not a complete JSON document; unchanged
        TooLarge,   // the file is larger than MaximumFileLength and was not read; unchanged
    };

    // No list of bridges comes near this; a larger file is damage, and reading stops there.
    static constexpr std::size_t MaximumFileLength = 64u * 1024u * 1024u;

    static bool Save(const QirStreamData& data, const std::string& path);
    static LoadResult Load(QirStreamData& data, const std::string& path);

    // The text layer, for callers that transform the text (for example
    // encipher it) on its way to and from the file.
    static bool WriteText(const std::string& path, const std::string& text);
    static LoadResult ReadText(const std::string& path, std::string& text);
    // Parses the text as a stored list of bridges: an object whose "Bridges" is an array. Anything
    // else (an empty or cut-off text included) is damage.
    static bool ParseDocument(const std::string& text, support::JSONNode& document);
};

} // namespace qirstream
