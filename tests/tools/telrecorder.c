/* Stands in for an application of the desktop (the dialling one, the PDF viewer): appends the arguments it was started with
   to the file that RINGWELL_TEL_RECORD names, one a line, each start ended by a line "--". */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *path = getenv("RINGWELL_TEL_RECORD");
    if (!path)
        return 1;
    char record[8192];
    size_t used = 0;
    for (int i = 1; i < argc; ++i) {
        const size_t length = strlen(argv[i]);
        if (used + length + 4 > sizeof record)
            return 1;
        memcpy(record + used, argv[i], length);
        used += length;
        record[used++] = '\n';
    }
    memcpy(record + used, "--\n", 3);
    used += 3;
    /* One write to a file opened for appending: a start's record is never split. */
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (file < 0)
        return 1;
    const int ok = write(file, record, used) == (ssize_t)used;
    return close(file) == 0 && ok ? 0 : 1;
}
