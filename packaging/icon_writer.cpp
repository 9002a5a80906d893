// Writes the application icon as PNG files for the launcher:
//   kaltemor-icons <hicolor folder> <icon name> <size>...
// gives <hicolor folder>/<size>x<size>/apps/<icon name>.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

#include "app/app_icons.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kaltemor-icons <hicolor folder> <icon name> <size>...\n");
        return 2;
    }
    // Created before any drawing, since QPixmap needs a GUI application.
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        // The whole argument must be a number from 8 to 1024. "48x" stops at 'x' and is refused,
        // and an empty one reads as 0, which is too small.
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 8 || size > 1024) {
            std::fprintf(stderr, "kaltemor-icons: bad size '%s'\n", argv[i]);
            return 2;
        }
        // %2 appears twice, so size 48 gives root/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // mkpath also succeeds for an existing folder. The first failure ends the run with 1, and
        // sizes already written stay.
        if (!QDir().mkpath(folder) || !ApplicationIconPixmap(static_cast<int>(size)).save(file, "PNG")) {
            std::fprintf(stderr, "kaltemor-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
