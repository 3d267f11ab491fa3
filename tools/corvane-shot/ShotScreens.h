#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace CorvaneShot {

// One screen the tool can open: the root QML file, the size of the view for files whose root is
// an item (windows size themselves), and statements run against the fakes once it is shown.
struct ShotScreen {
    QString name;
    QString url;
    QSize itemSize;
    QStringList setup;
};

const std::vector<ShotScreen>& AllShotScreens();
const ShotScreen* FindShotScreen(const QString& name);

}  // namespace CorvaneShot
