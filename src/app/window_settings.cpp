#include "app/window_settings.h"

#include "app/form1.h"
#include "settings/settings_file.h"

void LoadSettings()
{
    const WindowPlace place = ReadSettingsFile();
    // Top first, then left; the outer frame is placed as read.
    Form1->move(Form1->x(), place.top);
    Form1->move(place.left, Form1->y());
}

void SaveSettings()
{
    WriteSettingsFile(WindowPlace{Form1->y(), Form1->x()});
}
