/*
 * Keeps the option globals and the two windows' places in one INI text in the Env folder under
 * EnvParentDir. Reading loads the whole file once into a SettingsContent and looks each key up in
 * that text. A default is used when the file, the key or a number is missing. Writing builds the
 * text of every key and drops the ones IniValueStorable refuses. The rest go out in one TIniFile
 * call, and the dropped keys are returned for KeptValuesMessage to turn into one message.
 */
#include "settings/settings_file.h"

#include "platform/file_io.h"
#include "platform/filesystem.h"
#include "platform/paths.h"
#include "settings/inifile.h"
#include "settings/options.h"

#include <optional>

namespace {

// The file read once; each key is looked up in what was read.
class SettingsContent {
public:
    explicit SettingsContent(std::optional<std::string> content) : content_(std::move(content)) {}

    std::string String(const char* section, const char* key, const std::string& def) const
    {
        std::string value;
        // An absent or unreadable file (an empty optional) and a missing key both give def; value
        // is used only when the lookup succeeds.
        return content_ && IniLookup(*content_, section, key, value) ? value : def;
    }
    int32_t Integer(const char* section, const char* key, int32_t def) const
    {
        std::string text;
        int32_t value = 0;
        // A key that is present but whose text fails ParseIniInteger also gives def, so
        // "gMove=abc" reads as 0.
        return content_ && IniLookup(*content_, section, key, text) && ParseIniInteger(text, value) ? value : def;
    }
    // Any nonzero integer reads as true, so 2 and -1 both give true; a text that does not parse
    // falls back to def.
    bool Bool(const char* section, const char* key, bool def) const { return Integer(section, key, def ? 1 : 0) != 0; }

private:
    std::optional<std::string> content_;
};

// What the user calls each text value, for the message about one that was kept.
const char* DisplayName(const std::string& key)
{
    if (key == "gMoveDir")
        return "移動先フォルダ";
    if (key == "gMask")
        return "ファイル名";
    // A key with no name here gets an empty name, so its line of the message starts with " (key)".
    return "";
}

} // namespace

std::string SettingsFilePath() { return EnvParentDir() + "Env/Kaltemor.ini"; }

WindowPlace ReadSettingsFile()
{
    const SettingsContent ini(ReadRegularFile(SettingsFilePath()));
    gMoveDir = ini.String("Option", "gMoveDir", "");
    gMask = ini.String("Option", "gMask", "*.jpg");
    gMove = ini.Integer("Option", "gMove", 0);
    gSubFolder = ini.Bool("Option", "gSubFolder", false);
    WindowPlace place{};
    place.top = ini.Integer("Wind", "Top", 50);
    place.left = ini.Integer("Wind", "Left", 50);
    vTop = ini.Integer("Wind", "vTop", 50);
    vLeft = ini.Integer("Wind", "vLeft", 50);
    vWidth = ini.Integer("Wind", "vWidth", 400);
    vHeight = ini.Integer("Wind", "vHeight", 300);
    return place;
}

std::vector<std::string> WriteSettingsFile(const WindowPlace& mainWindow)
{
    // Without Env, no file is written and no key is reported as kept, so KeptValuesMessage gets an
    // empty list.
    if (!FolderExists(EnvParentDir() + "Env"))
        return {};
    const std::vector<IniValue> all = {
        {"Option", "gMoveDir", gMoveDir},
        {"Option", "gMask", gMask},
        {"Option", "gMove", std::to_string(gMove)},
        {"Option", "gSubFolder", gSubFolder ? "1" : "0"},
        {"Wind", "Top", std::to_string(mainWindow.top)},
        {"Wind", "Left", std::to_string(mainWindow.left)},
        {"Wind", "vTop", std::to_string(vTop)},
        {"Wind", "vLeft", std::to_string(vLeft)},
        {"Wind", "vWidth", std::to_string(vWidth)},
        {"Wind", "vHeight", std::to_string(vHeight)},
    };
    std::vector<IniValue> storable;
    std::vector<std::string> kept;
    for (const IniValue& v : all) {
        if (IniValueStorable(v.value))
            storable.push_back(v);
        else
            kept.push_back(v.key);
    }
    TIniFile(SettingsFilePath()).WriteStrings(storable);
    return kept;
}

std::string KeptValuesMessage(const std::vector<std::string>& keys)
{
    std::string text = "\n";
    for (const std::string& key : keys)
        text += std::string(DisplayName(key)) + " (" + key + ") は改行または NUL 文字を含むため、" + SettingsFilePath()
              + " に保存できません。以前に保存した値のままです。\n";
    // Drops the newline that ends the last line; with no keys it drops the opening "\n", so the
    // result is an empty text.
    text.pop_back();
    return text;
}
