import QtQuick
import "../Fonts"
import "../Items"
import "../Util/Util.js" as Util
import "../Util/Links.js" as Links

// Step 3: choosing the entertainment area to sync.
ONBOARD_Page {
    id: root
    property bool onboarding: true
    signal done()
    readonly property int areaCount: typeof modelEntertainmentArea === "undefined" || !modelEntertainmentArea ? 0 : modelEntertainmentArea.length

    Column {
        x: 22
        y: 30
        spacing: 8
        ONBOARD_Title {
            text: qsTr("L-<font face='%1'>Choose</font> an entertainment area").arg(Fonts.fontBold.zvname)
        }
        Text {
            text: qsTr("L-You can always switch between areas later")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Text {
            objectName: "areaCount"
            text: root.areaCount === 0 ? qsTr("L-No areas found")
                : root.areaCount === 1 ? qsTr("L-1 entertainment area found")
                : qsTr("L-%1 entertainment areas found").arg(root.areaCount)
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 12
        }
    }
    GridView {
        id: grid
        visible: root.areaCount > 0
        x: 22
        y: 140
        width: 355
        height: 220
        cellWidth: 176
        cellHeight: 96
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: modelEntertainmentArea
        delegate: ITEM_DailyUI_EntertainmentArea {
            required property var modelData
            index: modelData.index
            name: modelData.name
            lights: modelData.enabled
            owner: modelData.owner ? modelData.owner : ""
            current: tarvo.selectedArea !== null && tarvo.selectedArea.index === modelData.index
            notifVisualParent: root
            notifMoveToCheck: grid.contentY
            onSelected: {
                tarvo.selectedArea = modelData
                root.done()
            }
        }
        Rectangle {
            visible: root.areaCount > 4
            parent: grid
            anchors.right: parent.right
            width: 4
            radius: 2
            color: "#3e3e3e"
            height: grid.visibleArea.heightRatio * grid.height
            y: grid.visibleArea.yPosition * grid.height
        }
    }
    Text {
        id: noAreas
        visible: root.areaCount === 0
        x: 22
        y: 140
        width: 355
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.5)'>Entertainment areas can be set up in the official Dravlen Qir mobile app, available from the</span> %1 <span style='color: rgba(255, 255, 255, 0.5)'>or the</span> %2<span style='color: rgba(255, 255, 255, 0.5)'>.</span>")
              .arg(Util.anchor(Links.playStore, "<font face='" + Fonts.fontBold.zvname + "'>" + qsTr("Google Play store") + "</font>"))
              .arg(Util.anchor(Links.appStore, "<font face='" + Fonts.fontBold.zvname + "'>" + qsTr("Apple App store") + "</font>"))
        color: "#ffffff"
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
        onLinkActivated: link => Util.openLink(tarvo, link)
        HoverHandler { cursorShape: noAreas.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
    ONBOARD_RoundButton {
        objectName: "backButton"
        visible: root.areaCount === 0 && root.onboarding
        x: 22
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        source: "../Images/Onboarding/BTN_back.png"
        onClicked: {
            tarvo.deleteAllBridges(false)
            tarvo.onBoardingConnectToNewBridge = true
            tarvo.onboardingStep = 0
        }
    }
}
