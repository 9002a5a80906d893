// Fuzz target of the EMF player, built and run by fuzz/run (make fuzz); its
// kept regression inputs are replayed by the test suite.
// (fontconfig keeps its font caches for the whole process, which LeakSanitizer reports.)
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "picture/emf/emf_player.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text is only drawn with a GUI application; it lives for the whole run.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IsEmf(bytes);

    // Every input plays into a small image, whatever size it declares.
    QImage canvas(64, 64, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        PlayEmf(bytes, painter, QRectF(0, 0, 64, 64));
    }

    // The full render only for pictures small enough to keep the run fast.
    const std::optional<QSize> pictureSize = EmfPictureSize(bytes);
    if (!pictureSize || qint64(pictureSize->width()) * pictureSize->height() <= 512 * 512) {
        try {
            RenderEmf(bytes);
        } catch (const Exception&) {
        }
    }
    return 0;
}
