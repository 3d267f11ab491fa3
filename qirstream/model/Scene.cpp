#include "qirstream/model/Scene.h"

#include "qirstream/model/CloneList.h"
#include "qirstream/model/DigitRun.h"

#include <functional>
#include <optional>
#include <string_view>

namespace qirstream {

const char* const Scene::IdKey = "Id";
const char* const Scene::TagKey = "Tag";
const char* const Scene::NameKey = "Name";
const char* const Scene::AppDataKey = "AppData";
const char* const Scene::ImageKey = "Image";
const char* const Scene::LightsKey = "Lights";
const char* const Scene::DynamicKey = "Dynamic";

namespace {

// The digits captured at position, or nothing when the pattern does not
// match there.
using Matcher = std::function<std::optional<std::string_view>(std::string_view line, std::size_t position)>;

// A search for ".*<pattern>": the greedy prefix makes the last match of the
// first line that has one count ("." stops at line ends).
std::optional<std::string_view> last_match_of_first_line(std::string_view text, const Matcher& match)
{
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        std::optional<std::string_view> last;
        for (std::size_t position = 0; position < line.size(); ++position) {
            if (auto digits = match(line, position)) {
                last = digits;
            }
        }
        if (last) {
            return last;
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

std::optional<std::string_view> match_group_pattern(std::string_view line, std::size_t position)
{
    // "_r(\d+)_d"
    if (line.substr(position, 2) != "_r") {
        return std::nullopt;
    }
    const std::size_t digits = DigitRun::Length(line, position + 2);
    if (digits == 0 || line.substr(position + 2 + digits, 2) != "_d") {
        return std::nullopt;
    }
    return line.substr(position + 2, digits);
}

std::optional<std::string_view> match_d_pattern(std::string_view line, std::size_t position)
{
    // "_d(\d+)"
    if (line.substr(position, 2) != "_d") {
        return std::nullopt;
    }
    const std::size_t digits = DigitRun::Length(line, position + 2);
    if (digits == 0) {
        return std::nullopt;
    }
    return line.substr(position + 2, digits);
}

} // namespace

Scene::Scene()
    : Lights(std::make_shared<LightList>())
{
}

Scene::Scene(const std::string& id, const std::string& tag, const std::string& name, const std::string& appData,
             const std::string& image)
    : Id(id)
    , Tag(tag)
    , Name(name)
    , AppData(appData)
    , Image(image)
    , Lights(std::make_shared<LightList>())
{
}

std::string Scene::GetGroupIdFromAppData() const
{
    auto digits = last_match_of_first_line(AppData, match_group_pattern);
    if (!digits) {
        return {};
    }
    auto value = DigitRun::ToInt(*digits);
    return value ? std::to_string(*value) : std::string();
}

int Scene::GetDNumberFromAppData() const
{
    auto digits = last_match_of_first_line(AppData, match_d_pattern);
    if (!digits) {
        return -1;
    }
    return DigitRun::ToInt(*digits).value_or(-1);
}

bool Scene::AreAllLightsDynamic() const
{
    const LightListPtr lights = Lights.Load();
    if (!lights) {
        return true;
    }
    for (const auto& light : *lights) {
        if (light && !light->IsDynamic()) {
            return false;
        }
    }
    return true;
}

bool Scene::HasDynamicLight() const
{
    const LightListPtr lights = Lights.Load();
    if (!lights) {
        return false;
    }
    for (const auto& light : *lights) {
        if (light && light->IsDynamic()) {
            return true;
        }
    }
    return false;
}

Scene* Scene::Clone() const
{
    auto* copy = new Scene(Id, Tag, Name.Load(), AppData, Image.Load());
    copy->Dynamic = Dynamic;
    copy->Lights = clone_list(Lights.Load());
    return copy;
}

void Scene::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, IdKey, Id);
    SerializeValue(node, TagKey, Tag);
    SerializeValue(node, NameKey, Name.Load());
    SerializeValue(node, AppDataKey, AppData);
    SerializeValue(node, ImageKey, Image.Load());
}

void Scene::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, IdKey, &Id, "");
    DeserializeValue(node, TagKey, &Tag, "");
    DeserializeValue(node, NameKey, &Name, "");
    DeserializeValue(node, AppDataKey, &AppData, "");
    DeserializeValue(node, ImageKey, &Image, "");
}

std::string Scene::GetTypeName() const
{
    return "qirstream.Scene";
}

} // namespace qirstream
