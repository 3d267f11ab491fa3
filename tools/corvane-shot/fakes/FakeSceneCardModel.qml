import QtQuick

// The bridge scene cards of a linked zone ("modelSceneCard"): rows with the card roles, and the
// drag calls recorded in `calls`.
ListModel {
    id: cards
    property var calls: []
    function record(name, args) { calls = calls.concat([{ name: name, args: Array.prototype.slice.call(args) }]) }
    function beginCardDrag() { record("beginCardDrag", arguments) }
    function endCardDrag() { record("endCardDrag", arguments) }
    function moveElement(target, source) { record("moveElement", arguments); cards.move(source, target, 1) }

    ListElement { idx: 10; label: "Movie night"; imageSrc: ""; appBackgroundSrc: ""; leftGradientColor: "#ff5a1f"; middleGradientColor: "#db2777"; rightGradientColor: "#7c3aed"; dynamic: true; createNew: false; wasEdited: false }
    ListElement { idx: 11; label: "Relax"; imageSrc: ""; appBackgroundSrc: ""; leftGradientColor: "#22c55e"; middleGradientColor: "#14b8a6"; rightGradientColor: "#0ea5e9"; dynamic: false; createNew: false; wasEdited: false }
    ListElement { idx: 12; label: "Gallery scene"; imageSrc: "../Images/DailyUI/scenes_icons/IMG_ember.png"; appBackgroundSrc: ""; leftGradientColor: "#b3200e"; middleGradientColor: "#ff6a00"; rightGradientColor: "#ffb347"; dynamic: false; createNew: false; wasEdited: false }
    ListElement { idx: 13; label: "Create scene"; imageSrc: ""; appBackgroundSrc: ""; leftGradientColor: "#000000"; middleGradientColor: "#000000"; rightGradientColor: "#000000"; dynamic: false; createNew: true; wasEdited: false }
}
