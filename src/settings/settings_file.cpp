#include "settings/settings_file.h"

#include "platform/filesystem.h"
#include "platform/paths.h"
#include "settings/inifile.h"
#include "settings/options.h"

std::string SettingsFilePath() { return EnvParentDir() + "Env/Kaltemor.ini"; }

WindowPlace ReadSettingsFile()
{
    const TIniFile ini(SettingsFilePath());
    gMoveDir = ini.ReadString("Option", "gMoveDir", "");
    gMask = ini.ReadString("Option", "gMask", "*.jpg");
    gMove = ini.ReadInteger("Option", "gMove", 0);
    gSubFolder = ini.ReadBool("Option", "gSubFolder", false);
    WindowPlace place{};
    place.top = ini.ReadInteger("Wind", "Top", 50);
    place.left = ini.ReadInteger("Wind", "Left", 50);
    vTop = ini.ReadInteger("Wind", "vTop", 50);
    vLeft = ini.ReadInteger("Wind", "vLeft", 50);
    vWidth = ini.ReadInteger("Wind", "vWidth", 400);
    vHeight = ini.ReadInteger("Wind", "vHeight", 300);
    return place;
}

void WriteSettingsFile(const WindowPlace& mainWindow)
{
    if (!FolderExists(EnvParentDir() + "Env"))
        return;
    TIniFile ini(SettingsFilePath());
    ini.WriteString("Option", "gMoveDir", gMoveDir);
    ini.WriteString("Option", "gMask", gMask);
    ini.WriteInteger("Option", "gMove", gMove);
    ini.WriteBool("Option", "gSubFolder", gSubFolder);
    ini.WriteInteger("Wind", "Top", mainWindow.top);
    ini.WriteInteger("Wind", "Left", mainWindow.left);
    ini.WriteInteger("Wind", "vTop", vTop);
    ini.WriteInteger("Wind", "vLeft", vLeft);
    ini.WriteInteger("Wind", "vWidth", vWidth);
    ini.WriteInteger("Wind", "vHeight", vHeight);
}
