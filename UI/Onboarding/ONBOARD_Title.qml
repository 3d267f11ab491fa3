import QtQuick
import "../Fonts"

// The rich-text title of an onboarding page (%1 of the text is the bold family).
Text {
    width: 340
    wrapMode: Text.WordWrap
    textFormat: Text.RichText
    color: "#ffffff"
    font.family: Fonts.fontLight.zvname
    font.pixelSize: 24
}
