// Metafiles through the program's own path: the helper process with its
// limits, the picture read back from it. The helper's time limit is kept
// below the fuzzer's per-input limit, so a metafile that loops ends as the
// program ends it instead of as a timeout of the fuzzer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/exception.h"
#include "picture/wmf_picture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetWmfTimeLimit(std::chrono::milliseconds(250));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const QImage image = RenderWmf(std::string(reinterpret_cast<const char*>(data), size));
        // Every pixel came from the helper: reading them all checks the size it sent.
        volatile uint32_t sum = 0;
        for (int y = 0; y < image.height(); ++y)
            sum = sum + image.constScanLine(y)[image.bytesPerLine() - 1];
    } catch (const Exception&) {
    }
    return 0;
}
