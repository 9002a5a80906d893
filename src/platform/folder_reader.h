#pragma once
// Reading the names in one folder, once through, without "." and "..".
#include <optional>
#include <string>

class FolderReader {
public:
    // Opens the folder; IsOpen() tells whether that worked.
    explicit FolderReader(const std::string& folder);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool IsOpen() const { return dir_ != nullptr; }
    // The next name, valid until the next call; nullptr at the end or when
    // reading broke off (then Error() holds the system's text).
    const char* Next();
    // Whether the name just read is a folder: a link to a folder counts, a
    // dangling link does not.
    bool IsFolder() const;
    const std::optional<std::string>& Error() const { return error_; }

private:
    void* dir_ = nullptr;           // DIR*, kept out of this header
    const void* entry_ = nullptr;   // the dirent just read
    std::optional<std::string> error_;
};
