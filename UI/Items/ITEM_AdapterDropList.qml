import QtQuick

// The AI inference adapters: the same list as the audio sources, by name, without icons.
ITEM_AudioDeviceDropList {
    dataSource: typeof modelAdapterList === "undefined" ? [] : modelAdapterList
    showIcons: false
}
