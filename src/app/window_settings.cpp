#include "app/window_settings.h"

#include "app/form1.h"
#include "platform/messages.h"
#include "platform/window_place.h"
#include "settings/settings_file.h"

void LoadSettings()
{
    const WindowPlace place = ReadSettingsFile();
    // The outer frame is placed as read, also once a window manager framed it.
    PlaceFrameAt(Form1, QPoint(place.left, place.top));
}

void SaveSettings()
{
    const std::vector<std::string> kept = WriteSettingsFile(WindowPlace{Form1->y(), Form1->x()});
    // Every other value is stored; the user learns which one is not, and why.
    if (!kept.empty())
        ShowMessage(MsgKind::Error, KeptValuesMessage(kept));
}
