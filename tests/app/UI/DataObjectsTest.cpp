#include <gtest/gtest.h>

#include <QVariant>

#include <cmath>

#include "Source/UI/AdapterDataObject.h"
#include "Source/UI/AreaDataObject.h"
#include "Source/UI/AudioDeviceDataObject.h"
#include "Source/UI/BridgeDataObject.h"
#include "Source/UI/CaptureOptionDataObject.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::AreaDataObject;
using Corvane::BridgeDataObject;
using Names = std::vector<std::string>;

namespace {

AreaDataObject* MakeArea(int index, bool enabled, float brightness) {
    return new AreaDataObject(index, "group-1", "Living room", enabled, 3, brightness, 1.0f, "", false, false);
}

}  // namespace

TEST(UiDataObjects, AreaWrittenFromQmlCountsAsUserChange) {
    std::unique_ptr<AreaDataObject> area(MakeArea(0, false, 0.5f));
    TestQt::SignalRecorder recorder(area.get());

    ASSERT_TRUE(area->setProperty("groupBrightness", 0.5f));
    ASSERT_TRUE(area->setProperty("enabled", false));
    EXPECT_TRUE(recorder.Names().empty()) << "an unchanged value reports nothing, not even the DoUpdate signal";

    area->setProperty("enabled", true);
    area->setProperty("groupBrightness", 0.75f);
    EXPECT_EQ(recorder.Names(), (Names{"EnabledChanged", "EnabledChangedDoUpdate", "GroupBrightnessChanged",
                                       "GroupBrightnessChangedDoUpdate"}));
    EXPECT_FLOAT_EQ(area->property("groupBrightness").toFloat(), 0.75f);
}

TEST(UiDataObjects, AreaProgramSettersReportDoUpdateOnlyWhenAsked) {
    AreaDataObject area;
    TestQt::SignalRecorder recorder(&area);
    area.SetEnabled(true, false);
    area.SetGroupBrightness(0.2f, false);
    area.SetStreamingBrightness(NAN);
    area.SetStreamingBrightness(NAN);
    EXPECT_EQ(recorder.Names(), (Names{"EnabledChanged", "GroupBrightnessChanged", "StreamingBrightnessChanged",
                                       "StreamingBrightnessChanged"}));
}

TEST(UiDataObjects, AreaAssignmentCopiesEveryFieldAndReportsUserChangeOnlyForBrightness) {
    AreaDataObject selected;
    std::unique_ptr<AreaDataObject> other(new AreaDataObject(2, "group-2", "Office", true, 5, 0.4f, 2.0f, "Other app",
                                                             true, true));
    EXPECT_EQ(selected.GetIndex(), -1);
    EXPECT_FALSE(selected == *other);

    TestQt::SignalRecorder recorder(&selected);
    selected = *other;
    EXPECT_TRUE(selected == *other);
    EXPECT_EQ(selected.GetGroupId(), "group-2");
    EXPECT_EQ(recorder.Names(),
              (Names{"IndexChanged", "NameChanged", "GroupBrightnessChanged", "GroupBrightnessChangedDoUpdate",
                     "StreamingBrightnessChanged", "EnabledChanged", "LightsChanged", "OwnerChanged",
                     "DynamicEnabledChanged"}));

    recorder.Clear();
    selected = *other;
    EXPECT_TRUE(recorder.Names().empty());
}

TEST(UiDataObjects, AreaEqualityCountsTheGroupId) {
    std::unique_ptr<AreaDataObject> a(MakeArea(1, true, 0.3f));
    std::unique_ptr<AreaDataObject> b(MakeArea(1, true, 0.3f));
    EXPECT_TRUE(*a == *b);
    b->SetGroupId("another");
    EXPECT_FALSE(*a == *b);
}

TEST(UiDataObjects, BridgesAreEqualByIdAndAssignmentReportsEachChangedField) {
    BridgeDataObject a("021234fffe000001", "Hall", true, false);
    BridgeDataObject b("021234fffe000001", "Kitchen", false, true);
    EXPECT_TRUE(a == b);

    BridgeDataObject selected;
    TestQt::SignalRecorder recorder(&selected);
    selected = b;
    EXPECT_EQ(recorder.Names(), (Names{"IDChanged", "NameChanged", "BusyChanged"}));
    selected.setProperty("name", "Kitchen");
    EXPECT_EQ(recorder.Count("NameChanged"), 1u);
}

TEST(UiDataObjects, ListRowsWrittenFromQmlAlwaysNotify) {
    Corvane::AudioDeviceDataObject device("Output", "qrc:/icon.png");
    Corvane::AdapterDataObject adapter(2, "CPU and GPU");
    TestQt::SignalRecorder deviceSignals(&device);
    TestQt::SignalRecorder adapterSignals(&adapter);

    device.setProperty("title", "Output");
    device.setProperty("title", "Output");
    adapter.setProperty("adapterId", QVariant::fromValue<uint32_t>(2));
    EXPECT_EQ(deviceSignals.Count("TitleChanged"), 2u);
    EXPECT_EQ(adapterSignals.Names(), (Names{"IdChanged"}));
    EXPECT_EQ(adapter.property("adapterId").value<uint32_t>(), 2u);
}

TEST(UiDataObjects, CaptureOptionTitleIsReadOnly) {
    Corvane::CaptureOptionDataObject option("Games Default");
    EXPECT_FALSE(option.setProperty("title", "Other"));
    EXPECT_EQ(option.property("title").toString(), "Games Default");
}
