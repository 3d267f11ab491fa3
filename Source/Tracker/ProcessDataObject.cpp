#include "Source/Tracker/ProcessDataObject.h"

namespace Corvane {

ProcessDataObject::ProcessDataObject(QString title, QString icon, QString path, QString sandboxTarget,
                                     QString sandboxName, int appType)
    : mTitle(std::move(title)),
      mIcon(std::move(icon)),
      mPath(std::move(path)),
      mSandboxTarget(std::move(sandboxTarget)),
      mSandboxName(std::move(sandboxName)),
      mAppType(appType) {}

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
