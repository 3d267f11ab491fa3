import QtQuick

// `source` drawn through the alpha of `maskSource`: colour × mask alpha × opacity.
// Shader interface (Shaders/OpacityMask.frag.qsb): uniform block { mat4 qt_Matrix; float
// qt_Opacity; }, samplers `source` and `maskSource`.
// The software scene graph draws no shader effects: there, for the use the screens make of it
// (a plain colour through the alpha of a picture), a canvas paints the picture and fills it with
// the source's colour; other sources are not drawn.
Item {
    id: root
    property var source
    property var maskSource
    property bool invert: false
    property bool cached: false

    ShaderEffectSource { id: sourceTexture; sourceItem: root.software ? null : root.source; hideSource: false; visible: false }
    ShaderEffectSource { id: maskTexture; sourceItem: root.software ? null : root.maskSource; hideSource: false; visible: false }
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    ZVShaderPass {
        anchors.fill: parent
        visible: !root.software
        property var source: sourceTexture
        property var maskSource: maskTexture
        shader: "qrc:/Shaders/OpacityMask.frag.qsb"
        layer.enabled: root.cached
    }
    Canvas {
        id: softwareMask
        objectName: "softwareMask"
        anchors.fill: parent
        visible: root.software
        // The picture's address as the mask item resolves it (a relative one is relative to its file).
        readonly property url picture: root.software && root.maskSource && root.maskSource.source !== undefined
                                       ? Qt.resolvedUrl(root.maskSource.source, root.maskSource) : ""
        readonly property color ink: root.source && root.source.color !== undefined ? root.source.color : "transparent"
        onPictureChanged: if (picture != "") loadImage(picture)
        onImageLoaded: requestPaint()
        onInkChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onAvailableChanged: if (available) requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            if (picture == "" || !isImageLoaded(picture))
                return
            context.drawImage(picture, 0, 0, width, height)
            context.globalCompositeOperation = "source-in"
            context.fillStyle = ink
            context.fillRect(0, 0, width, height)
        }
    }
}
