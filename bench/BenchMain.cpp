#include <benchmark/benchmark.h>

#include "EditorBenchSupport.h"

#include <cstring>
#include <iostream>

int main (int argc, char** argv)
{
    // the first editor's memory is measured in a process of its own, where no artwork has been
    // decoded yet (EditorMemory starts it)
    constexpr const char* firstEditorFlag = "--first-editor-memory=";

    if (argc == 2 && std::strncmp (argv[1], firstEditorFlag, std::strlen (firstEditorFlag)) == 0)
    {
        std::cout << EditorBenchSupport::firstEditorMegabytes (std::atoi (argv[1] + std::strlen (firstEditorFlag))) << std::endl;
        return 0;
    }

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
