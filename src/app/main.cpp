#include "app/application.h"
#include "platform/paths.h"

int main(int, char** argv)
{
#ifdef KALTEMOR_INSTALLED
    // The installed copy: its folder is not the user's to write in.
    SetEnvPlace(EnvPlace::UserConfig);
#endif
    TApplication application(argv[0]);
    return application.Run();
}
