// The whole editor in a real window with audio running through the processor, once its own frames have finished
// the intro: at its smallest, default and largest sizes (editor-924x660.png, editor-1120x800.png,
// editor-1680x1200.png), and after a user's actions: band 4 shown (editor-band4.png), band 3 soloed
// (editor-band3-solo.png), band 1 switched off with its controls dimmed (editor-band1-off.png), the options menu
// open (editor-options-menu.png) and the shortcut sheet open (editor-shortcut-sheet.png).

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
    const double partials[][2] { { 55.0, 0.35 }, { 110.0, 0.2 }, { 440.0, 0.12 }, { 1760.0, 0.06 }, { 5200.0, 0.03 } };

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

/** The processor's editor in a window of its size, audio running, the intro finished by the editor's own frames. */
class ShownEditor
{
public:
    ShownEditor (int width, int height)
        : audio (processor, musicLikeSignal())
        , editor (dynamic_cast<QuillfenAudioProcessorEditor*> (processor.createEditor()))
    {
        editor->setSize (width, height);
        window = std::make_unique<controls_testing::ShownComponent> (*editor, editor->getLocalBounds(), width, height);

        // The pointer rests on an empty part of the header, so no control is hovered and no tooltip shows.
        rest();

        auto& intro = QuillfenEditorTestAccess::intro (*editor);
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&intro] { return intro.state == 0; }, 3000))
            << "the frames did not finish the intro";

        testing_support::runMessageLoopFor (1200);
        EXPECT_GT (audio.blocks(), 0);
    }

    ~ShownEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        window.reset();
    }

    void rest() { window->mouse ({ (float) editor->getWidth() * 0.3f, 20.0f }, {}); }

    void key (const juce::KeyPress& k)
    {
        editor->grabKeyboardFocus();
        window->key (k);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    void write (const juce::String& name, const juce::Image& image)
    {
        EXPECT_TRUE (testing_support::writeGalleryImage (name, image).existsAsFile()) << name;
    }

    QuillfenAudioProcessor processor;
    testing_support::ProcessorAudioRunner audio;
    std::unique_ptr<QuillfenAudioProcessorEditor> editor;
    std::unique_ptr<controls_testing::ShownComponent> window;
};

void photograph (int width, int height)
{
    ShownEditor shown (width, height);
    shown.write ("editor-" + juce::String (width) + "x" + juce::String (height), shown.snapshot());
}
} // namespace

TEST (EditorGallery, Smallest) { photograph (924, 660); }

TEST (EditorGallery, Default) { photograph (1120, 800); }

TEST (EditorGallery, Largest) { photograph (1680, 1200); }

TEST (EditorGallery, BandFourShown)
{
    ShownEditor shown (1120, 800);
    shown.key (juce::KeyPress ('4', 0, '4'));
    testing_support::runMessageLoopFor (800); // the accent's move and the glass cross-fade take 280 ms
    EXPECT_EQ (QuillfenEditorTestAccess::selectedBand (*shown.editor), 3);
    shown.write ("editor-band4", shown.snapshot());
}

TEST (EditorGallery, BandThreeSoloed)
{
    ShownEditor shown (1120, 800);
    shown.key (juce::KeyPress ('3', 0, '3'));
    shown.key (juce::KeyPress ('s', 0, 's'));
    testing_support::runMessageLoopFor (800);
    EXPECT_GT (shown.processor.apvts.getRawParameterValue ("band3_solo")->load(), 0.5f);
    shown.write ("editor-band3-solo", shown.snapshot());
}

TEST (EditorGallery, BandOneSwitchedOff)
{
    ShownEditor shown (1120, 800);
    shown.key (juce::KeyPress ('b', 0, 'b'));
    testing_support::runMessageLoopFor (300);
    EXPECT_LT (shown.processor.apvts.getRawParameterValue ("band1_on")->load(), 0.5f);
    EXPECT_FALSE (QuillfenEditorTestAccess::band (*shown.editor, 0).modeSelector->isEnabled());
    shown.write ("editor-band1-off", shown.snapshot());
}

TEST (EditorGallery, OptionsMenuOpen)
{
    ShownEditor shown (1120, 800);
    auto* button = QuillfenEditorTestAccess::headerButtons (*shown.editor)[6];
    shown.window->click (shown.editor->getLocalPoint (button, button->getLocalBounds().getCentre()).toFloat());
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000));
    testing_support::runMessageLoopFor (300);

    // The menu is a window of its own: drawn over the editor's picture where it sits on the screen, which may
    // reach past the editor's right edge.
    auto* menu = juce::Component::getCurrentlyModalComponent();
    const auto editorArea = shown.editor->getScreenBounds();
    const auto menuArea = menu->getScreenBounds().translated (-editorArea.getX(), -editorArea.getY());
    const auto canvas = shown.editor->getLocalBounds().getUnion (menuArea);

    juce::Image picture (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xFF202020));
        g.drawImageAt (shown.snapshot(), -canvas.getX(), -canvas.getY());
        g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f),
                       menuArea.getX() - canvas.getX(), menuArea.getY() - canvas.getY());
    }

    shown.write ("editor-options-menu", picture);
}

TEST (EditorGallery, ShortcutSheetOpen)
{
    ShownEditor shown (1120, 800);
    shown.key (juce::KeyPress ('/', juce::ModifierKeys (juce::ModifierKeys::shiftModifier), '?'));
    testing_support::runMessageLoopFor (300);
    auto* sheet = QuillfenEditorTestAccess::shortcutSheet (*shown.editor);
    ASSERT_NE (sheet, nullptr);
    EXPECT_TRUE (sheet->isVisible());
    shown.write ("editor-shortcut-sheet", shown.snapshot());

    // Scrolled to its end with the wheel: the display's rows.
    for (int notch = 0; notch < 12; ++notch)
        shown.window->wheel ({ 560.0f, 400.0f }, -0.42f);

    testing_support::runMessageLoopFor (100);
    EXPECT_GT (sheet->getViewport().getViewPositionY(), 0);
    shown.write ("editor-shortcut-sheet-end", shown.snapshot());
}

TEST (EditorGallery, PresetNames)
{
    // The box with a long name and with Chinese and Japanese ones (editor-preset-box-*.png, the header around the
    // box at twice the size), and the menu and the save dialog listing and offering such a name
    // (editor-preset-menu-cjk.png, editor-preset-dialog-cjk.png).
    ShownEditor shown (1120, 800);
    auto& e = *shown.editor;
    auto& box = QuillfenEditorTestAccess::presetBox (e);
    auto& manager = QuillfenEditorTestAccess::presetManager (e);
    const auto folder = juce::File (juce::String (manager.getPresetFolders().folders.front()));
    folder.deleteRecursively();

    const auto cjk = juce::String::fromUTF8 ("\xe6\xb8\xa9\xe6\x9a\x96\xe4\xba\xba\xe5\xa3\xb0 "
                                             "\xe3\x83\x9c\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xab");
    const std::pair<const char*, juce::String> names[] {
        { "long", "Mastering Bus Glue With Extra Air And Tape" },
        { "cjk", cjk },
    };

    for (const auto& [picture, name] : names)
    {
        ASSERT_EQ (manager.savePreset (name, true).code, 0) << picture;
        testing_support::runMessageLoopFor (100);
        EXPECT_EQ (box.getText(), name);

        const auto area = box.getBounds().expanded (24, 10).getIntersection (e.getLocalBounds());
        shown.write (juce::String ("editor-preset-box-") + picture, e.createComponentSnapshot (area, true, 2.0f));
    }

    box.showPopup();
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000));
    testing_support::runMessageLoopFor (300);
    auto* menu = juce::Component::getCurrentlyModalComponent();
    shown.write ("editor-preset-menu-cjk", menu->createComponentSnapshot (menu->getLocalBounds(), true, 2.0f));
    juce::PopupMenu::dismissAllActiveMenus();
    testing_support::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });

    box.handleMenuResult (box.firstUserItemId + 1); // "Save preset..."
    juce::AlertWindow* dialog = nullptr;
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&dialog]
        {
        dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return dialog != nullptr && dialog->isShowing();
    }));
    testing_support::runMessageLoopFor (300);
    EXPECT_EQ (dialog->getTextEditor ("name")->getText(), cjk);
    shown.write ("editor-preset-dialog-cjk", dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 2.0f));
    dialog->exitModalState (0);
    testing_support::runMessageLoopFor (50);
    folder.deleteRecursively();
}
