#!/usr/bin/env python3
"""Writes Source/Tracker/resources/appwhitelist.json: the applications that usage statistics may name.

Run it after changing the tables below; the JSON file is what the program compiles in.
Process patterns are searched in the program's file name (the last path component). On Linux a
Windows game run through a compatibility layer keeps its ".exe" name, so those patterns stay.
"""
import json
import pathlib

BROWSERS = [  # environment, process pattern
    ("Chrome", "^(google-)?chrome(-stable)?$|chrome\\.(exe|app)"),
    ("Chromium", "^chromium(-browser)?$"),
    ("Microsoft Edge", "^msedge$|msedge\\.exe"),
    ("Brave", "^brave(-browser)?$"),
    ("Firefox", "^firefox(-esr|-bin)?$|firefox\\.(exe|app)"),
    ("Opera", "^opera$|opera\\.(exe|app)"),
]
DRM_BROWSERS = {"Chrome", "Microsoft Edge"}  # browsers that play protected streams

VIDEO_SERVICES = [  # window pattern, logged name, type
    ("Netflix", "Netflix", "video"),
    ("Prime Video", "Amazon", "video"),
    ("Hulu", "Hulu", "video"),
    ("HBO", "HBO", "video"),
    ("Disney\\+", "Disney+", "video"),
    ("Apple TV\\+", "Apple TV+", "video"),
    ("Tubi", "Tubi", "video"),
    ("BritBox", "BritBox", "video"),
    ("Peacock", "Peakcock", "video"),
    ("discovery\\+", "discovery+", "video"),
    ("Paramount\\+", "Paramount Plus", "video"),
    ("YouTube", "YouTube", "video"),
    ("Sling TV", "Sling", "video"),
    ("Google Play", "Google Play", "music-video"),
    ("Vimeo", "Vimeo", "video"),
    ("Plex", "Plex", "video"),
    ("Twitch", "Twitch", "video"),
]

WEB_APPS = [("^netflix$|Netflix\\.exe", "Netflix", "Windows Web App", "Netflix", True, "video")]

NATIVE_VIDEO = [  # process, window, name, drm, type
    ("^vlc$|vlc\\.exe", "(.*)", "VLC", False, "video"),
    ("^totem$", "(.*)", "Videos", False, "video"),
    ("^mpv$", "(.*)", "mpv", False, "video"),
    ("^celluloid$", "(.*)", "Celluloid", False, "video"),
    ("^smplayer$", "(.*)", "SMPlayer", False, "video"),
    ("^kodi(\\.bin)?$", "(.*)", "Kodi", False, "music-video"),
    ("^dragon$", "(.*)", "Dragon Player", False, "video"),
    ("^haruna$", "(.*)", "Haruna", False, "video"),
    ("^freetube$", "(.*)", "FreeTube", False, "video"),
    ("^jellyfin(mediaplayer)?$", "(.*)", "Jellyfin", False, "music-video"),
    ("^plexmediaplayer$", "(.*)", "Plex", False, "music-video"),
    ("PowerDVD\\.exe", "(.*)", "PowerDVD", True, "video"),
    ("iTunes\\.exe", "(.*)", "iTunes", True, "music"),
]
DRM_NATIVE_EXTRA = {"Prime Video", "Disney+", "Apple TV"}

MUSIC_SERVICES = [
    ("Pandora", "Pandora"), ("Deezer", "Deezer"), ("iHeartRadio", "iHeartRadio"), ("SoundCloud", "SoundCloud"),
    ("TIDAL", "TIDAL"), ("Slacker", "Slacker Radio"), ("Last\\.fm", "Last.fm"), (" \u00b7 ", "Spotify?"),
]

NATIVE_MUSIC = [
    ("^spotify$|Spotify\\.(exe|app)", "Spotify"), ("^rhythmbox$", "Rhythmbox"), ("^lollypop$", "Lollypop"),
    ("^clementine$", "Clementine"), ("^strawberry$", "Strawberry"), ("^audacious$", "Audacious"),
    ("^amarok$", "Amarok"), ("^elisa$", "Elisa"), ("foobar2000\\.exe", "foobar2000"), ("^deadbeef$", "DeaDBeeF"),
]

GAMES = [  # process, window, environment, name
    ("Overwatch\\.exe", "(.*)", "Native", "Overwatch"),
    ("Wow(-64)?\\.exe", "(.*)", "Native", "World of Warcraft"),
    ("League of Legends\\.exe", "(.*)", "Native", "League of Legends"),
    ("TslGame\\.exe", "(.*)", "Native", "PLAYERUNKOWN'S BATTLEGROUNDS"),
    ("FortniteClient-Win64-Shipping\\.exe", "(.*)", "Native", "Fortnite"),
    ("GTA5\\.exe", "(.*)", "Native", "GTA"),
    ("^dota2$|dota2\\.exe", "(.*)", "Native", "DOTA 2"),
    ("RainbowSix(_Vulkan)?\\.exe", "(.*)", "Native", "Rainbow Six"),
    ("^csgo_linux64$|csgo\\.exe|^cs2$", "(.*)", "Native", "Counter-Strike: Global Offensive"),
    ("(((iw\\d|s2_)(sp|mp))|(BlackOps))(.*)(\\.exe)", "(.*)", "Native", "Call of Duty"),
    ("(TESV|Morrowind|Oblivion)\\.exe", "(.*)", "Native", "The Elder Scrolls"),
    ("ForzaHorizon\\d\\.exe", "(.*)", "Native", "Forza Horizon"),
    ("starwarsbattlefront(ii)?\\.exe", "(.*)", "Native", "Star Wars Battlefront"),
    ("bf(1|v|4|2042)\\.exe", "(.*)", "Native", "Battlefield"),
    ("WorldOfTanks\\.exe", "(.*)", "Native", "World of Tanks"),
    ("Hearthstone\\.exe", "(.*)", "Native", "Hearthstone"),
    ("^RocketLeague$|RocketLeague\\.exe", "(.*)", "Native", "Rocket League"),
    ("^RustClient$|RustClient\\.exe", "(.*)", "Native", "Rust"),
    ("QuakeChampions\\.exe", "(.*)", "Native", "Quake Champions"),
    ("HeroesOfTheStorm(_x64)?\\.exe", "(.*)", "Native", "Heroes of the Storm"),
    ("Diablo( (III|IV))?(64)?\\.exe", "(.*)", "Native", "Diablo"),
    ("^ShooterGame$|ShooterGame\\.exe", "(.*)", "Native", "Survival Evolved"),
    ("^hl2_linux$|hl2\\.exe", "Counter-Strike: Source", "Source Engine", "Counter-Strike: Source"),
    ("^hl2_linux$|hl2\\.exe", "Team Fortress 2", "Source Engine", "Team Fortress 2"),
    ("^hl2_linux$|hl2\\.exe", "Portal", "Source Engine", "Portal"),
    ("^hl2_linux$|hl2\\.exe", "Garry's Mod", "Source Engine", "Garry's Mod"),
    ("^hl2_linux$|hl2\\.exe", "Half-Life 2", "Source Engine", "Half Life 2"),
    ("AC(Origins|Odyssey|Valhalla)\\.exe", "(.*)", "Native", "Assassin's Creed"),
    ("^destiny2$|destiny2\\.exe", "(.*)", "Native", "Destiny 2"),
    ("re\\d\\.exe", "(.*)", "Native", "Resident Evil"),
    ("^Civ6(Sub)?$|CivilizationVI\\.exe", "(.*)", "Native", "Civilization"),
    ("^Subnautica$|Subnautica\\.exe", "(.*)", "Native", "Subnautica"),
    ("Battlerite\\.exe", "(.*)", "Native", "Battlerite"),
    ("Obduction(-Win64-Shipping)?\\.exe", "(.*)", "Native", "Obduction"),
    ("Batman(AK|AC)?\\.exe", "(.*)", "Native", "Batman"),
    ("SC2(_x64)?\\.exe", "(.*)", "Native", "StarCraft 2"),
    ("ori(thewillofthewisps)?\\.exe", "(.*)", "Native", "Ori and the Blind Forest"),
    ("Game\\.exe", "Warface", "Native", "Warface"),
    ("^java$|javaw\\.exe", "Minecraft", "Java", "Minecraft"),
    ("SoTGame\\.exe", "(.*)", "Native", "Sea of Thieves"),
    ("Fallout4\\.exe", "(.*)", "Native", "Fallout 4"),
    ("PathOfExile(_x64)?(Steam)?\\.exe", "(.*)", "Native", "Path of Exile"),
    ("SkyrimSE\\.exe", "(.*)", "Native", "Elder Scrolls Skyrim"),
    ("fifa18\\.exe", "(.*)", "Native", "Fifa 2018"),
    ("Realm(-Win64-Shipping)?\\.exe", "(.*)", "Native", "Realm Royale"),
    ("JWE\\.exe", "(.*)", "Native", "Jurassic World Evolution"),
    ("MonsterHunterWorld\\.exe", "(.*)", "Native", "Monster Hunter: World"),
    ("RDR2\\.exe", "(.*)", "Native", "Red Dead Redemption 2"),
    ("fm\\.exe|^fm$", "Football Manager", "Native", "Football Manager 2020"),
    ("Wolcen\\.exe", "(.*)", "Native", "Wolcen: Lords of Mayhem"),
    ("Warframe(\\.x64)?\\.exe", "(.*)", "Native", "Warframe"),
    ("^hoi4$|hoi4\\.exe", "(.*)", "Native", "Hearts of Iron IV"),
    ("witcher3\\.exe", "(.*)", "Native", "The Witcher 3: Wild Hunt"),
    ("RobloxPlayerBeta\\.exe|^sober$", "(.*)", "Native", "ROBLOX"),
    ("ApplicationFrameHost\\.exe", "Grand Theft Auto", "Windows Web App", "GTA"),
    ("ApplicationFrameHost\\.exe", "Asphalt", "Windows Web App", "Asphalt"),
    ("ApplicationFrameHost\\.exe", "Candy Crush", "Windows Web App", "Candy Crush"),
    ("ApplicationFrameHost\\.exe", "Age of Empires", "Windows Web App", "Age of Empires"),
    ("ApplicationFrameHost\\.exe", "Forza", "Windows Web App", "Forza"),
    ("ApplicationFrameHost\\.exe", "Gears of War", "Windows Web App", "Gears of War"),
    ("ApplicationFrameHost\\.exe", "Sea of Thieves", "Windows Web App", "Sea of Thieves"),
]


def entry(process, window, environment, name, drm, kind):
    return {"process_matcher": process, "window_matcher": window, "log_app_environment": environment,
            "log_app_name": name, "drm": drm, "type": kind}


def build():
    entries = []
    for environment, process in BROWSERS:
        for index, (window, name, kind) in enumerate(VIDEO_SERVICES):
            drm = environment in DRM_BROWSERS and index < 7
            entries.append(entry(process, window, environment, name, drm, kind))
    entries += [entry(*row) for row in WEB_APPS]
    for process, window, name, drm, kind in NATIVE_VIDEO:
        entries.append(entry(process, window, "Native", name, drm or name in DRM_NATIVE_EXTRA, kind))
    for environment, process in BROWSERS:
        for window, name in MUSIC_SERVICES:
            entries.append(entry(process, window, environment, name, False, "music"))
    for process, name in NATIVE_MUSIC:
        entries.append(entry(process, "(.*)", "Native", name, False, "music"))
    for process, window, environment, name in GAMES:
        entries.append(entry(process, window, environment, name, False, "game"))
    return {"applogwhitelist": entries}


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parents[2] / "Source/Tracker/resources/appwhitelist.json"
    target.write_text(json.dumps(build(), indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
