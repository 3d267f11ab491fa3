#include "qirstream/effects/CurveAnimation.h"
#include "qirstream/effects/CurveData.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace qirstream;

namespace {

PointListPtr points(std::initializer_list<std::pair<double, double>> xy)
{
    auto list = std::make_shared<PointList>();
    for (const auto& [x, y] : xy) {
        list->push_back(std::make_shared<Point>(x, y));
    }
    return list;
}

Nullable<double> some(double value)
{
    Nullable<double> result;
    result.set_value(value);
    return result;
}

Nullable<CurveOptions> options(double factor, Nullable<double> clipMin, Nullable<double> clipMax)
{
    Nullable<CurveOptions> result;
    result.set_value(CurveOptions(factor, clipMin, clipMax));
    return result;
}

std::vector<std::pair<double, double>> xy_of(const CurveData& curve)
{
    std::vector<std::pair<double, double>> result;
    for (const PointPtr& point : *curve.GetPoints()) {
        result.emplace_back(point->GetX(), point->GetY());
    }
    return result;
}

struct ValueCase {
    double x;
    double value;
};

void expect_values(CurveData& curve, std::initializer_list<ValueCase> cases)
{
    for (const ValueCase& c : cases) {
        EXPECT_DOUBLE_EQ(curve.GetValue(c.x), c.value) << "at " << c.x;
    }
}

TEST(CurveDataTest, ValuesLengthAndOptions)
{
    CurveData plain(points({{0, 0}, {1000, 1}}), {});
    expect_values(plain, {{-10, 0}, {0, 0}, {500, 0.5}, {1000, 1}, {1500, 1}});
    EXPECT_DOUBLE_EQ(plain.GetLength(), 1001);

    CurveData scaled(points({{0, 0}, {1000, 1}}), options(2, {}, some(1.5)));
    expect_values(scaled, {{250, 0.5}, {900, 1.5}, {1000, 1}, {0, 0}});

    CurveData crossed(points({{0, 0}, {1000, 1}}), options(1, some(0.6), some(0.4)));
    expect_values(crossed, {{1, 0.4}, {500, 0.4}, {999, 0.4}});

    CurveData jump(points({{0, 0}, {500, 1}, {500, 3}, {1000, 3}}), {});
    expect_values(jump, {{500, 3}, {499.999, 0.999998}});

    CurveData single(points({{300, 0.3}}), {});
    expect_values(single, {{-1, 0.3}, {300, 0.3}, {5000, 0.3}});
    EXPECT_DOUBLE_EQ(single.GetLength(), 1);
}

TEST(CurveDataTest, StepValues)
{
    CurveData curve(points({{0, 0}, {500, 1}, {1000, 2}}), {});
    const ValueCase cases[] = {{499, 0}, {500, 1}, {999, 1}, {1000, 2}};
    for (const ValueCase& c : cases) {
        EXPECT_EQ(curve.GetStepValue(c.x), c.value) << c.x;
    }
    auto point = curve.GetPointAt(250);
    EXPECT_EQ(point->GetX(), 250);
    EXPECT_DOUBLE_EQ(point->GetY(), 0.5);
}

TEST(CurveDataTest, EmptyCurveGivesZeroAndLengthZero)
{
    CurveData empty;
    EXPECT_EQ(empty.GetValue(10), 0.0);
    EXPECT_EQ(empty.GetStepValue(10), 0.0);
    EXPECT_EQ(empty.GetLength(), 0.0);
    EXPECT_FALSE(empty.FindSegment(1).has_value());
}

TEST(CurveDataTest, SegmentSearchSurvivesJumpsAndShrinkingPointLists)
{
    CurveData curve(points({{0, 0}, {100, 1}, {200, 2}, {300, 3}, {400, 4}}), {});
    for (double x = 0; x < 400; x += 10) {
        EXPECT_DOUBLE_EQ(curve.GetValue(x), x / 100) << x;
    }
    EXPECT_EQ(curve.FindSegment(390), 3u);
    EXPECT_EQ(curve.FindSegment(50), 0u); // back before the cached segment
    EXPECT_EQ(curve.FindSegment(250), 2u);
    EXPECT_FALSE(curve.FindSegment(-1).has_value());
    curve.SetPoints(points({{0, 0}, {10, 1}}));
    EXPECT_DOUBLE_EQ(curve.GetValue(5), 0.5);
    EXPECT_TRUE(curve.IsInSegment(1, 20));
    EXPECT_FALSE(curve.IsInSegment(2, 20));
}

TEST(CurveDataTest, AppendShiftsByTheEndX)
{
    CurveData other(points({{0, 5}, {100, 6}}), {});
    CurveData curve(points({{0, 0}, {1000, 1}}), {});
    curve.Append(other);
    EXPECT_EQ(xy_of(curve), (std::vector<std::pair<double, double>>{{0, 0}, {1000, 1}, {1000, 5}, {1100, 6}}));
    CurveData empty;
    empty.Append(other);
    EXPECT_EQ(xy_of(empty), (std::vector<std::pair<double, double>>{{0, 5}, {100, 6}}));
    CurveData self(points({{0, 1}, {10, 2}}), {});
    self.Append(self);
    EXPECT_EQ(xy_of(self), (std::vector<std::pair<double, double>>{{0, 1}, {10, 2}, {10, 1}, {20, 2}}));
}

TEST(CurveDataTest, AddPointWithToleranceDropsPointsOnTheLine)
{
    struct Case {
        double middleY;
        double tolerance;
        std::size_t count;
    };
    const Case cases[] = {{0.5, 0.01, 2}, {0.6, 0.01, 3}, {0.5, 0.0, 2}, {0.5, -1.0, 3}};
    for (const Case& c : cases) {
        CurveData curve(points({{0, 0}, {100, c.middleY}}), {});
        curve.AddPoint(std::make_shared<Point>(200, 1), c.tolerance);
        EXPECT_EQ(curve.GetPoints()->size(), c.count) << c.middleY << " " << c.tolerance;
    }
    CurveData one(points({{0, 0}}), {});
    one.AddPoint(std::make_shared<Point>(1, 0), 100);
    EXPECT_EQ(one.GetPoints()->size(), 2u);
}

TEST(CurveDataTest, SharingRules)
{
    auto list = points({{0, 0}, {10, 1}});
    CurveData built(list, {});
    built.AddPoint(std::make_shared<Point>(20, 2));
    EXPECT_EQ(list->size(), 2u); // built from the list: its own list
    CurveData copy(built);
    copy.AddPoint(std::make_shared<Point>(30, 3));
    EXPECT_EQ(built.GetPoints()->size(), 4u); // a copy shares the list
    (*list)[0]->SetY(9);
    EXPECT_EQ(built.GetValue(-1), 9); // points are shared objects
}

TEST(CurveDataTest, JsonForm)
{
    CurveData curve(points({{0, 0}, {1000, 1}}), {});
    EXPECT_EQ(effects_test::to_json(curve), R"({"type":"qirstream.CurveData","Points":[)"
                                            R"({"type":"qirstream.Point","X":0,"Y":0},)"
                                            R"({"type":"qirstream.Point","X":1000,"Y":1}]})");
    EXPECT_EQ(effects_test::to_json(CurveData()), R"({"type":"qirstream.CurveData","Points":[]})");

    CurveOptions opts(2, {}, some(0.8));
    EXPECT_EQ(effects_test::to_json(opts), R"({"type":"qirstream.CurveOptions","MultiplyFactor":2,"ClipMax":0.8})");
    CurveOptions readOpts(5, some(1), some(2));
    const JSONNode optionsNode = JSONNode::parse(R"({"type":"qirstream.CurveOptions"})");
    readOpts.Deserialize(&optionsNode);
    EXPECT_EQ(readOpts.GetMultiplyFactor(), 1);
    EXPECT_FALSE(readOpts.GetClipMin().has_value());
    EXPECT_FALSE(readOpts.GetClipMax().has_value());

    CurveData target(points({{0, 1}, {1, 2}, {2, 3}}), options(3, some(0), {}));
    CurveData sharer(target);
    const JSONNode node = JSONNode::parse(
        R"({"Options":{"MultiplyFactor":2,"ClipMin":0.1},"Points":[{"X":5,"Y":0.5},7]})");
    target.Deserialize(&node);
    EXPECT_EQ(xy_of(target), (std::vector<std::pair<double, double>>{{5, 0.5}, {0, 0}}));
    EXPECT_EQ(xy_of(sharer), xy_of(target));
    ASSERT_TRUE(target.GetOptions().has_value());
    EXPECT_EQ(target.GetOptions().get_value().GetMultiplyFactor(), 2);
    EXPECT_TRUE(target.GetOptions().get_value().GetClipMin().has_value());

    const JSONNode bare = JSONNode::parse(R"({"type":"qirstream.CurveData"})");
    target.Deserialize(&bare);
    EXPECT_FALSE(target.HasPoints());
    EXPECT_FALSE(target.GetOptions().has_value());
}

TEST(NullableTest, ClearResetsTheStoredValue)
{
    Nullable<double> number = some(4);
    number.clear_value();
    EXPECT_FALSE(number.has_value());
    EXPECT_EQ(number.get_value(), 0.0);
    Nullable<CurveOptions> opts = options(3, some(1), {});
    opts.clear_value();
    EXPECT_EQ(opts.get_value().GetMultiplyFactor(), 0.0);
    EXPECT_FALSE(opts.get_value().GetClipMin().has_value());
}

TEST(CurveAnimationTest, PlaysAndRepeatsTheCurve)
{
    CurveAnimation animation(points({{0, 0}, {1000, 1}}), {}, 1);
    EXPECT_DOUBLE_EQ(animation.GetTotalLength(), 2002);
    animation.SetMarker(1500);
    EXPECT_DOUBLE_EQ(animation.GetMarker(), 499);
    EXPECT_DOUBLE_EQ(animation.GetValue(), 0.499);
    animation.SetMarker(2001);
    EXPECT_TRUE(animation.IsPlaying());
    animation.SetMarker(2002);
    EXPECT_FALSE(animation.IsPlaying());

    CurveAnimation once(points({{0, 0}, {1000, 1}}), {});
    once.SetMarker(1001);
    EXPECT_FALSE(once.IsPlaying());
    EXPECT_EQ(once.GetValue(), 1);
}

TEST(CurveAnimationTest, JsonWithoutRepeatTimesIsEndless)
{
    auto read = effects_test::from_json<CurveAnimation>(R"({"type":"qirstream.CurveAnimation","CurveData":)"
                                                        R"({"type":"qirstream.CurveData","Points":[{"X":0,"Y":0},)"
                                                        R"({"X":100,"Y":1}]}})");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEndless());
    EXPECT_EQ(effects_test::to_json(*read), R"({"type":"qirstream.CurveAnimation","CurveData":)"
                                            R"({"type":"qirstream.CurveData","Points":[)"
                                            R"({"type":"qirstream.Point","X":0,"Y":0},)"
                                            R"({"type":"qirstream.Point","X":100,"Y":1}]}})");
    read->SetMarker(151);
    EXPECT_DOUBLE_EQ(read->GetValue(), 0.5);
}

TEST(CurveAnimationTest, EmptyCurveLeavesTheValueAndNeverFails)
{
    auto read = effects_test::from_json<CurveAnimation>(R"({"type":"qirstream.CurveAnimation"})");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEndless());
    read->SetValue(0.25);
    read->SetMarker(100);
    EXPECT_EQ(read->GetValue(), 0.25);

    CurveAnimation finite(points({}), {}, 2);
    EXPECT_FALSE(finite.IsPlaying());
}

TEST(CurveAnimationTest, CloneSharesThePointList)
{
    CurveAnimation animation(points({{0, 0}, {1000, 1}}), {});
    auto clone = std::dynamic_pointer_cast<CurveAnimation>(animation.Clone());
    ASSERT_NE(clone, nullptr);
    clone->AddPoint(std::make_shared<Point>(2000, 0));
    clone->SetMarker(1500);
    animation.SetMarker(1500);
    EXPECT_DOUBLE_EQ(clone->GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(animation.GetValue(), 0.5);
}

} // namespace
