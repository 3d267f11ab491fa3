// corvane-shot [--lang <code>] <screen> <out.png> | --list
// Opens one QML screen of the program with fake view models under the current display, waits
// until it has settled and saves a picture of its window. Prints the time from process start to
// the window's first frame. The texts show in English, or in the language given, through the
// catalogues the program installs.

#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Source/UI/Quick/ItemTreeProbe.h"
#include "Source/UI/TranslationLoader.h"
#include "tools/corvane-shot/FakeQmlContext.h"
#include "tools/corvane-shot/ShotScreens.h"

namespace {

// Milliseconds since this process started (from /proc/self/stat and the boot-time clock).
double MillisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto closing = content.rfind(')');
    if (closing == std::string::npos) {
        return -1;
    }
    std::istringstream fields(content.substr(closing + 2));
    std::string field;
    unsigned long long startTicks = 0;
    // Field 22 (starttime); fields after the name start at 3.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            startTicks = std::stoull(field);
        }
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Prints every shown text of the window that is still a source text ("L-..."): such a text has no
// English entry in the catalogues or is not passed through translation; and every shown text that
// its room cuts short (an ellipsis or lines beyond its maximum).
void ReportSourceTexts(const QQuickItem* item) {
    if (item == nullptr || !item->isVisible() || item->opacity() <= 0) {
        return;
    }
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString) {
        const QString shown = text.toString();
        static const QRegularExpression sourceText("(^|[>\\s])L-\\S");
        if (sourceText.match(shown).hasMatch()) {
            std::fprintf(stderr, "source text shown: %s\n", qPrintable(shown));
        }
    }
    if (item->property("truncated").toBool()) {
        std::fprintf(stderr, "text cut short: %s\n", qPrintable(text.toString()));
    }
    for (const QQuickItem* child : item->childItems()) {
        ReportSourceTexts(child);
    }
}

// Prints every shown text that a picture or another text is painted over.
void ReportCoveredTexts(QQuickWindow* window) {
    for (const auto& [text, cover] : Corvane::ItemTreeProbe::CoveredTexts(window)) {
        const QVariant coverText = cover->property("text");
        std::fprintf(stderr, "text covered: %s under %s %s\n", qPrintable(text->property("text").toString()),
                     cover->metaObject()->className(),
                     qPrintable(coverText.isValid() ? coverText.toString() : cover->property("source").toString()));
    }
}

int Usage() {
    std::fprintf(stderr, "usage: corvane-shot [--lang <code>] <screen> <out.png>\n       corvane-shot --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The list needs no display.
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& screen : CorvaneShot::AllShotScreens()) {
            std::printf("%s\n", qPrintable(screen.name));
        }
        return 0;
    }
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString language = "en";
    if (args.size() == 4 && args[0] == "--lang") {
        language = args[1];
        args = args.mid(2);
    }
    if (args.size() != 2) {
        return Usage();
    }
    Corvane::TranslationLoader translations;
    translations.Load(language.toStdString());
    translations.Install();
    const CorvaneShot::ShotScreen* screen = CorvaneShot::FindShotScreen(args[0]);
    if (screen == nullptr) {
        std::fprintf(stderr, "unknown screen \"%s\" (see --list)\n", qPrintable(args[0]));
        return 2;
    }
    const QString outPath = args[1];

    QQmlEngine engine;
    CorvaneShot::FakeQmlContext fakes(engine);
    fakes.Tarvo()->setProperty("appLang", language);

    QQuickWindow* window = nullptr;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickView> view;
    QQmlComponent component(&engine, QUrl(screen->url));
    std::fprintf(stderr, "engine ready %.0f ms after process start\n", MillisecondsSinceProcessStart());
    QObject* created = component.create();
    if (created == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    std::fprintf(stderr, "screen created %.0f ms after process start\n", MillisecondsSinceProcessStart());
    if (auto* asWindow = qobject_cast<QQuickWindow*>(created)) {
        window = asWindow;
        root.reset(created);
    } else {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setColor(Qt::black);
        view->setContent(QUrl(screen->url), &component, created);
        view->resize(screen->itemSize.isValid() ? screen->itemSize : QSize(704, 720));
        window = view.get();
    }
    // Statements beginning "later:" run once the window has shown its first frames (for popups
    // that take a picture of what they cover).
    QStringList laterStatements;
    for (const QString& statement : screen->setup) {
        if (statement.startsWith("later:")) {
            laterStatements.append(statement.mid(6));
            continue;
        }
        const QString error = fakes.Evaluate(statement, created);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(error));
            return 1;
        }
    }

    bool firstFrame = true;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!firstFrame) {
            return;
        }
        firstFrame = false;
        std::fprintf(stderr, "first frame %.0f ms after process start\n", MillisecondsSinceProcessStart());
        QTimer::singleShot(laterStatements.isEmpty() ? 0 : 700, window, [&] {
            for (const QString& statement : laterStatements) {
                const QString error = fakes.Evaluate(statement, created);
                if (!error.isEmpty()) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(error));
                }
            }
        });
        // Let the opening animations settle before taking the picture.
        QTimer::singleShot(laterStatements.isEmpty() ? 900 : 1600, window, [&] {
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(outPath)) {
                std::fprintf(stderr, "could not save %s\n", qPrintable(outPath));
                app.exit(1);
                return;
            }
            std::printf("%s: %dx%d\n", qPrintable(outPath), image.width(), image.height());
            ReportSourceTexts(window->contentItem());
            ReportCoveredTexts(window);
            app.exit(0);
        });
    });
    window->show();
    return app.exec();
}
