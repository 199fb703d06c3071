#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "support/ScratchEnvironment.h"

// The benchmarks that open an editor read and write its settings file: they work in a configuration base of their
// own, never in the real home folder, and never ask the update service.
int main (int argc, char** argv)
{
    const auto scratchHome = testing_support::makeScratchHome();
    testing_support::primeWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::benchmark::Initialize (&argc, argv);

        if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        {
            result = 1;
        }
        else
        {
            ::benchmark::RunSpecifiedBenchmarks();
            ::benchmark::Shutdown();
        }
    }

    juce::File (scratchHome).deleteRecursively();
    return result;
}
