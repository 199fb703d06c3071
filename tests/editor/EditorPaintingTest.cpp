// What the editor paints itself: the harmonics panel follows the pixel scale and the band's tint, and the intro
// starts from a plain dark window.

#include "EditorTestSupport.h"

#include "ui/glass/GlassPalette.h"

using namespace editor_testing;

namespace
{
juce::Image snapshot (QuillfenAudioProcessorEditor& e, float scale)
{
    return e.createComponentSnapshot (e.getLocalBounds(), true, scale);
}
} // namespace

TEST (EditorPainting, HarmonicsPanelFollowsThePixelScaleAndTheBand)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;

    struct Case
    {
        float scale;
        int w, h;
        bool rendered;
    };
    const Case cases[] { { 1.0f, 1120, 134, true },
                         { 2.0f, 2240, 268, true },
                         { 2.0f, 2240, 268, false },
                         { 1.25f, 1400, 168, true },
                         { 1.0f, 1120, 134, true } };

    for (const auto& c : cases)
    {
        const auto* before = Access::harmonicsImage (e).isValid() ? Access::harmonicsImage (e).getPixelData() : nullptr;
        snapshot (e, c.scale);
        const auto& image = Access::harmonicsImage (e);
        ASSERT_TRUE (image.isValid()) << c.scale;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h)) << c.scale;
        EXPECT_FALSE (Access::harmonicsImageDirty (e));

        if (! c.rendered)
        {
            EXPECT_EQ (image.getPixelData(), before) << "rendered again at an unchanged scale";
        }
    }

    // Another band re-tints the panel at the next paint.
    const auto band1 = Access::harmonicsImage (e).createCopy();
    Access::selectBand (e, 3);
    EXPECT_TRUE (Access::harmonicsImageDirty (e));
    snapshot (e, 1.0f);
    const auto centre = band1.getBounds().getCentre();
    EXPECT_NE (Access::harmonicsImage (e).getPixelAt (centre.x, centre.y), band1.getPixelAt (centre.x, centre.y));
}

TEST (EditorPainting, IntroStartsFromADarkWindow)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;
    auto& intro = Access::intro (e);

    // A spot of the header between the title and the preset box, and one on the title.
    const juce::Point<int> headerGap (330, 23), harmonicsTitle (40, 636);

    intro.state = ostryn4::glass::IntroAnimation::start;
    auto image = snapshot (e, 1.0f);
    EXPECT_EQ (image.getPixelAt (headerGap.x, headerGap.y), ostryn4::glass::windowBackground);

    juce::Colour brightest;

    for (int x = harmonicsTitle.x; x < harmonicsTitle.x + 120; ++x)
        if (image.getPixelAt (x, harmonicsTitle.y).getBrightness() > brightest.getBrightness())
            brightest = image.getPixelAt (x, harmonicsTitle.y);

    const auto darkTitleRow = brightest;

    Access::finishIntro (e);
    image = snapshot (e, 1.0f);
    EXPECT_NE (image.getPixelAt (headerGap.x, headerGap.y), ostryn4::glass::windowBackground);

    brightest = {};

    for (int x = harmonicsTitle.x; x < harmonicsTitle.x + 120; ++x)
        if (image.getPixelAt (x, harmonicsTitle.y).getBrightness() > brightest.getBrightness())
            brightest = image.getPixelAt (x, harmonicsTitle.y);

    EXPECT_GT (brightest.getBrightness(), darkTitleRow.getBrightness() + 0.2f);
}

TEST (EditorPainting, TheStatusLineStaysUnderTheShortcutSheet)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    Access::finishIntro (e);

    // The brightest pixel along the status line's text, left of where the sheet's card begins.
    const auto brightestOfStatusLine = [&e]
    {
        const auto image = snapshot (e, 1.0f);
        const auto area = Access::areas (e).status;
        float brightest = 0.0f;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getX() + 150; ++x)
                brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());

        return brightest;
    };

    const auto plain = brightestOfStatusLine();
    ASSERT_TRUE (
        editor->keyPressed (juce::KeyPress ('/', juce::ModifierKeys (juce::ModifierKeys::shiftModifier), '?')));
    const auto underSheet = brightestOfStatusLine();
    EXPECT_LT (underSheet, plain * 0.6f);
}
