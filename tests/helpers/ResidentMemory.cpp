#include "helpers/ResidentMemory.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

double ResidentMemory::megabytes (bool handBackFreedPages)
{
    if (handBackFreedPages)
        malloc_trim (0);

    long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}
