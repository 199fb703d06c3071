#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "support/FrameworkAssertions.h"
#include "support/TestHelpers.h"
#include "support/XmlInsertions.h"

#include <random>

using namespace state_testing;

// Blocks made from valid ones by truncating, flipping, inserting, deleting and repeating bytes, or by inserting XML
// constructs. Whatever a block holds, loading it must return promptly and leave the processor either exactly as it
// was or, when the block holds an accepted form, holding a consistent state: parameters finite and on their grids, a
// DSP version of 1 or 2, two parameter sets as slots, and a state that saves and loads back to itself, also once
// COPY has put the live set into the other slot.
namespace
{
constexpr std::uint32_t seed = 20240611;
constexpr int numMutatedBlocks = 2000;
constexpr int numBlocksWithInsertions = 1000;

std::vector<juce::MemoryBlock> validBlocks()
{
    QuillfenAudioProcessor p;
    p.setCurrentProgram (2);
    setValue (p, "band2_thresh", -31.4f);
    setValue (p, "xover3", 1500.0f);
    p.switchStateSlot (true);
    setValue (p, "harmOut", 0.3f);
    p.setLinkAll (true);

    return {
        save (p),
        frameXml (R"(<?xml version="1.0" encoding="UTF-8"?><PARAMETERS><PARAM id="band3_knee" value="6.0"/>)"
                  R"(<PARAM id="threshB4" value="-40.0"/><PARAM id="harmOs" value="1"/></PARAMETERS>)"),
        frameXml (R"(<?xml version="1.0" encoding="UTF-8"?><OSTRYN4_PLUGIN_STATE activeState="B" linkAllEnabled="1">)"
                  R"(<currentState><PARAMS><PARAM id="threshB2" value="-33.0"/><PARAM id="bandOn6" value="0.0"/>)"
                  R"(</PARAMS></currentState></OSTRYN4_PLUGIN_STATE>)"),
        frameXml (R"(<OSTRYN4_QFN_STATE dspVersion="2" linkAll="0" usingB="1"><PARAMETERS>)"
                  R"(<PARAM id="band1_ratio" value="3.0"/></PARAMETERS><SLOT_A><PARAMETERS>)"
                  R"(<PARAM id="band5_mode" value="1"/></PARAMETERS></SLOT_A><SLOT_B/></OSTRYN4_QFN_STATE>)"),
    };
}

class Mutator
{
public:
    explicit Mutator (std::uint32_t s)
        : random (s)
    {
    }

    juce::MemoryBlock mutate (const juce::MemoryBlock& source)
    {
        std::vector<char> bytes (static_cast<const char*> (source.getData()),
                                 static_cast<const char*> (source.getData()) + source.getSize());

        for (int edits = 1 + below (4); --edits >= 0;)
            edit (bytes);

        return { bytes.data(), bytes.size() };
    }

private:
    std::mt19937 random;

    int below (int n) { return std::uniform_int_distribution<int> (0, std::max (0, n - 1)) (random); }

    char anyByte()
    {
        // Markup characters are over-represented: they are the ones that change a document's shape.
        static constexpr char markup[] = "<>/\"'=&;!?[]-_ 0123456789abcnfiBAVC2";
        return below (3) == 0 ? (char) below (256) : markup[below ((int) sizeof (markup) - 1)];
    }

    void edit (std::vector<char>& bytes)
    {
        const auto size = (int) bytes.size();
        const auto at = below (size + 1);

        switch (below (8))
        {
            case 0:
                bytes.resize ((size_t) at);
                break;
            case 1:
                if (at < size)
                    bytes[(size_t) at] = anyByte();
                break;
            case 2:
                if (at < size)
                    bytes[(size_t) at] ^= (char) (1 << below (8));
                break;
            case 3:
                bytes.insert (bytes.begin() + at, anyByte());
                break;
            case 4:
                bytes.erase (bytes.begin() + at, bytes.begin() + std::min (size, at + 1 + below (64)));
                break;
            case 5:
            {
                // Repeat a stretch, which nests or multiplies whatever elements it holds.
                const auto length = std::min (size - at, 1 + below (256));
                const std::vector<char> stretch (bytes.begin() + at, bytes.begin() + at + length);
                for (int copies = 1 + below (8); --copies >= 0;)
                    bytes.insert (bytes.begin() + at, stretch.begin(), stretch.end());
                break;
            }
            case 6:
                // A length field that disagrees with the block.
                if (size >= 8)
                {
                    const auto length = (juce::uint32) random();
                    std::memcpy (bytes.data() + 4, &length, 4);
                }
                break;
            default:
                if (size >= 8)
                {
                    const auto length = (juce::uint32) std::max (0, size - 9 + below (33) - 16);
                    std::memcpy (bytes.data() + 4, &length, 4);
                }
                break;
        }
    }
};

/** False when the block holds none of the accepted forms, as the framework's own reader sees it: such a block must
    change nothing at all. (True does not mean it must apply: the processor's reader is stricter.) */
bool mayApply (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (xml == nullptr)
        return false;

    if (xml->hasTagName ("OSTRYN4_QFN_STATE"))
        return xml->getChildByName ("PARAMETERS") != nullptr;

    if (xml->hasTagName ("OSTRYN4_PLUGIN_STATE"))
    {
        // Text between elements is no child of a value tree.
        if (auto* current = xml->getChildByName ("currentState"))
            for (auto* set : current->getChildIterator())
                if (! set->isTextElement())
                    return set->hasTagName ("PARAMS") || set->hasTagName ("PARAMETERS");

        return false;
    }

    return xml->hasTagName ("PARAMETERS");
}

/** Empty when the processor holds a consistent state, else what is wrong. The second processor is scratch. */
std::string inconsistencyOf (QuillfenAudioProcessor& p, QuillfenAudioProcessor& reloaded)
{
    for (auto* parameter : p.getParameters())
    {
        const auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        const auto normalised = parameter->getValue();
        const auto raw = value (p, ranged->paramID);

        if (! std::isfinite (normalised) || ! std::isfinite (raw) || normalised < 0.0f || normalised > 1.0f ||
            raw != ranged->getNormalisableRange().snapToLegalValue (raw))
            return "parameter " + ranged->paramID.toStdString() + " holds " + std::to_string (raw);
    }

    if (p.getDspVersion() < DspVersion::original || p.getDspVersion() > DspVersion::current)
        return "dspVersion " + std::to_string (p.getDspVersion());

    if (! p.getSlotA().hasType ("PARAMETERS") || ! p.getSlotB().hasType ("PARAMETERS") ||
        ! p.apvts.state.hasType ("PARAMETERS"))
        return "a slot or the live state is no parameter set";

    // A saved state is complete, so whatever the scratch processor held before is overwritten; a refused one
    // would leave it as it was, which the reset request tells apart.
    reloaded.engine.resetRequested.store (false);
    load (reloaded, save (p));

    if (! reloaded.engine.resetRequested.load())
        return "the saved state is refused";

    if (! (held (reloaded) == held (p)))
        return "the state does not save and load back to itself";

    return {};
}

class SavedStateFuzz : public ::testing::Test
{
protected:
    SavedStateFuzz()
    {
        setValue (p, "band6_release", 1500.0f);
        p.copyStateToOtherSlot();
        setValue (p, "mix", 1.7f);
        p.setLinkAll (true);
        baselineBlock = save (p);
        baseline = held (p);
    }

    /** Loads the block and checks the outcome; false once a check has failed, so that the loop can stop there. */
    bool check (const juce::MemoryBlock& block, const std::string& what)
    {
        deadline.restart ("loading " + what);
        load (p, block);

        if (held (p) == baseline)
        {
            ++unchanged;
            return true;
        }

        ++applied;
        EXPECT_TRUE (mayApply (block)) << what << " holds no accepted form, yet changed the processor";
        EXPECT_EQ (inconsistencyOf (p, reloaded), "") << what;

        p.copyStateToOtherSlot();
        EXPECT_EQ (inconsistencyOf (p, reloaded), "") << what << ", after COPY";

        load (p, baselineBlock);
        EXPECT_TRUE (held (p) == baseline) << "baseline restores after " << what;
        return ! ::testing::Test::HasFailure();
    }

    QuillfenAudioProcessor p, reloaded;
    testing_support::ScopedDeadline deadline { "setting up", std::chrono::seconds (20) };
    juce::MemoryBlock baselineBlock;
    Held baseline;
    int applied = 0, unchanged = 0;
};
} // namespace

TEST_F (SavedStateFuzz, MutatedAndTruncatedBlocksLoadWholeOrNotAtAll)
{
    const auto sources = validBlocks();
    Mutator mutator (seed);

    // A mutated name that XML does not allow is built into an element or attribute by the framework's parser before
    // the load can look at it.
    const testing_support::ExpectedFrameworkAssertion elementName ("juce_XmlElement.cpp:103", "mutated element name");
    const testing_support::ExpectedFrameworkAssertion attributeName ("juce_XmlElement.cpp:72",
                                                                     "mutated attribute name");

    // Every cut of the first few and last few bytes of each valid block.
    for (size_t s = 0; s < sources.size(); ++s)
    {
        for (size_t cut = 0; cut <= 24 && cut <= sources[s].getSize(); ++cut)
        {
            for (const auto size : { cut, sources[s].getSize() - cut })
            {
                juce::MemoryBlock truncated (sources[s].getData(), size);
                ASSERT_TRUE (check (truncated, "block " + std::to_string (s) + " cut to " + std::to_string (size)));
            }
        }
    }

    for (int i = 0; i < numMutatedBlocks; ++i)
    {
        const auto& source = sources[(size_t) i % sources.size()];
        ASSERT_TRUE (check (mutator.mutate (source), "mutated block " + std::to_string (i)));
    }

    // Both outcomes must have happened, or the mutations were too weak (or too strong) to mean anything.
    EXPECT_GT (applied, 100);
    EXPECT_GT (unchanged, 100);
}

TEST_F (SavedStateFuzz, BlocksWithInsertedXmlLoadWholeOrNotAtAll)
{
    std::vector<juce::String> texts;

    for (const auto& block : validBlocks())
        texts.push_back (
            juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));

    testing_support::XmlInsertions insertions (
        seed, {
                  R"(<PARAM id="band2_thresh" value="-24.5"/>)",
                  R"(<PARAM id="mix" value="abc"/>)",
                  R"(<PARAM id="band1_ratio" value="0x10"/>)",
                  R"(<PARAM id="xover1" value=""/>)",
                  R"(<PARAM id="junk" value="1"/>)",
                  R"(<PARAM id="threshB3" value="-12.0"/>)",
                  R"(<PARAM id="mix" value="0.5" junk="1"><PARAM id="mix" value="0.7"/></PARAM>)",
                  R"(<PARAMETERS><PARAM id="mix" value="0.2"/></PARAMETERS>)",
                  R"(<SLOT_A><PARAMETERS/></SLOT_A>)",
                  R"(<SLOT_B><PARAMETERS><PARAM id="band4_knee" value="nan"/></PARAMETERS></SLOT_B>)",
              });

    for (int i = 0; i < numBlocksWithInsertions; ++i)
    {
        const auto text = insertions.insertInto (texts[(size_t) i % texts.size()]);
        ASSERT_TRUE (check (frameXml (text), "block with insertions " + std::to_string (i) + ": " +
                                                 text.substring (0, 2000).toStdString()));
    }

    EXPECT_GT (applied, 100);
    EXPECT_GT (unchanged, 100);
}
