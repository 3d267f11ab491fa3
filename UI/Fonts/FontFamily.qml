import QtQuick

// One font weight of the screens: its file (empty when a system family stands in) and the family
// name the screens ask for ("zvname").
FontLoader {
    property string zvname
}
