#pragma once

#include "common/program/RemoteClient.h"
#include "common/walk/ScreenWalkFixture.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QPointF>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test::walk {

// The wheel is 312 × 312 in the picker's own coordinates; its usable disc has the radius 154.
constexpr double kWheelSize = 312;
// How far (largest channel difference) a droplet's colour may be from the wheel's picture at its
// tip, and from what the window shows there (scaled and filtered by the renderer).
constexpr int kPictureTolerance = 12;
constexpr int kShownTolerance = 24;
// How far a lamp's chromaticity may be from the one of the colour the droplet shows.
constexpr double kChromaticityTolerance = 0.01;
// How far the chromaticity of the wheel's pixel that a light's droplet opens on may be from the
// lamp's (the wheel has one pixel per few thousandths of chromaticity near its centre).
constexpr double kLocatedTolerance = 0.02;
// Points of the wheel's picture: its right is red, its bottom green (saturated, well inside the rim).
inline const QPointF kRedOnTheWheel(290, 156);
inline const QPointF kGreenOnTheWheel(156, 290);

// The largest channel difference of two colours.
int ColourDistance(const QColor& a, const QColor& b);
std::string ColourText(const QColor& colour);

// The walks through the colour picker: the program on its renderer with its main menu shown, the
// entertainment area linked to the zone of its lights (the scene page shows the bridge's scene
// cards with the create-scene card), and the hands and eyes of the picker's wheel and droplets.
class ColourPickerFixture : public ScreenWalkFixture {
protected:
    void SetUp() override;

    // The simulator's version 2 id of one of its fixture's resources (a name-based UUID).
    static std::string SimulatorResourceId(const std::string& kind, const std::string& key);

    void EditConfiguration(rapidjson::Document& config) override;

    static Locator Picker(const char* state);
    // The picker lies over the whole window, its title strip included, and takes presses there.
    static std::vector<Exemption> OverThePicker();

    // Runs a row of the walk: its clicks, then what it shows, its controls and texts checked.
    std::optional<ItemTree> WalkTo(const WalkedScreen& screen,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The window's point over a point of the wheel's picture, and back.
    static QPointF OnWindow(const ItemTree& tree, const QPointF& onWheel);
    static QPointF OnWheel(const ItemTree& tree, const QPointF& onWindow);
    // The wheel picture's own pixel under a point of the wheel.
    QColor PictureAt(const QPointF& onWheel) const;
    static QColor ShownAt(const ItemTree& tree, const QPointF& onWindow);
    // Whether the window paints the wheel's picture (a busy renderer shows it a while after the
    // picker opens): most points of a ring round its centre show the picture's colours (droplets
    // cover a few).
    bool WheelPainted(const ItemTree& tree) const;

    static std::vector<const TreeItem*> Droplets(const ItemTree& tree);
    // A droplet's tip (its bottom centre) in the window.
    static QPointF Tip(const TreeItem& droplet);
    static QColor ColourOf(const TreeItem& droplet);

    // A droplet's colour is the wheel's under its tip: the picture's pixel there, and what the
    // window showed there before the droplet came.
    void ExpectTheWheelsColour(const TreeItem& droplet, const ItemTree& shownBefore, const std::string& what);

    // A click on the wheel as the user makes it: the pointer comes in over the wheel, then clicks.
    bool ClickOnTheWheel(const ItemTree& tree, const QPointF& onWheel);

    // The user palettes of config.json: per palette its colours up to the first black one, with
    // their places on the wheel (fractions of its size).
    QJsonArray PalettesText() const;
    std::vector<std::vector<std::pair<QColor, QPointF>>> StoredPalettes() const;

    // In the open picker `tree`, the droplet of the first light of its own (not of a group of
    // lights) dragged onto a point of the wheel: the droplet shows the wheel's colour there and the
    // lamp takes it. The light's id; empty (with a failure) when the picker shows no such droplet or
    // the droplet or the lamp did not follow.
    std::string DragALightsDroplet(const ItemTree& tree, const QPointF& onWheel);

    // The chromaticity of a light (by either of its ids) as the simulator holds it.
    std::optional<QPointF> LampXY(const std::string& id) const;
    static QPointF ChromaticityOf(const QColor& colour);

    // The program on its renderer, connected, its main menu shown.
    void StartAtTheMainMenu();
    // Music, "+" under the palettes, a click on the wheel's red and one on its green, Save: two
    // droplets in those colours, the preview bar from red to green, and one new palette in
    // config.json with the wheel's colours at the clicked points.
    void PickAPalette();

    QImage wheelPicture;
    std::unique_ptr<RemoteClient> remote;
};

}  // namespace corvane::test::walk
