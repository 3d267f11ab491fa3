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
    }
    EXPECT_FALSE(DragALightsDroplet(*tree, kGreenOnTheWheel).empty());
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
