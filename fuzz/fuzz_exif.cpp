// The EXIF reader on whole file contents, with the default and a wide search range.
#include <cstdint>
#include <cstddef>

#include "exif/exif_info.h"
#include "fuzz_input_file.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile(data, size);
    for (int32_t range : {32, 4096}) {
        TExifInfo exif;
        exif.SetSearchRange(range);
        try {
            exif.SetImageFileName(path);
        } catch (const Exception&) {
            // Walk errors are part of the reader's contract.
        }
    }
    return 0;
}
