/*
 * Walks one folder through the POSIX directory stream: the constructor opens it, Next hands out
 * names one by one, and IsFolder judges the entry that Next returned last. IsFolder must therefore
 * be asked before the following Next. A failed open makes Next return nullptr and IsFolder false
 * from the start.
 */
#include "platform/folder_reader.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

namespace {

DIR* Dir(void* dir) { return static_cast<DIR*>(dir); }

} // namespace

FolderReader::FolderReader(const std::string& folder) : dir_(::opendir(folder.c_str())) {}

FolderReader::~FolderReader()
{
    if (dir_)
        ::closedir(Dir(dir_));
}

const char* FolderReader::Next()
{
    if (!dir_)
        return nullptr;
    for (;;) {
        // readdir returns null both at the end and on error; only a changed errno tells the two
        // apart, so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(Dir(dir_));
        // Kept for IsFolder; it becomes null at the end, so IsFolder then answers false.
        entry_ = entry;
        if (!entry) {
            if (errno != 0)
                error_ = std::strerror(errno);
            return nullptr;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            return entry->d_name;
    }
}

bool FolderReader::IsFolder() const
{
    const auto* entry = static_cast<const dirent*>(entry_);
    if (!entry)
        return false;
    switch (entry->d_type) {
    case DT_DIR:
        return true;
    case DT_LNK:
    // DT_UNKNOWN is reported by file systems that do not fill d_type, so such names are also
    // looked up, relative to the open folder.
    case DT_UNKNOWN: {
        // Follows links: a link to a folder is a folder, a dangling one is not.
        struct stat st {};
        return ::fstatat(::dirfd(Dir(dir_)), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default:
        return false;
    }
}
