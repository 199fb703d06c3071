// The whole editor at its smallest, default and largest sizes, in a real window, after the intro and with audio
// running through the processor: editor-924x660.png, editor-1120x800.png and editor-1680x1200.png.

#include "support/EditorTestAccess.h"
#include "support/ProcessorAudioRunner.h"
#include "support/TestHelpers.h"
#include "ui/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A few partials over soft noise, pulsing, so that the spectrum, the meters and the gain changes have something
    to show. */
std::vector<float> musicLikeSignal()
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000;
    auto x = dsp_test::noise (length, 0.05f, 11);
    const double partials[][2]{{55.0, 0.35}, {110.0, 0.2}, {440.0, 0.12}, {1760.0, 0.06}, {5200.0, 0.03}};

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        const auto pulse = 0.55 + 0.45 * std::sin (2.0 * M_PI * 2.0 * t);
        double s = 0.0;

        for (const auto& p : partials)
            s += p[1] * std::sin (2.0 * M_PI * p[0] * t);

        x[(size_t) i] = (float) (pulse * (s + x[(size_t) i]));
    }

    return x;
}

void photograph (int width, int height)
{
    QuillfenAudioProcessor processor;
    testing_support::ProcessorAudioRunner audio (processor, musicLikeSignal());

    std::unique_ptr<QuillfenAudioProcessorEditor> editor (
        dynamic_cast<QuillfenAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (width, height);

    {
        controls_testing::ShownComponent window (*editor, editor->getLocalBounds(), width, height);

        // The pointer rests on an empty part of the header, so no control is hovered and no tooltip shows.
        window.mouse ({(float) width * 0.3f, 20.0f}, {});

        // The frames run the intro; give it its time, then end it should the frames not have.
        auto& intro = QuillfenEditorTestAccess::intro (*editor);
        testing_support::runMessageLoopUntil ([&intro] { return intro.state == 0; }, 1500);

        if (intro.state != 0)
            QuillfenEditorTestAccess::finishIntro (*editor);

        testing_support::runMessageLoopFor (1200);
        EXPECT_GT (audio.blocks(), 0);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto file =
            testing_support::writeGalleryImage ("editor-" + juce::String (width) + "x" + juce::String (height), image);
        EXPECT_TRUE (file.existsAsFile());

        editor.reset();
    }
}
} // namespace

TEST (EditorGallery, Smallest)
{
    photograph (924, 660);
}

TEST (EditorGallery, Default)
{
    photograph (1120, 800);
}

TEST (EditorGallery, Largest)
{
    photograph (1680, 1200);
}
