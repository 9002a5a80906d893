// Decodes one picture the way the preview does: load, the preview's JPEG
// settings, then the first draw's full decode.
#include <cstdio>

#include "platform/exception.h"
#include "picture/picture.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    try {
        auto picture = TPicture::LoadFromFile(argv[1]);
        if (auto* jpeg = dynamic_cast<TJPEGImage*>(picture.get()))
            jpeg->SetJPEGOption();
        const QImage& image = picture->Bitmap();
        std::printf("%dx%d\n", image.width(), image.height());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
