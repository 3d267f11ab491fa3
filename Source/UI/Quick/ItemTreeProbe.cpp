#include "Source/UI/Quick/ItemTreeProbe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

namespace Corvane {

namespace {

constexpr int kPollIntervalMs = 50;
// Below this effective opacity an item is taken as not painted.
constexpr qreal kPaintedOpacity = 0.05;

// Properties that name or describe a control, written when an item has them.
const char* const kDescribingProperties[] = {"settingsId",    "appMode",     "checked",      "checkedStart", "state",
                                             "title",         "primaryText", "isOn",         "currentIndex", "contentY",
                                             "contentHeight", "atYEnd",      "atYBeginning", "truncated",    "elide",
                                             "wrapMode",      "lineCount",   "name",         "desc"};
// Those of the palette tiles and the colour picker's droplets: the tile that creates a palette, a
// tile's place in the grid and whether it is the selected palette, a droplet's colour and the
// light it stands for.
const char* const kColourPickerProperties[] = {"createNewUserDefined", "index", "current", "colorDrop", "linkId"};
// Those of the scene cards: the scene's name, whether it is the current scene, and the card that
// creates a scene.
const char* const kSceneCardProperties[] = {"label", "current", "createNew"};

QString Key(const QObject* object) {
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(object), 0, 16);
}

QJsonArray Rect(const QRectF& rect) {
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

// The QML type's name without the engine's suffix ("ITEM_Button_QMLTYPE_12" gives "ITEM_Button").
QString TypeName(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    for (const char* suffix : {"_QMLTYPE_", "_QML_"}) {
        const int at = name.indexOf(QLatin1String(suffix));
        if (at > 0) {
            name.truncate(at);
        }
    }
    return name;
}

bool IsText(const QQuickItem* item) {
    return item->inherits("QQuickText");
}

bool IsEditable(const QQuickItem* item) {
    return item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

QList<QQuickItem*> PaintOrder(const QQuickItem* item) {
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

QString LinkAt(QQuickItem* text, const QPointF& local) {
    QString link;
    QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, local.x()),
                              Q_ARG(qreal, local.y()));
    return link;
}

bool HasTapHandler(const QQuickItem* item) {
    for (const QObject* child : item->children()) {
        if ((child->inherits("QQuickTapHandler") || child->inherits("QQuickDragHandler")) &&
            child->property("enabled").toBool()) {
            return true;
        }
    }
    return false;
}

bool HasPointerHandler(const QQuickItem* item) {
    for (const QObject* child : item->children()) {
        if (child->inherits("QQuickPointerHandler")) {
            return true;
        }
    }
    return false;
}

// Whether the item takes left presses itself. An item with a pointer handler reports every button
// as accepted (the handlers need the events); a hover handler alone lets presses pass, so there
// only the items that handle presses of their own count.
bool TakesPresses(const QQuickItem* item) {
    if (HasTapHandler(item)) {
        return true;
    }
    if (HasPointerHandler(item)) {
        return item->inherits("QQuickMouseArea") || IsEditable(item) || item->inherits("QQuickFlickable");
    }
    return (item->acceptedMouseButtons() & Qt::LeftButton) != 0;
}

// Whether the item itself takes a left press at the point of its own coordinates: a text only on
// a link.
bool TakesPress(QQuickItem* item, const QPointF& local) {
    if (IsText(item)) {
        return !LinkAt(item, local).isEmpty();
    }
    return TakesPresses(item);
}

// A control: an item that takes left presses somewhere (texts: on their links).
bool IsControl(QQuickItem* item) {
    if (IsText(item)) {
        return item->property("text").toString().contains(QLatin1String("<a "), Qt::CaseInsensitive);
    }
    return TakesPresses(item);
}

// The first point of each distinct link of a text, searched on a grid over the laid-out text.
QJsonArray Links(QQuickItem* text) {
    QJsonArray links;
    QSet<QString> seen;
    const QRectF bounds = text->boundingRect();
    for (qreal y = bounds.top() + 2; y < bounds.bottom(); y += 3) {
        for (qreal x = bounds.left() + 1; x < bounds.right(); x += 3) {
            const QString link = LinkAt(text, QPointF(x, y));
            if (link.isEmpty() || seen.contains(link)) {
                continue;
            }
            seen.insert(link);
            const QPointF scene = text->mapToScene(QPointF(x, y));
            QJsonObject entry{{"url", link}, {"press", QJsonArray{scene.x(), scene.y()}}};
            links.append(entry);
        }
    }
    return links;
}

// The shown lines of a text laid out on more than one line, as Qt Quick lays it out (the item's
// font, width and wrap mode); a line that ends a paragraph keeps its line break.
QJsonArray WrappedLines(const QQuickItem* text) {
    const int shown = text->property("lineCount").toInt();
    const auto wrap = static_cast<QTextOption::WrapMode>(text->property("wrapMode").toInt());
    if (shown < 2 || wrap == QTextOption::NoWrap || wrap == QTextOption::ManualWrap) {
        return {};
    }
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(text->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(wrap);
    document.setDefaultTextOption(option);
    const QString content = text->property("text").toString();
    // Text.PlainText is 0, Text.AutoText 2; the rest are marked up.
    const int format = text->property("textFormat").toInt();
    if (format == 0 || (format == 2 && !Qt::mightBeRichText(content))) {
        document.setPlainText(content);
    } else {
        document.setHtml(content);
    }
    document.setTextWidth(text->width());
    // The document lays its lines out when asked for its size.
    static_cast<void>(document.size());
    QJsonArray lines;
    for (QTextBlock block = document.begin(); block.isValid() && lines.size() < shown; block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount() && lines.size() < shown; ++i) {
            const QTextLine line = layout->lineAt(i);
            const bool endsParagraph = i + 1 == layout->lineCount() && block.next().isValid();
            lines.append(block.text().mid(line.textStart(), line.textLength()) +
                         (endsParagraph ? QStringLiteral("\n") : QString()));
        }
    }
    return lines;
}

void DescribeProperties(const QObject* object, QJsonObject& out) {
    const QMetaObject* meta = object->metaObject();
    std::vector<const char*> names(std::begin(kDescribingProperties), std::end(kDescribingProperties));
    names.insert(names.end(), std::begin(kColourPickerProperties), std::end(kColourPickerProperties));
    names.insert(names.end(), std::begin(kSceneCardProperties), std::end(kSceneCardProperties));
    for (const char* name : names) {
        if (meta->indexOfProperty(name) < 0) {
            continue;
        }
        const QVariant value = object->property(name);
        if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            continue;
        }
        const QJsonValue json = QJsonValue::fromVariant(value);
        if (!json.isNull() && !json.isUndefined()) {
            out.insert(QString::fromLatin1(name), json);
        }
    }
}

// Items whose drawing a shader-effect source below `item` hides (popups draw a blurred copy in
// their place). The visual tree is walked: items declared on the window are not its content
// item's QObject children.
void CollectHiddenSources(const QQuickItem* item, QSet<const QQuickItem*>& hidden) {
    if (item->inherits("QQuickShaderEffectSource") && item->property("hideSource").toBool()) {
        if (auto* source = item->property("sourceItem").value<QQuickItem*>()) {
            hidden.insert(source);
        }
    }
    for (const QQuickItem* child : item->childItems()) {
        CollectHiddenSources(child, hidden);
    }
}

// A text (shown or typed) or a loaded picture as it shows: the part of its painted rectangle (a text's laid-out lines)
// left by its clipping ancestors.
struct PaintedMark {
    QQuickItem* item;
    QRectF region;
    bool text;
};

bool PaintsMark(const QQuickItem* item) {
    if (IsText(item) || IsEditable(item)) {
        return !item->property("text").toString().trimmed().isEmpty();
    }
    return item->inherits("QQuickImage") && item->property("status").toInt() == 1;
}

// The texts and pictures under `item` that show, in paint order.
void CollectMarks(QQuickItem* item, qreal parentOpacity, const std::optional<QRectF>& clip,
                  const QSet<const QQuickItem*>& hidden, std::vector<PaintedMark>& marks) {
    const qreal opacity = parentOpacity * item->opacity();
    if (!item->isVisible() || hidden.contains(item) || opacity < kPaintedOpacity) {
        return;
    }
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (PaintsMark(item)) {
        const bool text = IsText(item) || IsEditable(item);
        const QRectF painted = text ? item->mapRectToScene(item->boundingRect()) : rect;
        const QRectF region = clip ? painted.intersected(*clip) : painted;
        if (!region.isEmpty()) {
            marks.push_back({item, region, text});
        }
    }
    std::optional<QRectF> childClip = clip;
    if (item->clip()) {
        childClip = clip ? clip->intersected(rect) : rect;
    }
    for (QQuickItem* child : PaintOrder(item)) {
        CollectMarks(child, opacity, childClip, hidden, marks);
    }
}

// More than a pixel's sliver in both directions (antialiased edges touch).
bool Overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.width() > 1 && common.height() > 1;
}

struct Walk {
    QQuickItem* contentItem = nullptr;
    QSet<const QQuickItem*> hiddenSources;
    QJsonArray items;
    int order = 0;

    void Visit(QQuickItem* item, const QString& parentKey, qreal parentOpacity, bool parentShown,
               const std::optional<QRectF>& clip, const QString& flickable) {
        if (!item->isVisible()) {
            return;
        }
        const qreal opacity = parentOpacity * item->opacity();
        const bool shown = parentShown && !hiddenSources.contains(item) && opacity > 0.0;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QString key = Key(item);

        QJsonObject entry{
            {"key", key},           {"parent", parentKey}, {"order", order++}, {"type", TypeName(item)},
            {"rect", Rect(rect)},   {"opacity", opacity},  {"shown", shown},   {"enabled", item->isEnabled()},
            {"clips", item->clip()}};
        if (!item->objectName().isEmpty()) {
            entry.insert("objectName", item->objectName());
        }
        if (QQmlContext* context = qmlContext(item)) {
            const QString id = context->nameForObject(item);
            if (!id.isEmpty()) {
                entry.insert("id", id);
            }
        }
        if (clip) {
            entry.insert("clip", Rect(*clip));
        }
        if (!flickable.isEmpty()) {
            entry.insert("flickable", flickable);
        }
        if (IsText(item) || IsEditable(item)) {
            entry.insert("text", item->property("text").toString());
            entry.insert("color", item->property("color").value<QColor>().name(QColor::HexArgb));
            entry.insert("content", Rect(item->mapRectToScene(item->boundingRect())));
        }
        if (IsText(item)) {
            const QJsonArray lines = WrappedLines(item);
            if (!lines.isEmpty()) {
                entry.insert("lines", lines);
            }
        }
        if (item->inherits("QQuickRectangle")) {
            entry.insert("fill", item->property("color").value<QColor>().name(QColor::HexArgb));
        }
        if (item->inherits("QQuickFlickable")) {
            entry.insert("isFlickable", true);
        }
        QJsonObject properties;
        DescribeProperties(item, properties);
        if (!properties.isEmpty()) {
            entry.insert("properties", properties);
        }
        if (item->isEnabled() && IsControl(item)) {
            entry.insert("control", true);
            if (IsText(item)) {
                QJsonArray links = Links(item);
                for (auto&& link : links) {
                    QJsonObject object = link.toObject();
                    const QJsonArray press = object.value("press").toArray();
                    QQuickItem* receiver =
                        ItemTreeProbe::ReceiverAt(contentItem, QPointF(press.at(0).toDouble(), press.at(1).toDouble()));
                    object.insert("receiver", receiver != nullptr ? Key(receiver) : QString());
                    link = object;
                }
                entry.insert("links", links);
            } else {
                QQuickItem* receiver = ItemTreeProbe::ReceiverAt(contentItem, rect.center());
                entry.insert("receiver", receiver != nullptr ? Key(receiver) : QString());
            }
        }
        items.append(entry);

        std::optional<QRectF> childClip = clip;
        if (item->clip()) {
            childClip = clip ? clip->intersected(rect) : rect;
        }
        const QString childFlickable = item->inherits("QQuickFlickable") ? key : flickable;
        for (QQuickItem* child : PaintOrder(item)) {
            Visit(child, key, opacity, shown, childClip, childFlickable);
        }
    }
};

}  // namespace

ItemTreeProbe* ItemTreeProbe::StartFromEnvironment(QObject* parent) {
    const char* folder = std::getenv("CORVANE_UI_PROBE");
    if (folder == nullptr || folder[0] == '\0') {
        return nullptr;
    }
    return new ItemTreeProbe(QString::fromLocal8Bit(folder), parent);
}

ItemTreeProbe::ItemTreeProbe(const QString& folder, QObject* parent) : QObject(parent), mFolder(folder) {
    connect(&mTimer, &QTimer::timeout, this, &ItemTreeProbe::Poll);
    mTimer.start(kPollIntervalMs);
}

QQuickItem* ItemTreeProbe::ReceiverAt(QQuickItem* item, const QPointF& scenePoint) {
    if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
        return nullptr;
    }
    const QPointF local = item->mapFromScene(scenePoint);
    const bool inside = item->contains(local);
    if (item->clip() && !inside) {
        return nullptr;
    }
    const QList<QQuickItem*> children = PaintOrder(item);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (QQuickItem* receiver = ReceiverAt(*child, scenePoint)) {
            return receiver;
        }
    }
    return inside && TakesPress(item, local) ? item : nullptr;
}

void ItemTreeProbe::Poll() {
    QFile request(mFolder + QStringLiteral("/request"));
    if (!request.exists() || !request.open(QIODevice::ReadOnly)) {
        return;
    }
    const QString sequence = QString::fromUtf8(request.readAll()).trimmed();
    request.close();
    request.remove();
    Dump(sequence);
}

void ItemTreeProbe::Dump(const QString& sequence) {
    QJsonArray windows;
    int number = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        if (quickWindow != nullptr && quickWindow->isVisible()) {
            windows.append(DescribeWindow(quickWindow, number++));
        }
    }
    QSaveFile tree(mFolder + QStringLiteral("/tree.json"));
    if (tree.open(QIODevice::WriteOnly)) {
        tree.write(
            QJsonDocument(QJsonObject{{"sequence", sequence}, {"windows", windows}}).toJson(QJsonDocument::Compact));
        tree.commit();
    }
    QSaveFile done(mFolder + QStringLiteral("/done"));
    if (done.open(QIODevice::WriteOnly)) {
        done.write(sequence.toUtf8());
        done.commit();
    }
}

std::vector<ItemTreeProbe::CoveredText> ItemTreeProbe::CoveredTexts(QQuickWindow* window) {
    QSet<const QQuickItem*> hidden;
    CollectHiddenSources(window->contentItem(), hidden);
    std::vector<PaintedMark> marks;
    CollectMarks(window->contentItem(), 1.0, std::nullopt, hidden, marks);
    std::vector<CoveredText> covered;
    for (auto text = marks.begin(); text != marks.end(); ++text) {
        if (!text->text) {
            continue;
        }
        for (auto above = std::next(text); above != marks.end(); ++above) {
            if (Overlap(text->region, above->region) && !text->item->isAncestorOf(above->item) &&
                !above->item->isAncestorOf(text->item)) {
                covered.push_back({text->item, above->item});
            }
        }
    }
    return covered;
}

QJsonObject ItemTreeProbe::DescribeWindow(QQuickWindow* window, int number) {
    // Uncompressed: the picture is written after every step of a walk.
    const QString picture = QStringLiteral("window-%1.bmp").arg(number);
    window->grabWindow().save(mFolder + QLatin1Char('/') + picture);
    Walk walk;
    walk.contentItem = window->contentItem();
    CollectHiddenSources(window->contentItem(), walk.hiddenSources);
    walk.Visit(window->contentItem(), QString(), 1.0, true, std::nullopt, QString());
    QHash<QString, QJsonArray> covers;
    for (const CoveredText& covered : CoveredTexts(window)) {
        covers[Key(covered.text)].append(Key(covered.cover));
    }
    for (auto&& value : walk.items) {
        QJsonObject entry = value.toObject();
        const auto found = covers.constFind(entry.value("key").toString());
        if (found != covers.constEnd()) {
            entry.insert("coveredBy", *found);
            value = entry;
        }
    }
    const QRect geometry = window->geometry();
    return QJsonObject{{"title", window->title()},
                       {"type", TypeName(window)},
                       {"geometry", QJsonArray{geometry.x(), geometry.y(), geometry.width(), geometry.height()}},
                       {"devicePixelRatio", window->devicePixelRatio()},
                       {"picture", picture},
                       {"items", walk.items}};
}

}  // namespace Corvane
