#include "app/application.h"

int main(int, char** argv)
{
    TApplication application(argv[0]);
    return application.Run();
}
