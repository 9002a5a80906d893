// kaltemor-exif: prints what TExifInfo reads from each file given.
//
//   kaltemor-exif FILE...            per file "# FILE", then one line per property
//   kaltemor-exif -t NAME... FILE... per file one line: FILE, TAB, the named values
//   -r RANGE                         how far the APP1 marker is searched (default 32)
//
// A record property prints as Name.Text and Name.Value; with -t a record's
// bare name means its Text. Bytes below 0x20, 0x7F and "\" are written as \xHH.
// A file without EXIF data prints empty values. A file that cannot be read, or
// whose EXIF data breaks off with an error, is reported on stderr as
// "FILE: message"; the run goes on and ends with status 1.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exif/exif_info.h"
#include "exif/exif_properties.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/filesystem.h"

namespace {

// Which part of a property a column prints.
enum class Part { Whole, Text, Value };

struct Column {
    const ExifProperty* property;
    Part part;
};

// stdout through one large buffer, written out in big pieces.
class Output {
public:
    ~Output() { Flush(); }
    void Put(char c) { buf_ += c; }
    void Put(std::string_view s) { buf_.append(s); }
    void PutEscaped(std::string_view s)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        // Plain runs go in whole; most texts are one run.
        size_t run = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x20 || b == 0x7F || b == '\\') {
                buf_.append(s.data() + run, i - run);
                char esc[4] = {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
                buf_.append(esc, 4);
                run = i + 1;
            }
        }
        buf_.append(s.data() + run, s.size() - run);
    }
    void PutNumber(long long v)
    {
        char tmp[24];
        buf_.append(tmp, std::to_chars(tmp, tmp + sizeof tmp, v).ptr);
    }
    // As printf's "%.10g".
    void PutDouble(double v)
    {
        char tmp[40];
        buf_.append(tmp, std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 10).ptr);
    }
    void EndLine()
    {
        buf_ += '\n';
        if (buf_.size() >= (1u << 16))
            Flush();
    }
    void Flush()
    {
        if (!buf_.empty())
            std::fwrite(buf_.data(), 1, buf_.size(), stdout);
        buf_.clear();
        std::fflush(stdout);
    }

private:
    std::string buf_;
};

void PutValue(Output& out, const TExifInfo& exif, const ExifProperty& p, Part part)
{
    std::visit(
        [&](auto getter) {
            const auto& value = (exif.*getter)();
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, std::string>) {
                out.PutEscaped(value);
            } else if constexpr (std::is_same_v<V, TExifRational>) {
                if (part == Part::Value)
                    out.PutDouble(value.Value);
                else
                    out.PutEscaped(value.Text);
            } else if constexpr (std::is_same_v<V, TExifStringValue>) {
                if (part == Part::Value)
                    out.PutNumber(value.Value);
                else
                    out.PutEscaped(value.Text);
            } else {
                out.PutNumber(static_cast<long long>(value));
            }
        },
        p.get);
}

bool IsRecord(const ExifProperty& p)
{
    return std::holds_alternative<ExifRationalGetter>(p.get) || std::holds_alternative<ExifCodedGetter>(p.get);
}

void PrintAll(Output& out, const TExifInfo& exif, const std::string& file)
{
    out.Put("# ");
    out.PutEscaped(file);
    out.EndLine();
    for (const ExifProperty& p : kExifProperties) {
        if (IsRecord(p)) {
            for (Part part : {Part::Text, Part::Value}) {
                out.Put(p.name);
                out.Put(part == Part::Text ? ".Text=" : ".Value=");
                PutValue(out, exif, p, part);
                out.EndLine();
            }
        } else {
            out.Put(p.name);
            out.Put('=');
            PutValue(out, exif, p, Part::Whole);
            out.EndLine();
        }
    }
}

void PrintColumns(Output& out, const TExifInfo& exif, const std::string& file,
                  const std::vector<Column>& columns)
{
    out.PutEscaped(file);
    for (const Column& c : columns) {
        out.Put('\t');
        PutValue(out, exif, *c.property, c.part);
    }
    out.EndLine();
}

bool FindColumn(std::string_view name, Column& column)
{
    Part part = Part::Whole;
    std::string_view base = name;
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        std::string_view field = name.substr(dot + 1);
        base = name.substr(0, dot);
        if (field == "Text")
            part = Part::Text;
        else if (field == "Value")
            part = Part::Value;
        else
            return false;
    }
    for (const ExifProperty& p : kExifProperties) {
        if (base != p.name)
            continue;
        if (part != Part::Whole && !IsRecord(p))
            return false;
        column = {&p, part == Part::Whole && IsRecord(p) ? Part::Text : part};
        return true;
    }
    return false;
}

// Why a file cannot be read, or nullptr when it can.
const char* UnreadableReason(const std::string& file)
{
    if (FolderExists(file))
        return std::strerror(EISDIR);
    if (!OpenForReading(file).ok())
        return std::strerror(errno);
    return nullptr;
}

int Usage()
{
    std::fputs("usage: kaltemor-exif [-r RANGE] [-t NAME]... FILE...\n"
               "  NAME is a property (Make, DateTimeOriginal ...) or Record.Text / Record.Value\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Column> columns;
    std::vector<const char*> files;
    int32_t searchRange = 32;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "-t") {
            Column column;
            if (i + 1 >= argc || !FindColumn(argv[i + 1], column)) {
                if (i + 1 < argc)
                    std::fprintf(stderr, "kaltemor-exif: unknown property %s\n", argv[i + 1]);
                return Usage();
            }
            columns.push_back(column);
            ++i;
        } else if (options && arg == "-r") {
            char* end = nullptr;
            if (i + 1 >= argc)
                return Usage();
            long range = std::strtol(argv[i + 1], &end, 10);
            if (*argv[i + 1] == '\0' || *end != '\0' || range < INT32_MIN || range > INT32_MAX)
                return Usage();
            searchRange = static_cast<int32_t>(range);
            ++i;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty())
        return Usage();

    Output out;
    TExifInfo exif;
    exif.SetSearchRange(searchRange);
    // A file without EXIF data prints empty values; one that cannot be read
    // at all is reported instead.
    bool noSegment = false;
    exif.OnReadError = [&noSegment](TExifInfo&) { noSegment = true; };
    int status = 0;
    // One string for all names: no allocation per file.
    std::string file;
    for (const char* name : files) {
        file = name;
        noSegment = false;
        try {
            exif.SetImageFileName(file);
        } catch (const Exception& e) {
            out.Flush();
            std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
            status = 1;
            continue;
        }
        if (noSegment) {
            if (const char* problem = UnreadableReason(file)) {
                out.Flush();
                std::fprintf(stderr, "%s: %s\n", file.c_str(), problem);
                status = 1;
                continue;
            }
        }
        if (columns.empty())
            PrintAll(out, exif, file);
        else
            PrintColumns(out, exif, file, columns);
    }
    out.Flush();
    if (std::ferror(stdout))
        return 1;
    return status;
}
