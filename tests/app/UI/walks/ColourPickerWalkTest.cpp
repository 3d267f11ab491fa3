// The colour picker: the wheel's colours reach the droplets, a palette and a light, on the software
// renderer and on OpenGL.

#include "common/walk/ColourPickerFixture.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <optional>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

class ColourPickerWalkTest : public ColourPickerFixture {
protected:
    // Scenes, the create-scene card: the lights' droplets open where the wheel shows their colours;
    // a light's droplet dragged onto the wheel's green turns the lamp that green.
    void ColourALight();
};

void ColourPickerWalkTest::ColourALight() {
    const Locator addScene = Type("ITEM_ButtonAddScene");
    ASSERT_TRUE(WalkTo({"Scenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, addScene, {}, {}, {}}));
    auto tree = WalkTo({"ScenePicker", {Click(addScene)}, Picker("OpenNew"), {}, {}, OverThePicker()});
    ASSERT_TRUE(tree);
    tree = LookUntil([&](const ItemTree& t) { return !Droplets(t).empty(); });
    ASSERT_TRUE(tree);
    // The lights' droplets sit where the wheel has their colours: the droplet's colour is the
    // wheel's under it and has its lamp's chromaticity. The fixture's lamps 1 and 2 have one
    // colour and share a group droplet.
    const TreeItem* lightDroplet = nullptr;
    std::string lightId;
    for (const TreeItem* droplet : Droplets(*tree)) {
        const std::string linkId = droplet->properties.value("linkId").toString().toStdString();
        const bool group = linkId.rfind("group", 0) == 0;
        ExpectTheWheelsColour(*droplet, *tree, "light droplet " + linkId);
        const std::optional<QPointF> lamp = LampXY(group ? "1" : linkId);
        ASSERT_TRUE(lamp) << "no lamp for the droplet " << linkId;
        const QPointF placed = ChromaticityOf(ColourOf(*droplet));
        EXPECT_LE(QLineF(*lamp, placed).length(), kLocatedTolerance)
            << "the droplet " << linkId << " is at xy (" << placed.x() << ", " << placed.y() << "), its lamp at ("
            << lamp->x() << ", " << lamp->y() << ")";
        if (lightDroplet == nullptr && !group) {
            lightDroplet = droplet;
            lightId = linkId;
        }
    }
    ASSERT_NE(lightDroplet, nullptr) << "no droplet of a single light";

    const ItemTree beforeDrag = *tree;
    const QPointF grip(0, -lightDroplet->rect.height() / 2);
    const QPointF target = OnWindow(beforeDrag, kGreenOnTheWheel);
    ASSERT_TRUE(Drag(beforeDrag, Tip(*lightDroplet) + grip, target + grip));
    const auto droppedAtTarget = [&](const ItemTree& t) -> const TreeItem* {
        for (const TreeItem* droplet : Droplets(t)) {
            if (QLineF(Tip(*droplet), target).length() <= 2.0)
                return droplet;
        }
        return nullptr;
    };
    tree = LookUntil([&](const ItemTree& t) { return droppedAtTarget(t) != nullptr; });
    ASSERT_TRUE(tree) << "the dragged droplet is not at the wheel's green";
    SavePicture(*tree, "ScenePickerDragged");
    ExpectTheWheelsColour(*droppedAtTarget(*tree), beforeDrag, "dragged droplet");

    // The lamp takes the colour the wheel shows there.
    const QPointF wanted = ChromaticityOf(PictureAt(OnWheel(beforeDrag, target)));
    std::optional<QPointF> lamp;
    WaitUntil(
        [&] {
            lamp = LampXY(lightId);
            return lamp && QLineF(*lamp, wanted).length() <= kChromaticityTolerance;
        },
        10s);
    ASSERT_TRUE(lamp) << "the simulator has no light " << lightId;
    EXPECT_LE(QLineF(*lamp, wanted).length(), kChromaticityTolerance)
        << "the lamp is at xy (" << lamp->x() << ", " << lamp->y() << "), the wheel's colour at (" << wanted.x() << ", "
        << wanted.y() << ")";
    PointerAway(*tree);
}

TEST_P(ColourPickerWalkTest, APaletteTakesTheWheelsColours) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    PickAPalette();
}

TEST_P(ColourPickerWalkTest, ALampTakesTheWheelsColour) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ColourALight();
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ColourPickerWalkTest,
                         ::testing::Values(Walk{"EnglishColourPickerSoftware", 0, 0, true},
                                           Walk{"EnglishColourPickerOpenGL", 0, 0, false},
                                           Walk{"GermanColourPickerSoftware", 2, 0, true}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk
