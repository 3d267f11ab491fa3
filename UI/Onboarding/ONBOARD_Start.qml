import QtQuick
import "../Fonts"
import "../Items"

// Step 0: welcome, with the ways to set up or to search for a bridge at once.
ONBOARD_Page {
    id: root
    signal search()
    signal help()

    Column {
        x: 30
        y: 40
        width: 340
        spacing: 16
        ONBOARD_Title {
            text: qsTr("L-Get ready to <font face='%1'>light up your entertainment!</font>").arg(Fonts.fontBold.zvname)
        }
        Text {
            width: 340
            wrapMode: Text.WordWrap
            text: qsTr("L-Totally new to Dravlen Qir? Need to set everything up still? Go for this option:")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        ITEM_Button {
            objectName: "helpButton"
            text: qsTr("L-Help me set everything up")
            textSize: 12
            bgColor: "#33ffffff"
            textColor: "#ffffff"
            onClicked: root.help()
        }
        Text {
            width: 340
            wrapMode: Text.WordWrap
            text: qsTr("L-Been using Qir for a while? Everything ready to go? Jump right in!")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        ITEM_Button {
            objectName: "searchButton"
            text: qsTr("L-Search for bridge")
            textSize: 12
            onClicked: {
                tarvo.deleteAllBridges(false)
                tarvo.onBoardingConnectToNewBridge = true
                root.search()
            }
        }
    }
}
