/*
 * Opens the plug-in's editor twice while audio keeps running through the hosted instance, checks
 * its size and that it shows, then closes it.
 */
#include "HostedPlugin.h"

TEST_F (HostedPlugin, EditorOpensWhileAudioRunsAndClosesCleanly)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));

    constexpr int blockSize = 256;
    instance->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);

    const auto processSomeAudio = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.4f - 0.2f);

        instance->processBlock (buffer, midi);
    };

    // Twice, as a user opens and closes the window.
    for (int round = 0; round < 2; ++round)
    {
        // The unique_ptr owns the editor, so reset deletes it while the instance lives on.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1120);
        EXPECT_EQ (editor->getHeight(), 800);

        editor->addToDesktop (0);
        editor->setVisible (true);

        const auto end = juce::Time::getMillisecondCounter() + 400;
        // Renders a noise block on every pass for about 400 ms, interleaving audio with messages.
        pumpUntil (
            [&]
            {
            processSomeAudio();
            return juce::Time::getMillisecondCounter() > end;
        });

        EXPECT_TRUE (editor->isShowing());
        editor.reset();
        // Never true: only pumps messages for 50 ms so teardown runs.
        pumpUntil ([] { return false; }, 50);
    }

    instance->releaseResources();
}
