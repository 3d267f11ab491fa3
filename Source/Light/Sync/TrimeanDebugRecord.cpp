#include "Source/Light/Sync/TrimeanDebugRecord.h"

#include "Source/Platform/Log.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>

namespace Qir {

void TrimeanDebugRecord::Restart() {
    std::lock_guard<std::mutex> lock(mLock);
    mValues.clear();
    mStart = std::chrono::steady_clock::now();
}

void TrimeanDebugRecord::Append(std::size_t area, double r, double g, double b) {
    std::lock_guard<std::mutex> lock(mLock);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    mValues.push_back({static_cast<std::uint32_t>(area), seconds, r, g, b});
}

void TrimeanDebugRecord::Write() {
    std::lock_guard<std::mutex> lock(mLock);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("values");
    writer.StartArray();
    for (const auto& value : mValues) {
        writer.StartObject();
        writer.Key("a");
        writer.Uint(value.area);
        writer.Key("t");
        writer.Double(value.seconds);
        writer.Key("r");
        writer.Double(value.r);
        writer.Key("g");
        writer.Double(value.g);
        writer.Key("b");
        writer.Double(value.b);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    std::ofstream file(mPath, std::ios::binary | std::ios::trunc);
    if (!file) {
        Util::Log("Unable to write debug trimean file %s\n", mPath.c_str());
    } else {
        file.write(buffer.GetString(), static_cast<std::streamsize>(buffer.GetSize()));
    }
    mValues.clear();
}

}  // namespace Qir
