/* Loaded into a program with LD_PRELOAD, so that a test can kill it at a chosen moment of its
   work on files: with KILLPOINT=N the program dies by SIGKILL just before its N-th call that
   changes a file (a write to a plain file, a sync, a truncation, a rename, a link, a removal),
   as a program killed at that moment would. Without KILLPOINT it changes nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static long calls;

static void reached(void)
{
    static long point = -1;
    if (point < 0) {
        const char *text = getenv("KILLPOINT");
        point = text ? atol(text) : 0;
    }
    if (point > 0 && ++calls == point)
        raise(SIGKILL);
}

static int plain(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void *buffer, size_t size)
{
    if (plain(fd))
        reached();
    return NEXT(write)(fd, buffer, size);
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    reached();
    return NEXT(pwrite)(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off64_t offset)
{
    reached();
    return NEXT(pwrite64)(fd, buffer, size, offset);
}

int fsync(int fd)
{
    reached();
    return NEXT(fsync)(fd);
}

int fdatasync(int fd)
{
    reached();
    return NEXT(fdatasync)(fd);
}

int ftruncate(int fd, off_t length)
{
    reached();
    return NEXT(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    reached();
    return NEXT(ftruncate64)(fd, length);
}

int rename(const char *from, const char *to)
{
    reached();
    return NEXT(rename)(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    reached();
    return NEXT(renameat)(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    reached();
    return NEXT(renameat2)(fromFolder, from, toFolder, to, flags);
}

int link(const char *from, const char *to)
{
    reached();
    return NEXT(link)(from, to);
}

int unlink(const char *path)
{
    reached();
    return NEXT(unlink)(path);
}

int unlinkat(int folder, const char *path, int flags)
{
    reached();
    return NEXT(unlinkat)(folder, path, flags);
}
