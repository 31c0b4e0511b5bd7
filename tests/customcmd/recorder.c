/* Stands in for the program: writes the arguments it was started with, each ended by a zero
   byte, to the file that RINGHOOK_RECORD names, and ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    const char *path = getenv("RINGHOOK_RECORD");
    if (!path)
        return 1;
    char partial[4096];
    snprintf(partial, sizeof partial, "%s.partial", path);
    FILE *file = fopen(partial, "wb");
    if (!file)
        return 1;
    for (int i = 0; i < argc; ++i)
        fwrite(argv[i], 1, strlen(argv[i]) + 1, file);
    if (fclose(file) != 0)
        return 1;
    /* Appears whole or not at all. */
    return rename(partial, path) == 0 ? 0 : 1;
}
