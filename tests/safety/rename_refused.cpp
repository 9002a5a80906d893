// Stands in for a file system whose renames cannot refuse to replace a file
// (older NFS, some FUSE file systems): every move takes the hard-link way.
#include <cerrno>

extern "C" int renameat2(int, const char*, int, const char*, unsigned int)
{
    errno = EINVAL;
    return -1;
}
