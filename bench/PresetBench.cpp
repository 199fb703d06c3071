/*
 * Times the preset code: turning one preset into text and back, listing folders of 400 and 1000
 * preset files, and replacing one preset file on disk. The two file benchmarks each work in a
 * fresh temporary folder, which the folder object deletes with its contents when the benchmark
 * ends.
 */
#include <benchmark/benchmark.h>

#include "plugin/Parameters.h"
#include "presets/AtomicFile.h"
#include "presets/PresetFormat.h"
#include "presets/PresetStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using namespace ondrel::presets;

/** A preset like the product's: one value for each of its parameters, no extras. */
PresetData typicalPreset (const std::string& name)
{
    PresetData data;
    data.productCode = "Qfn2";
    data.name = name;

    // Names cycle through the band numbers: with i = numBands the name wraps back to band1.
    for (int i = 0; i < numParameters; ++i)
        data.params.push_back ({ "band" + std::to_string (i % numBands + 1) + "_param" + std::to_string (i), 0.37f });

    return data;
}

/** A fresh folder below /tmp, removed with the object. */
struct BenchFolder
{
    BenchFolder()
    {
        std::string pattern = "/tmp/quillfen-bench-XXXXXX";

        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer;
        // without a folder no file benchmark can run, hence the abort.
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        path = pattern;
    }

    ~BenchFolder() { fs::remove_all (path); }

    fs::path path;
};

void serialiseAndParse (benchmark::State& state)
{
    const auto data = typicalPreset ("Warm Glue");

    for (auto _ : state)
    {
        std::string text;
        serialisePreset (data, text);
        PresetData read;
        // The product code matches the one written, so parsing takes its normal path.
        benchmark::DoNotOptimize (parsePreset (text, "Qfn2", read).code);
    }
}

// Listing runs each time the preset menu opens.
void scanFolder (benchmark::State& state)
{
    BenchFolder folder;

    // The files are written before timing starts; only the listing is measured.
    for (int i = 0; i < state.range (0); ++i)
    {
        std::string text;
        serialisePreset (typicalPreset ("Preset " + std::to_string (i)), text);
        std::ofstream (folder.path / ("Preset " + std::to_string (i) + ".odpreset"), std::ios::binary) << text;
    }

    const PresetFolders folders { "Qfn2", { folder.path.native() } };

    for (auto _ : state)
        benchmark::DoNotOptimize (scanPresetFolders (folders).size());
}

// Includes the fsync of the file and of its folder.
void replacePresetFile (benchmark::State& state)
{
    BenchFolder folder;
    std::string text;
    serialisePreset (typicalPreset ("Warm Glue"), text);
    const auto target = (folder.path / "Warm Glue.odpreset").native();

    // After the first pass, every call replaces a file that already exists.
    for (auto _ : state)
        benchmark::DoNotOptimize (replaceFileAtomically (target, text));
}
} // namespace

BENCHMARK (serialiseAndParse);
BENCHMARK (scanFolder)->Arg (400)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (replacePresetFile)->Unit (benchmark::kMillisecond);
