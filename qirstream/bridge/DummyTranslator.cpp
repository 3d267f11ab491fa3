#include "qirstream/bridge/DummyTranslator.h"

#include <map>

namespace qirstream {

namespace {

using TextTable = std::map<std::string, std::string>;

const TextTable english = {
    {"ID_PRESS_PUSH_LINK", " found. Press the push-link button on the Qir Bridge."},
    {"ID_SELECT_GROUP", "Select an entertainment area to use."},
    {"ID_NO_BRIDGE_FOUND",
     "No Qir Bridge was found. Make sure your Qir Bridge is connected to your home Wi-Fi network or enter the IP "
     "address manually."},
    {"ID_BRIDGE_NOT_FOUND",
     "We couldn't connect to your Qir Bridge. Make sure your Qir Bridge is connected to your home Wi-Fi network or "
     "search for another Qir Bridge."},
    {"ID_INVALID_MODEL",
     "The entertainment feature is not available on this Qir Bridge model. Please use a newer Qir Bridge."},
    {"ID_INVALID_VERSION",
     "Your Qir Bridge software is out of date. Go to Settings in the Qir app to update your Qir Bridge."},
    {"ID_NO_GROUP_AVAILABLE",
     "Your Qir Bridge is not yet set up for entertainment. To continue, go to settings in the Qir app to create an "
     "entertainment area."},
    {"ID_BRIDGE_BUSY", "Your Qir Bridge is already active in another entertainment session: "},
    {"ID_STREAMING_DISCONNECTED", "Entertainment session stopped."},
    {"ID_STORED_BRIDGES_DAMAGED",
     "The saved Qir Bridge data could not be read and was kept aside. Connect to your Qir Bridge again."},
};

const TextTable dutch = {
    {"ID_PRESS_PUSH_LINK", " gevonden. Druk op de link knop van je Qir Bridge."},
    {"ID_SELECT_GROUP", "Kies een Entertainment gebied om te gebruiken."},
    {"ID_NO_BRIDGE_FOUND",
     "Geen Qir Bridge gevonden. Controleer of je Qir Bridge verbonden is met je huis Wi-Fi netwerk of voer het IP "
     "adres handmatig in."},
    {"ID_BRIDGE_NOT_FOUND",
     "We kunnen niet me je Qir Bridge verbinden. Controleer of je qir Bridge verbonden is met je huis Wi-Fi netwerk "
     "of zoek naar een andere Qir Bridge."},
    {"ID_INVALID_MODEL",
     "De entertainment functionaliteit is niet beschikbaar op dit Qir Bridge-model. Gebruik een nieuwere Qir "
     "Bridge."},
    {"ID_INVALID_VERSION",
     "Je Qir Bridge software is verouderd. Ga naar instellinen in de Qir app om je Qir Bridge te updaten."},
    {"ID_NO_GROUP_AVAILABLE",
     "Je Qir Bridge is nog niet opgezet voor Entertainment. Om verder te gaan, ga naar instellingen in de Qir app "
     "om een Entertainment gebied aan te maken."},
    {"ID_BRIDGE_BUSY", "Je Qir Bridge is al actief in een andere entertainment sessie: "},
    {"ID_STREAMING_DISCONNECTED", "Entertainment sessie gestopt."},
    {"ID_STORED_BRIDGES_DAMAGED",
     "De opgeslagen Qir Bridge gegevens konden niet gelezen worden en zijn apart bewaard. Verbind opnieuw met je Qir Bridge."},
};

const TextTable german = {
    {"ID_PRESS_PUSH_LINK", " gefunden. Drücken Sie die Push-Link-Taste der Qir Bridge."},
    {"ID_SELECT_GROUP", "Wählen Sie ein zu verwendendes Entertainment-Bereich."},
    {"ID_NO_BRIDGE_FOUND",
     "Es wurde keine Qir Bridge gefunden. Vergewissern Sie sich, dass Ihre Qir Bridge mit Ihrem WLAN-Heimnetz "
     "verbunden ist oder geben Sie die IP-Adresse manuell ein."},
    {"ID_BRIDGE_NOT_FOUND",
     "Wir konnten keine Verbindung zu Ihrer Qir Bridge herstellen. Vergewissern Sie sich, dass Ihre Qir Bridge mit "
     "Ihrem WLAN-Heimnetz verbunden ist oder suchen Sie nach einer anderen Qir Bridge."},
    {"ID_INVALID_MODEL",
     "Die Entertainment-Funktion steht bei diesem Qir Bridge-Modell nicht zur Verfügung. Bitte verwenden Sie eine "
     "neuere Qir Bridge."},
    {"ID_INVALID_VERSION",
     "Die Software Ihrer Qir Bridge ist veraltet. Gehen Sie auf Einstellungen in der Qir App, um Ihre Qir Bridge zu "
     "aktualisieren."},
    {"ID_NO_GROUP_AVAILABLE",
     "Ihre Qir Bridge noch nicht für Entertainment eingerichtet. Um fortzufahren, gehen Sie zu den Einstellungen in "
     "der Qir App und erstellen Sie ein Entertainment-Bereich."},
    {"ID_BRIDGE_BUSY", "Ihre Qir Bridge ist bereits in einer anderen Entertainment-Sitzung aktiv: "},
    {"ID_STREAMING_DISCONNECTED", "Entertainment-Sitzung gestoppt."},
    {"ID_STORED_BRIDGES_DAMAGED",
     "Die gespeicherten Qir Bridge-Daten konnten nicht gelesen werden und wurden beiseitegelegt. Verbinden Sie sich erneut mit Ihrer Qir Bridge."},
};

const std::map<std::string, TextTable> languages = {{"en", english}, {"nl", dutch}, {"de", german}};

} // namespace

DummyTranslator::DummyTranslator(const std::string& language)
    : Language(language)
{
}

std::string DummyTranslator::Translate(std::string idName)
{
    const TextTable* table = &english;
    if (auto language = languages.find(Language); language != languages.end()) {
        table = &language->second;
    }
    auto text = table->find(idName);
    return text != table->end() ? text->second : "Internal error";
}

} // namespace qirstream
