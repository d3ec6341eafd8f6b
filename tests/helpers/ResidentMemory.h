#pragma once

/** The process's resident memory in MB (Linux), for the benchmarks' memory figures. */
namespace ResidentMemory
{
/** What the process holds now; with handBackFreedPages, after the heap has handed the pages
    it holds free back to the system, so that only memory in use counts.
*/
double megabytes (bool handBackFreedPages);
} // namespace ResidentMemory
