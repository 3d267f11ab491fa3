import QtQuick
import AIDebugImage 1.0
import "Items"

// Developer window: the AI detector's picture, its timings with their extremes, the model and
// mapping files and the explosion effect switch.
Window {
    id: window
    readonly property alias contentImage: image
    width: image.width + 560
    height: Math.max(355, image.height)
    title: "AI Debug"
    color: "#303030"
    visible: false

    // Durations' extremes for the life of the window (until resetMinMaxValues()).
    property var minimum: ({ inf: Number.MAX_VALUE, pp: Number.MAX_VALUE, rc: Number.MAX_VALUE }) // qmllint disable type
    property var maximum: ({ inf: 0.0, pp: 0.0, rc: 0.0 })
    function track(key, value) {
        if (value < minimum[key]) {
            const m = Object.assign({}, minimum); m[key] = value; minimum = m
        } else if (value > maximum[key]) {
            const m = Object.assign({}, maximum); m[key] = value; maximum = m
        }
    }
    property string pendingBrowse: ""
    property bool modelChanged: false

    CorvaneAIDebugImage {
        id: image
        antialiasing: true
        visible: window.visible
        property real infDuration: 0.0
        property real ppDuration: 0.0
        property real rcDuration: 0.0
        property string accuracy
        property string detectedClass
        property bool modelFloat16: false
        property bool gpuFloat16: false
        property bool fullGpuPipeline: false
        property string modelPath
        property string adapterDesc
        property string mappingPath
        property bool explosionEnabled: true
        function resetMinMaxValues() {
            window.minimum = { inf: Number.MAX_VALUE, pp: Number.MAX_VALUE, rc: Number.MAX_VALUE } // qmllint disable type
            window.maximum = { inf: 0.0, pp: 0.0, rc: 0.0 }
        }
        onInfDurationChanged: window.track("inf", infDuration)
        onPpDurationChanged: window.track("pp", ppDuration)
        onRcDurationChanged: window.track("rc", rcDuration)
    }

    Column {
        x: image.width + 10
        y: 10
        width: 540
        spacing: 6
        Line { text: "Accuracy: " + image.accuracy }
        Line { text: "Class: " + image.detectedClass }
        Line { text: "Model float16: " + image.modelFloat16 }
        Line { text: "GPU float16: " + image.gpuFloat16 }
        Line { text: "Full GPU Pipeline: " + image.fullGpuPipeline }
        Line { text: "Adapter: " + image.adapterDesc }
        Line { text: window.durationLine("RC Duration(ms): ", image.rcDuration, "rc") }
        Line { text: window.durationLine("PP Duration(ms): ", image.ppDuration, "pp") }
        Line { text: window.durationLine("Inf Duration(ms): ", image.infDuration, "inf") }
        Row {
            spacing: 8
            Line {
                width: 315
                elide: Text.ElideLeft
                text: window.modelChanged ? "Please restart the app to use the new model!" : "Model file: " + image.modelPath
            }
            ITEM_Button { text: "Browse"; textSize: 11; horizontalPadding: 20; enabled: dialog.status === Loader.Ready; onClicked: window.browse("model") }
            ITEM_Button { text: "Restart"; textSize: 11; horizontalPadding: 20; visible: window.modelChanged; onClicked: tarvo.restart() }
        }
        Row {
            spacing: 8
            Line { width: 375; elide: Text.ElideLeft; text: "Mapping file: " + image.mappingPath }
            ITEM_Button { text: "Browse"; textSize: 11; horizontalPadding: 20; enabled: dialog.status === Loader.Ready; onClicked: window.browse("mapping") }
        }
        Row {
            spacing: 8
            Line { text: "Explosion effect enabled: " + image.explosionEnabled }
            ITEM_Button { text: "Toggle"; textSize: 11; horizontalPadding: 20; onClicked: aiContentTracker.toggleExplosionEffect() }
        }
    }

    function durationLine(label, value, key) {
        const min = minimum[key] === Number.MAX_VALUE ? 0 : minimum[key] // qmllint disable type
        return label + value.toFixed(2) + " min: " + min.toFixed(2) + " max: " + maximum[key].toFixed(2)
    }
    // One browse request at a time; closing the dialog ends it.
    function browse(kind) {
        pendingBrowse = kind
        dialog.item.nameFilters = [kind === "model" ? "*.mlmodel" : "*.json"]
        dialog.item.open()
    }
    Loader {
        id: dialog
        source: "Items/ITEM_FileDialog.qml"
        onLoaded: item.title = qsTr("Choose a model file")
        Connections {
            target: dialog.item
            ignoreUnknownSignals: true
            function onAccepted() {
                const url = String(dialog.item.selectedFile) // qmllint disable type
                console.log(url)
                if (window.pendingBrowse === "model") {
                    aiContentTracker.setModelFilePath(url)
                    window.modelChanged = true
                } else if (window.pendingBrowse === "mapping") {
                    aiContentTracker.setMappingFilePath(url)
                }
                window.pendingBrowse = ""
            }
            function onRejected() { window.pendingBrowse = "" }
        }
    }

    component Line: Text {
        color: "#00ff00"
        font.pixelSize: 12
    }
}
