pragma Singleton
import QtQuick

// The three font weights of the screens. Each weight is a family of its own, so that rich text can
// pick one by name (<font face='...'>). For Russian, Chinese, Korean and Japanese no file is
// loaded: the system family of that name is used (the platform substitutes a close one).
QtObject {
    id: fonts

    readonly property string language: typeof tarvo !== "undefined" && tarvo ? tarvo.appLang : ""
    readonly property string systemFamily: {
        switch (language) {
        case "ru": return "Tahoma"
        case "zh_CN": return "Microsoft YaHei"
        case "zh_TW": return "Microsoft JhengHei"
        case "ko": return "Malgun Gothic"
        case "ja": return "MS Gothic"
        default: return ""
        }
    }

    property FontFamily fontRegular: FontFamily {
        zvname: fonts.systemFamily !== "" ? fonts.systemFamily : "Corvane Sans"
        source: fonts.systemFamily !== "" ? "" : "qrc:/UI/Fonts/CorvaneSans-Regular.ttf"
    }
    property FontFamily fontBold: FontFamily {
        zvname: fonts.systemFamily !== "" ? fonts.systemFamily : "Corvane Sans Bold"
        source: fonts.systemFamily !== "" ? "" : "qrc:/UI/Fonts/CorvaneSans-Bold.ttf"
    }
    property FontFamily fontLight: FontFamily {
        zvname: fonts.systemFamily !== "" ? fonts.systemFamily : "Corvane Sans Light"
        source: fonts.systemFamily !== "" ? "" : "qrc:/UI/Fonts/CorvaneSans-Light.ttf"
    }
}
