// Drives the rename batch as the main window does, on a real folder, and
// prints its message boxes and the time the batch took.
//
//   bench_rename fill <folder> <corpus folder> <dates> <copies>
//       fills <folder> with <dates> x <copies> camera JPEGs named IMG_nnnnn.JPG;
//       each date is a corpus file whose shooting date is rewritten in place,
//       copies of one date are spread over the whole listing.
//   bench_rename run <folder> [gMove] [gMoveDir] [gSubFolder] [mask]
//       lists <folder> with the mask (default *.jpg) and runs the batch.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/listing.h"
#include "exif/exif_info.h"
#include "platform/messages.h"
#include "rename/rename_batch.h"
#include "settings/options.h"

namespace {

// Once passed to SetDialogs, prints the text of every message box to stdout after a "[box]"
// prefix, and answers every folder choice with no folder.
class PrintedDialogs final : public UserDialogs {
public:
    void ShowMessage(MsgKind, const std::string& text) override { std::printf("[box]%s\n", text.c_str()); }
    std::optional<std::string> ChooseFolder(QWidget*) override { return std::nullopt; }
};

// Reads in 64 KiB chunks. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Returns true only when every byte was written and fclose succeeded. fclose runs even after a
// short write, so the handle is always released.
bool WriteAll(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Corpus pictures with a 19-character shooting date, as (bytes, date).
std::vector<std::pair<std::string, std::string>> DatedPictures(const std::string& corpus)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        if (entry.is_regular_file())
            paths.push_back(entry.path().string());
    // Sorted so that date d picks the same corpus file on every run.
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, std::string>> pictures;
    TExifInfo exif;
    for (const auto& path : paths) {
        try {
            // A file the reader rejects with an exception is skipped.
            exif.SetImageFileName(path);
        } catch (const std::exception&) {
            continue;
        }
        // Only 19-character dates are kept, because Fill overwrites exactly 19 bytes in place.
        if (exif.DateTimeOriginal().size() == 19)
            pictures.emplace_back(ReadAll(path), exif.DateTimeOriginal());
    }
    return pictures;
}

int Fill(const std::string& folder, const std::string& corpus, int dates, int copies)
{
    const auto pictures = DatedPictures(corpus);
    if (pictures.empty()) {
        std::fprintf(stderr, "no dated pictures in %s\n", corpus.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder);
    for (int d = 0; d < dates; ++d) {
        // The structured binding copies the pair, so each date edits fresh bytes of its corpus
        // file. Corpus files are reused modulo their count.
        auto [bytes, date] = pictures[d % pictures.size()];
        char newDate[32];
        // Every field stays two digits, so the string is always 19 characters. For example, d = 30
        // gives month 1 + 1 = 2, day 1 + 2 = 3, hour 6, minute 210 % 60 = 30 and second 390 % 60 =
        // 30, that is "2024:02:03 06:30:30". Days stop at 28, so every month is valid.
        std::snprintf(newDate, sizeof newDate, "2024:%02d:%02d %02d:%02d:%02d", 1 + d / 28 % 12,
                      1 + d % 28, d % 24, d * 7 % 60, d * 13 % 60);
        // Replaces every occurrence of the old date, searching on past each one. The length is
        // unchanged, so no other offset in the file moves.
        for (size_t pos = bytes.find(date); pos != std::string::npos; pos = bytes.find(date, pos + 19))
            bytes.replace(pos, 19, newDate);
        for (int c = 0; c < copies; ++c) {
            char name[32];
            // Copies of one date lie `dates` numbers apart. With dates = 100, date 5 goes to
            // IMG_00005, IMG_00105, IMG_00205 and so on.
            std::snprintf(name, sizeof name, "/IMG_%05d.JPG", c * dates + d);
            if (!WriteAll(folder + name, bytes)) {
                std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
                return 1;
            }
        }
    }
    std::printf("%d files in %s\n", dates * copies, folder.c_str());
    return 0;
}

int Run(int argc, char** argv)
{
    // The slash is added because gFolder is joined directly to each listed name.
    gFolder = std::string(argv[2]) + "/";
    gMove = argc > 3 ? std::stoi(argv[3]) : 0;
    gMoveDir = argc > 4 ? argv[4] : "";
    // Only the exact argument "1" turns subfolders on.
    gSubFolder = argc > 5 && std::string(argv[5]) == "1";
    gMask = argc > 6 ? argv[6] : "*.jpg";

    PrintedDialogs dialogs;
    // Registered before the batch so its messages print. It is cleared again before `dialogs` goes
    // out of scope.
    SetDialogs(&dialogs);
    const auto listed = std::chrono::steady_clock::now();
    FolderListing listing = ListFolder(gFolder, gMask);
    const auto started = std::chrono::steady_clock::now();
    TExifInfo exif;
    bool complete = false;
    // complete stays false unless RunRenameBatch itself returns true.
    Guarded([&] { complete = RunRenameBatch(listing.names, exif); });
    const auto ended = std::chrono::steady_clock::now();
    // The same closing message that the main window shows after a complete batch.
    if (complete)
        dialogs.ShowMessage(MsgKind::Information, "\nリネーム終了");
    using ms = std::chrono::duration<double, std::milli>;
    std::printf("listing: %zu files, %.1f ms\nbatch: %.1f ms (%.1f us a file)\n", listing.names.size(),
                ms(started - listed).count(), ms(ended - started).count(),
                listing.names.empty() ? 0.0 : ms(ended - started).count() * 1000 / listing.names.size());
    SetDialogs(nullptr);
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // fill needs exactly four more arguments. run needs at least a folder, and arguments past the
    // mask are ignored.
    if (mode == "fill" && argc == 6)
        return Fill(argv[2], argv[3], std::stoi(argv[4]), std::stoi(argv[5]));
    if (mode == "run" && argc >= 3)
        return Run(argc, argv);
    std::fprintf(stderr,
                 "usage: bench_rename fill <folder> <corpus folder> <dates> <copies>\n"
                 "       bench_rename run <folder> [gMove] [gMoveDir] [gSubFolder] [mask]\n");
    return 2;
}
