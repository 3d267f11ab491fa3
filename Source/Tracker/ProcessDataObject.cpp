#include "Source/Tracker/ProcessDataObject.h"

namespace Corvane {

ProcessDataObject::ProcessDataObject(QString title, QString icon, QString path, QString sandboxTarget,
                                     QString sandboxName, int appType)
    : title(std::move(title)),
      icon(std::move(icon)),
      path(std::move(path)),
      sandboxTarget(std::move(sandboxTarget)),
      sandboxName(std::move(sandboxName)),
      appType(appType) {}

int ParseAppType(const std::string& type) {
    if (type == "game")
        return 1;
    if (type == "music")
        return 2;
    if (type == "video")
        return 3;
    if (type == "music-video")
        return 4;
    return 0;
}

}  // namespace Corvane
