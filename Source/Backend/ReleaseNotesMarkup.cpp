#include "Source/Backend/ReleaseNotesMarkup.h"

#include <rapidjson/document.h>

namespace Backend {

namespace {

bool ReadToken(const std::string& field, size_t& position, std::string& token) {
    if (position + 1 >= field.size())
        return false;
    const size_t open = field.find('\\', position);
    if (open == std::string::npos)
        return false;
    const size_t close = field.find('\\', open + 1);
    if (close == std::string::npos)
        return false;
    token = field.substr(open + 1, close - open - 1);
    position = close + 1;
    return true;
}

}  // namespace

ReleaseNotesMarkup ReleaseNotesMarkup::Parse(const std::string& field) {
    ReleaseNotesMarkup markup;
    size_t position = 0;
    std::string token;
    bool haveToken = ReadToken(field, position, token);
    if (haveToken && token == "m") {
        markup.mandatory = true;
        haveToken = ReadToken(field, position, token);
    }
    if (haveToken && !token.empty() && token[0] != '{') {
        markup.minimumSystemVersion = token;
        haveToken = ReadToken(field, position, token);
    }
    if (haveToken && !token.empty() && token[0] == '{') {
        markup.notesJson = token;
    }
    return markup;
}

std::string ReleaseNotesMarkup::NotesFor(const std::string& notesJson, const std::string& language) {
    rapidjson::Document document;
    document.Parse(notesJson.c_str(), notesJson.size());
    if (document.HasParseError() || !document.IsObject())
        return {};
    auto notes = document.FindMember("release_notes");
    if (notes == document.MemberEnd() || !notes->value.IsObject())
        return {};
    auto text = notes->value.FindMember(language.c_str());
    if (text == notes->value.MemberEnd())
        text = notes->value.FindMember("en");
    if (text == notes->value.MemberEnd() || !text->value.IsString())
        return {};
    return text->value.GetString();
}

}  // namespace Backend
