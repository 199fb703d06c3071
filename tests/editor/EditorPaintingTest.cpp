// What the editor paints itself: the harmonics panel follows the pixel scale and the band's tint, the intro starts from
// a plain dark window, images land on whole pixels, and on screen the glass waits for a new size to settle.

#include "EditorTestSupport.h"
#include "SpectrumTestSupport.h"

#include "ui/glass/GlassPalette.h"

#include <cmath>
#include <vector>

using namespace editor_testing;

namespace
{
juce::Image snapshot (QuillfenAudioProcessorEditor& e, float scale)
{
    return e.createComponentSnapshot (e.getLocalBounds(), true, scale);
}

/** A software renderer that notes where each image lands on its target, in the target's pixels. */
class ImageDrawRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Draw
    {
        juce::Rectangle<int> image;
        juce::AffineTransform onTarget;
    };

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        draws.push_back ({ image.getBounds(), stack->transform.getTransformWith (transform) });
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    std::vector<Draw> draws;
};

bool isWhole (float x) { return std::abs (x - std::round (x)) < 0.001f; }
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

// An image drawn at its own pixel size between the target's pixels takes the framework's transformed path, which
// softens it and costs many times a plain copy: at every size the editor is used at, at one and two physical pixels
// per logical pixel, every such image (the knobs' sprites, the glass pictures, the buffered children) lands on whole
// pixels. Images drawn scaled on purpose (the logo) are left out.
TEST (EditorPainting, ImagesAtTheirOwnSizeLandOnWholePixels)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;
    Access::finishIntro (e);

    // The limits, the default, steps of a drag on the grip, and sizes that scale by width or by height.
    const juce::Point<int> sizes[] { { 924, 660 },   { 1120, 800 }, { 1130, 808 }, { 1220, 880 }, { 1310, 952 },
                                     { 1680, 1200 }, { 1680, 800 }, { 1000, 900 }, { 1333, 777 } };

    for (const auto size : sizes)
    {
        e.setSize (size.x, size.y);

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << size.x << " x " << size.y << " at scale " << scale);
            const juce::Image target (juce::Image::RGB, juce::roundToInt ((float) size.x * scale),
                                      juce::roundToInt ((float) size.y * scale), true, juce::SoftwareImageType());
            ImageDrawRecorder recorder (target);
            recorder.addTransform (juce::AffineTransform::scale (scale));
            {
                juce::Graphics g (recorder);
                e.paintEntireComponent (g, true);
            }

            int atOwnSize = 0;

            for (const auto& draw : recorder.draws)
            {
                const auto& t = draw.onTarget;

                if (std::abs (t.mat00 - 1.0f) > 0.001f || std::abs (t.mat11 - 1.0f) > 0.001f || t.mat01 != 0.0f ||
                    t.mat10 != 0.0f)
                    continue;

                ++atOwnSize;
                EXPECT_TRUE (isWhole (t.getTranslationX()) && isWhole (t.getTranslationY()))
                    << "a " << draw.image.getWidth() << " x " << draw.image.getHeight() << " image at "
                    << t.getTranslationX() << ", " << t.getTranslationY();
            }

            // Thirteen knobs show, each with its sprite.
            EXPECT_GE (atOwnSize, 13);
        }
    }
}

// On screen a drag on the grip gives the editor a new size every few milliseconds, and rendering the glass of the
// window, the harmonics row and the display at each of them would cost many frames per step: they keep the pictures
// they have until the size has stayed the same for 150 ms of frames (the floating bar leaves out its grain), are then
// rendered once at the last size, and the editor looks as one opened at that size.
TEST (EditorPainting, OnScreenTheGlassWaitsForTheSizeToSettle)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    Access::finishIntro (e);
    snapshot (e, 1.0f);

    const auto& background = Access::backgroundCache (e).currentImage;
    const auto& harmonics = Access::harmonicsImage (e);
    const auto& backdrop = SpectrumDisplayTestAccess::background (Access::display (e));
    const auto sizes = [&]
    {
        return background.getBounds().toString() + " / " + harmonics.getBounds().toString() + " / " +
               backdrop.getBounds().toString();
    };
    const auto atDefault = sizes();

    for (int step = 1; step <= 10; ++step)
    {
        e.setSize (1120 + 10 * step, 800 + 8 * step);
        snapshot (e, 1.0f);
        Access::onFrame (e, 16.0f);
    }

    EXPECT_EQ (sizes(), atDefault) << "rendered during the drag";
    Access::onFrame (e, 120.0f);
    snapshot (e, 1.0f);
    EXPECT_EQ (sizes(), atDefault) << "rendered before the size settled";

    Access::onFrame (e, 16.0f);
    const auto settled = snapshot (e, 1.0f);
    EXPECT_EQ (sizes(), "0 0 1220 880 / 0 0 1220 146 / 0 0 1220 632");

    // Opened at that size, then shown and given frames, so that its header follows the processor as the other's does.
    QuillfenAudioProcessor otherProcessor;
    EditorUnderTest opened (otherProcessor);
    opened->setSize (1220, 880);
    opened.show();
    Access::finishIntro (*opened);
    Access::onFrame (*opened, 16.0f);
    const auto expected = snapshot (*opened, 1.0f);

    int differing = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            differing += settled.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0) << "pixels unlike those of an editor opened at 1220 x 880";
}
