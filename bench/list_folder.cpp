// Lists a folder as "一覧の取得" does: every matching file, sorted in the user's locale.
#include <cstdio>

#include "app/listing.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER/ MASK\n", argv[0]);
        return 2;
    }
    const FolderListing listing = ListFolder(argv[1], argv[2]);
    std::printf("%zu\n", listing.names.size());
    return listing.error ? 1 : 0;
}
