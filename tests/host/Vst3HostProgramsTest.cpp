/*
 * Checks the plug-in's programs and saved state through the host: six named programs, a chosen
 * program's values, edits made after a program that survive a session reload in which the host
 * sends the program again, and a state carrying slots and flags restored in a second instance. The
 * helpers unwrap the host's saved data down to the plug-in's own XML, edit it and wrap it again.
 * Values are checked both as plain numbers in that XML and as normalised values through the host's
 * parameter objects.
 */
#include "HostedPlugin.h"

namespace
{
// The framework's host keeps the state of each VST3 object as base64 text in one XML block; the component's state
// begins with the plug-in's own block.
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    // Stays empty if the host state is not XML or has no IComponent child; callers then assert the
    // parsed state is not null.
    juce::MemoryBlock block;

    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = head->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());

    return block;
}

std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& hostState)
{
    const auto block = componentState (hostState);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Reverse of componentState: the XML is serialised the plug-in's way, base64-encoded and made the
// only text of IComponent, while the host's other entries are kept; the host state must parse and
// hold an IComponent child.
juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::XmlElement& state)
{
    juce::MemoryBlock ownBlock, result;
    juce::AudioProcessor::copyXmlToBinary (state, ownBlock);

    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = head->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (ownBlock.toBase64Encoding());

    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

// A null slot reads the top-level PARAMETERS set, otherwise the one under SLOT_A or SLOT_B; the
// parameter is the child whose id attribute matches.
juce::XmlElement* parameterIn (juce::XmlElement& state, const char* slot, const char* id)
{
    auto* set = slot != nullptr ? state.getChildByName (slot)->getChildByName ("PARAMETERS")
                                : state.getChildByName ("PARAMETERS");
    return set->getChildByAttribute ("id", id);
}

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

// Host parameter indices: the nine globals, five crossovers, then thirteen per band starting with the threshold.
constexpr int mix = 6, threshold1 = 14, threshold3 = 40, ratio3 = 41;

// Maps -60 to 0 dB onto 0 to 1: -30 dB gives 0.5 and -26 dB gives 34 / 60, about 0.567.
float normalisedThreshold (float db) { return (db + 60.0f) / 60.0f; }
// Maps ratios 1 to 20 onto 0 to 1: 8:1 gives 7 / 19, about 0.368.
float normalisedRatio (float ratio) { return (ratio - 1.0f) / 19.0f; }

/** Normalised values the host's parameter objects should read, by index. */
using HostView = std::vector<std::pair<int, float>>;

// True only if every listed parameter is within 1e-4 of its wanted value; an empty view is true.
bool reads (juce::AudioPluginInstance& instance, const HostView& view)
{
    const auto& parameters = instance.getParameters();
    return std::all_of (view.begin(), view.end(),
                        [&] (const auto& entry)
                        { return std::abs (parameters[entry.first]->getValue() - entry.second) < 1.0e-4f; });
}

// Failure text with each parameter's name, what the host reads and what was wanted.
juce::String describe (juce::AudioPluginInstance& instance, const HostView& view)
{
    juce::String text ("host reads");
    for (const auto& [index, normalised] : view)
        text << " " << instance.getParameters()[index]->getName (64) << " "
             << instance.getParameters()[index]->getValue() << " (wanted " << normalised << ")";
    return text;
}
} // namespace

TEST_F (HostedPlugin, SixProgramsWithTheirNames)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const char* names[] { "Default",          "Vocal De-Ess",     "Bass Tightener",
                          "Mastering Gentle", "Presence Control", "Pumpy Multi" };

    ASSERT_EQ (instance->getNumPrograms(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (instance->getProgramName (i), names[i]);
}

TEST_F (HostedPlugin, ChosenProgramApplies)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    // Index 3 is "Mastering Gentle" in the list above; its values are read back from the saved
    // XML, not from the host's parameters.
    instance->setCurrentProgram (3);
    EXPECT_EQ (instance->getCurrentProgram(), 3);

    const auto state = pluginState (hostStateOf (*instance));
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (parameterIn (*state, nullptr, "band1_thresh")->getDoubleAttribute ("value"), -22.0);
    EXPECT_EQ (parameterIn (*state, nullptr, "band6_ratio")->getDoubleAttribute ("value"), 2.0);
    EXPECT_EQ (parameterIn (*state, nullptr, "mix")->getDoubleAttribute ("value"), 1.0);
}

TEST_F (HostedPlugin, EditsAfterAProgramSurviveAReloadThatSendsTheProgramAgain)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // A user chooses "Bass Tightener" in the host, then sets Mix to 150 % and band 3 to -30 dB at 8:1.
    first->setCurrentProgram (2);

    // Band 1 threshold, Mix, band 3 threshold and ratio, as normalised values; Mix at 0.75 reads
    // back as 1.5 in the plug-in's XML.
    const HostView edited { { threshold1, normalisedThreshold (-26.0f) },
                            { mix, 0.75f },
                            { threshold3, normalisedThreshold (-30.0f) },
                            { ratio3, normalisedRatio (8.0f) } };
    for (const auto& [index, normalised] : edited)
        first->getParameters()[index]->setValueNotifyingHost (normalised);

    // The saved session holds the program index as well as the edits, so a host may send that
    // program again on reload.
    const auto session = hostStateOf (*first);
    const auto saved = pluginState (session);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getIntAttribute ("program", -1), 2);

    // Reloading the session: the host restores the state, then sends the program it remembers.
    second->setStateInformation (session.getData(), (int) session.getSize());
    // The restored instance already reports program 2; sending 2 again must leave the edited
    // values in place, checked both through the host and in the XML.
    EXPECT_EQ (second->getCurrentProgram(), 2);
    second->setCurrentProgram (2);

    EXPECT_TRUE (reads (*second, edited)) << describe (*second, edited);
    const auto reloaded = pluginState (hostStateOf (*second));
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (parameterIn (*reloaded, nullptr, "mix")->getDoubleAttribute ("value"), 1.5);
    EXPECT_EQ (parameterIn (*reloaded, nullptr, "band3_thresh")->getDoubleAttribute ("value"), -30.0);
    EXPECT_EQ (parameterIn (*reloaded, nullptr, "band3_ratio")->getDoubleAttribute ("value"), 8.0);
    EXPECT_EQ (parameterIn (*reloaded, nullptr, "band1_thresh")->getDoubleAttribute ("value"), -26.0);

    // Choosing a program anew still applies it.
    second->setCurrentProgram (4);
    const auto presence = pluginState (hostStateOf (*second));
    ASSERT_NE (presence, nullptr);
    EXPECT_EQ (parameterIn (*presence, nullptr, "mix")->getDoubleAttribute ("value"), 1.0);
    EXPECT_EQ (parameterIn (*presence, nullptr, "band3_thresh")->getDoubleAttribute ("value"), -18.0);
    EXPECT_EQ (parameterIn (*presence, nullptr, "band4_thresh")->getDoubleAttribute ("value"), -26.0);
}

TEST_F (HostedPlugin, StateWithSlotsAndFlagsRestoresInAnotherInstance)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Index 14 is band 1's threshold: 0.5 is -30 dB, as the XML check below confirms.
    first->getParameters()[14]->setValueNotifyingHost (0.5f);

    juce::MemoryBlock hostState;
    first->getStateInformation (hostState);
    auto state = pluginState (hostState);
    ASSERT_NE (state, nullptr);
    ASSERT_TRUE (state->hasTagName ("OSTRYN4_QFN_STATE"));
    EXPECT_EQ (state->getStringAttribute ("usingB"), "0");
    EXPECT_EQ (parameterIn (*state, nullptr, "band1_thresh")->getDoubleAttribute ("value"), -30.0);

    // A session that was saved with slot B active, link-all on and its own slot A: the host hands it back.
    state->setAttribute ("usingB", "1");
    state->setAttribute ("linkAll", "1");
    parameterIn (*state, "SLOT_A", "band1_ratio")->setAttribute ("value", "7.5");
    parameterIn (*state, "SLOT_B", "band2_knee")->setAttribute ("value", "3.0");
    // The edited XML is wrapped back into the host's format and loaded into the first instance;
    // what it then saves goes into the second.
    const auto session = withPluginState (hostState, *state);
    first->setStateInformation (session.getData(), (int) session.getSize());

    juce::MemoryBlock savedByFirst, savedBySecond;
    first->getStateInformation (savedByFirst);
    second->setStateInformation (savedByFirst.getData(), (int) savedByFirst.getSize());
    second->getStateInformation (savedBySecond);

    const auto a = pluginState (savedByFirst);
    const auto b = pluginState (savedBySecond);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    EXPECT_EQ (b->getStringAttribute ("usingB"), "1");
    EXPECT_EQ (b->getStringAttribute ("linkAll"), "1");
    EXPECT_EQ (b->getStringAttribute ("dspVersion"), "3");
    EXPECT_EQ (parameterIn (*b, "SLOT_A", "band1_ratio")->getDoubleAttribute ("value"), 7.5);
    EXPECT_EQ (parameterIn (*b, "SLOT_B", "band2_knee")->getDoubleAttribute ("value"), 3.0);
    // With false, attributes must also match in order, so the second instance writes exactly what
    // the first did.
    EXPECT_TRUE (a->isEquivalentTo (b.get(), false)) << a->toString() << "\n" << b->toString();

    const auto fromFirst = parameterValues (*first);
    const auto fromSecond = parameterValues (*second);
    // Compares the first 92 host parameters one by one, naming any that differ.
    for (int i = 0; i < 92; ++i)
        EXPECT_NEAR (fromFirst[(size_t) i], fromSecond[(size_t) i], 1.0e-4f) << first->getParameters()[i]->getName (64);

    // The edited session touched only flags and slot values, so band 1's threshold keeps its 0.5
    // through both round trips.
    EXPECT_NEAR (fromSecond[14], 0.5f, 1.0e-4f);
}
