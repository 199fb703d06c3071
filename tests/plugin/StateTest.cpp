/*
 * Tests how the processor saves and loads its state: round trips between processors, the framing
 * of the block and the tree inside it, fixtures for each accepted form, how version, program and
 * values are read, which blocks are refused without any change, and the legacy helpers that
 * convert an older set and rename older ids. The helpers save, load, frameXml, value, setValue,
 * valuesOf and held carry blocks between processors and read them back; held gives a comparable
 * capture whose fields include the parameters, DSP version, program and both slots. The engine's
 * reset request is cleared before a load and read after it, as the sign that the load was
 * accepted.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "plugin/LegacyState.h"
#include "support/TestHelpers.h"

using namespace state_testing;

namespace
{
/** A processor whose parameters, flags, program and slots all differ from a new one's, so that any change shows. */
void makeDistinct (QuillfenAudioProcessor& p)
{
    // Program 5, band1_ratio and mix go into slot A; the switch to A and back to B leaves slot B
    // holding the band4_knee and xover2 edits, which the round-trip test reads from slot B, and
    // the last steps end on B with link-all on.
    p.setCurrentProgram (5);
    setValue (p, "band1_ratio", 7.5f);
    setValue (p, "mix", 0.4f);
    p.switchStateSlot (true);
    setValue (p, "band4_knee", 3.0f);
    setValue (p, "xover2", 420.0f);
    p.switchStateSlot (false);
    p.switchStateSlot (true);
    setValue (p, "band6_solo", 1.0f);
    p.setLinkAll (true);
}

juce::String textOf (const juce::MemoryBlock& block)
{
    // Skips the 8-byte header (the magic "VC2!" and a little-endian length) and the closing zero
    // byte, so a 100-byte block gives 91 bytes of text.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
} // namespace

//==============================================================================
TEST (SavedState, RoundTripKeepsParametersFlagsAndSlots)
{
    QuillfenAudioProcessor first;
    makeDistinct (first);

    const auto block = save (first);

    QuillfenAudioProcessor second;
    // The second processor starts new, so any part of the state that the block does not carry
    // would show as a difference from first.
    load (second, block);

    EXPECT_EQ (held (second), held (first));
    EXPECT_TRUE (second.isUsingB());
    EXPECT_TRUE (second.isLinkAll());
    // The block carries the current DSP version, which first held from its construction.
    EXPECT_EQ (second.getDspVersion(), DspVersion::current);
    EXPECT_EQ (second.getCurrentProgram(), 5);
    EXPECT_EQ (valuesOf (second.getSlotA())["band1_ratio"], 7.5f);
    EXPECT_EQ (valuesOf (second.getSlotB())["band4_knee"], 3.0f);
    // Slot B holds an entry for every parameter, not only the two that were changed while B was
    // live.
    EXPECT_EQ (valuesOf (second.getSlotB()).size(), (size_t) numParameters);
}

TEST (SavedState, NewProcessorRoundTripsToDefaults)
{
    QuillfenAudioProcessor first, second;
    // Captured before the load, so the comparison is with a new processor's state and not with
    // whatever the load produces.
    const auto fresh = held (second);

    load (second, save (first));

    EXPECT_EQ (held (second), fresh);
    EXPECT_EQ (second.getDspVersion(), DspVersion::current);
    EXPECT_FALSE (second.isLinkAll());
    EXPECT_FALSE (second.isUsingB());
}

TEST (SavedState, BlockFramingAndTree)
{
    QuillfenAudioProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // More than 9 bytes, so that besides the 8-byte header and the closing zero there is at least
    // one byte of text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length field counts only the text: the 8 header bytes and the closing zero are left out.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // A new processor writes version 3, link-all and slot B off, and program 0, with the
    // attributes in this order.
    EXPECT_TRUE (text.contains ("<OSTRYN4_QFN_STATE dspVersion=\"3\" linkAll=\"0\" usingB=\"0\" program=\"0\">"))
        << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Exactly three children, in this order: the live set, then slot A, then slot B, each slot
    // wrapping its own PARAMETERS set.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "SLOT_A");
    EXPECT_EQ (xml->getChildElement (2)->getTagName(), "SLOT_B");
    EXPECT_EQ (xml->getChildElement (1)->getChildElement (0)->getTagName(), "PARAMETERS");
    // The live set lists every parameter, not only those that differ from their defaults.
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), numParameters);
}

//==============================================================================
// Fixtures of every accepted form. Later releases must still load these exactly as written here.

TEST (SavedStateFixtures, CurrentForm)
{
    // Written with dspVersion 1 and no program attribute; the live set names only five parameters,
    // so every other one must fall back to its default.
    const char* fixture = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                          R"(<OSTRYN4_QFN_STATE dspVersion="1" linkAll="1" usingB="1">)"
                          R"(<PARAMETERS>)"
                          R"(<PARAM id="band2_thresh" value="-30.0"/>)"
                          R"(<PARAM id="mix" value="0.5"/>)"
                          R"(<PARAM id="xover3" value="2000.0"/>)"
                          R"(<PARAM id="harmOs" value="2.0"/>)"
                          R"(<PARAM id="band6_mute" value="1.0"/>)"
                          R"(</PARAMETERS>)"
                          R"(<SLOT_A><PARAMETERS><PARAM id="band1_ratio" value="6.0"/></PARAMETERS></SLOT_A>)"
                          R"(<SLOT_B><PARAMETERS><PARAM id="band1_ratio" value="10.0"/></PARAMETERS></SLOT_B>)"
                          R"(</OSTRYN4_QFN_STATE>)";

    QuillfenAudioProcessor p;
    load (p, frameXml (fixture));

    EXPECT_EQ (value (p, "band2_thresh"), -30.0f);
    EXPECT_EQ (value (p, "mix"), 0.5f);
    EXPECT_EQ (value (p, "xover3"), 2000.0f);
    EXPECT_EQ (value (p, "harmOs"), 2.0f);
    EXPECT_EQ (value (p, "band6_mute"), 1.0f);
    // The live set leaves band1_ratio out, so it reads as its default of 4, whatever the slots
    // hold (6 and 10).
    EXPECT_EQ (value (p, "band1_ratio"), 4.0f);

    // The version is taken as written, not raised to the current one.
    EXPECT_EQ (p.getDspVersion(), 1);
    EXPECT_TRUE (p.isLinkAll());
    EXPECT_TRUE (p.isUsingB());
    EXPECT_EQ (valuesOf (p.getSlotA())["band1_ratio"], 6.0f);
    EXPECT_EQ (valuesOf (p.getSlotB())["band1_ratio"], 10.0f);

    // Link-all was on while the set was applied, yet nothing was linked, and the snapshot follows the new set.
    EXPECT_EQ (value (p, "band1_thresh"), -18.0f);
    // The -30 expected here is the value just given to band2_thresh, not band 1's default of -18.
    EXPECT_EQ (p.getThresholdSnapshot (1), -30.0f);
}

TEST (SavedStateFixtures, BareParameterTree)
{
    // A bare PARAMETERS root that still uses an older id, threshB4, which must be read as
    // band4_thresh.
    const char* fixture = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                          R"(<PARAMETERS>)"
                          R"(<PARAM id="band3_knee" value="6.0"/>)"
                          R"(<PARAM id="threshB4" value="-40.0"/>)"
                          R"(</PARAMETERS>)";

    QuillfenAudioProcessor p;
    makeDistinct (p);
    auto before = held (p);

    load (p, frameXml (fixture));

    EXPECT_EQ (value (p, "band3_knee"), 6.0f);
    EXPECT_EQ (value (p, "band4_thresh"), -40.0f);
    // A bare set counts as version 1 and program 0, even though makeDistinct left the processor at
    // program 5.
    EXPECT_EQ (p.getDspVersion(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Flags and slots stay as they were.
    auto after = held (p);
    // The fields this load is expected to change are copied over from before, so the comparison
    // below checks only what must stay: flags and slots.
    after.parameters = before.parameters;
    after.dspVersion = before.dspVersion;
    after.program = before.program;
    EXPECT_EQ (after, before);
}

TEST (SavedStateFixtures, OlderGeneration)
{
    // The older generation kept its set either as "PARAMS" or already as "PARAMETERS".
    for (const auto* setType : { "PARAMS", "PARAMETERS" })
    {
        SCOPED_TRACE (setType);

        // The replace swaps both the opening and the closing SET tag; no other part of the text
        // contains those three capitals.
        const auto fixture = juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                           R"(<OSTRYN4_PLUGIN_STATE activeState="B" linkAllEnabled="1">)"
                                           R"(<currentState>)"
                                           R"(<SET>)"
                                           R"(<PARAM id="threshB2" value="-33.0"/>)"
                                           R"(<PARAM id="bandOn6" value="0.0"/>)"
                                           R"(<PARAM id="mix" value="0.8"/>)"
                                           R"(</SET>)"
                                           R"(</currentState>)"
                                           R"(</OSTRYN4_PLUGIN_STATE>)")
                                 .replace ("SET", setType);

        QuillfenAudioProcessor p;
        p.setCurrentProgram (3);
        setValue (p, "band1_ratio", 7.5f);
        // Both slots now hold band1_ratio 7.5, unlike a new processor, so any change to the slots
        // would show.
        p.copyStateToOtherSlot();
        const auto before = held (p);

        load (p, frameXml (fixture));

        EXPECT_EQ (value (p, "band2_thresh"), -33.0f);
        EXPECT_EQ (value (p, "band6_on"), 0.0f);
        // The only value here compared within float tolerance rather than exactly.
        EXPECT_FLOAT_EQ (value (p, "mix"), 0.8f);
        EXPECT_EQ (p.getDspVersion(), 1);
        // The older form carries no program, so the index drops from 3 to 0.
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_TRUE (p.isLinkAll());
        EXPECT_TRUE (p.isUsingB());
        // The older form holds only the live set, so both slots keep what COPY put into them.
        EXPECT_EQ (held (p).slotA, before.slotA);
        EXPECT_EQ (held (p).slotB, before.slotB);
    }
}

TEST (SavedStateFixtures, OlderGenerationActiveSlotAndLinkDefaults)
{
    // Without the attributes the older state means slot A and link-all off, whatever the processor had.
    const char* fixture = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                          R"(<OSTRYN4_PLUGIN_STATE activeState="b"><currentState><PARAMS/></currentState>)"
                          R"(</OSTRYN4_PLUGIN_STATE>)";

    QuillfenAudioProcessor p;
    // Starting with link-all on and slot B live means the defaults have to switch both off, not
    // just leave them as they were.
    p.setLinkAll (true);
    p.switchStateSlot (true);

    load (p, frameXml (fixture));

    EXPECT_FALSE (p.isLinkAll());
    // The lower-case value for activeState counts as absent.
    EXPECT_FALSE (p.isUsingB()) << "only a capital B selects slot B";
}

//==============================================================================
TEST (SavedState, ParametersASetLeavesOutTakeTheirDefaults)
{
    QuillfenAudioProcessor p;
    setValue (p, "mix", 1.7f);
    setValue (p, "band3_knee", 2.0f);
    save (p);

    load (p, frameXml (R"(<PARAMETERS><PARAM id="band3_knee" value="6.0"/></PARAMETERS>)"));
    // mix was 1.7 before the load but is absent from the set, so it returns to its default of 1.0.
    EXPECT_EQ (value (p, "mix"), 1.0f);
    EXPECT_EQ (value (p, "band3_knee"), 6.0f);

    // And so they stay when the state is saved and loaded elsewhere.
    QuillfenAudioProcessor second;
    // The second processor is given values that differ from the defaults, so the load must write
    // the defaults over them and not merely leave them.
    setValue (second, "mix", 0.3f);
    setValue (second, "band1_ratio", 9.0f);
    load (second, save (p));
    EXPECT_EQ (value (second, "mix"), 1.0f);
    EXPECT_EQ (value (second, "band1_ratio"), 4.0f);
    EXPECT_EQ (value (second, "band3_knee"), 6.0f);
}

TEST (SavedState, DspVersionIsKeptWithinTheKnownVersions)
{
    struct Case
    {
        const char* attribute;
        int expected;
    };
    // Versions above the known range clamp to 3, those below it or missing read as 1, and a number
    // too large for an int still reads as 3.
    const Case cases[] { { R"(dspVersion="7")", 3 },
                         { R"(dspVersion="3")", 3 },
                         { R"(dspVersion="2")", 2 },
                         { R"(dspVersion="1")", 1 },
                         { R"(dspVersion="0")", 1 },
                         { R"(dspVersion="-3")", 1 },
                         { "", 1 },
                         { R"(dspVersion="99999999999")", 3 } };

    for (const auto& c : cases)
    {
        QuillfenAudioProcessor p;
        // The set is empty, so only the attribute decides the version.
        load (p, frameXml (juce::String ("<OSTRYN4_QFN_STATE ") + c.attribute + "><PARAMETERS/></OSTRYN4_QFN_STATE>"));
        EXPECT_EQ (p.getDspVersion(), c.expected) << "attribute: " << c.attribute;
    }
}

TEST (SavedState, ProgramIndexIsRestoredWithoutApplyingTheProgram)
{
    // The set in the block is what plays; the index only says which program it was last chosen from.
    struct Case
    {
        const char* attribute;
        int expected;
    };
    // Indices 0 to 5 are kept; 6, negative, non-numeric or overflowing values, and a missing
    // attribute, all give 0 rather than the 2 set before.
    const Case cases[] { { R"(program="4")", 4 },   { R"(program="5")", 5 },
                         { R"(program="0")", 0 },   { "", 0 },
                         { R"(program="6")", 0 },   { R"(program="-1")", 0 },
                         { R"(program="two")", 0 }, { R"(program="4294967300")", 0 } };

    for (const auto& c : cases)
    {
        QuillfenAudioProcessor p;
        // Starting at 2 makes a fallback to 0 distinguishable from leaving the index untouched.
        p.setCurrentProgram (2);

        load (p, frameXml (juce::String ("<OSTRYN4_QFN_STATE ") + c.attribute + ">" +
                           R"(<PARAMETERS><PARAM id="band2_knee" value="5.0"/></PARAMETERS></OSTRYN4_QFN_STATE>)"));

        EXPECT_EQ (p.getCurrentProgram(), c.expected) << "attribute: " << c.attribute;
        EXPECT_EQ (value (p, "band2_knee"), 5.0f) << "attribute: " << c.attribute;
        // Both thresholds stay at the -18 default, so restoring the index does not load the
        // program's own settings over the set.
        EXPECT_EQ (value (p, "band4_thresh"), -18.0f) << "attribute: " << c.attribute;
        EXPECT_EQ (value (p, "band1_thresh"), -18.0f) << "attribute: " << c.attribute;
    }
}

TEST (SavedState, SlotElementsThatHoldNoSetKeepTheSlots)
{
    struct Case
    {
        const char* slotB;
        const char* what;
    };
    // Three forms of slot B that hold no PARAMETERS set: an empty element, no element at all, and
    // a child of another type.
    const Case cases[] { { "<SLOT_B/>", "empty" },
                         { "", "missing" },
                         { R"(<SLOT_B><OTHER><PARAM id="band1_ratio" value="2.0"/></OTHER></SLOT_B>)",
                           "another type" } };

    for (const auto& c : cases)
    {
        QuillfenAudioProcessor p;
        makeDistinct (p);
        const auto before = held (p);

        load (p, frameXml (juce::String (R"(<OSTRYN4_QFN_STATE><PARAMETERS/>)") +
                           R"(<SLOT_A><PARAMETERS><PARAM id="band1_ratio" value="3.0"/></PARAMETERS></SLOT_A>)" +
                           c.slotB + "</OSTRYN4_QFN_STATE>"));

        // Slot B keeps what makeDistinct put there, while slot A is replaced by the block's set.
        EXPECT_EQ (held (p).slotB, before.slotB) << c.what;
        // Slot A holds exactly the one entry from the block; unlike the live set, it is not filled
        // out with defaults.
        EXPECT_EQ (valuesOf (p.getSlotA()), (std::map<juce::String, float> { { "band1_ratio", 3.0f } })) << c.what;
    }
}

TEST (SavedState, ValuesThatAreNoNumberReadAsDefaults)
{
    // Values that are no number, plus one finite value far outside its range, in both the live set
    // and slot A.
    const char* fixture = R"(<OSTRYN4_QFN_STATE><PARAMETERS>)"
                          R"(<PARAM id="band1_ratio" value="nan"/>)"
                          R"(<PARAM id="band2_thresh" value="-inf"/>)"
                          R"(<PARAM id="harmOs" value="NaN"/>)"
                          R"(<PARAM id="band3_ratio" value="1e30"/>)"
                          R"(</PARAMETERS>)"
                          R"(<SLOT_A><PARAMETERS><PARAM id="mix" value="nan"/></PARAMETERS></SLOT_A>)"
                          R"(</OSTRYN4_QFN_STATE>)";

    QuillfenAudioProcessor p;
    setValue (p, "band1_ratio", 9.0f);
    setValue (p, "harmOs", 1.0f);

    load (p, frameXml (fixture));

    EXPECT_EQ (value (p, "band1_ratio"), 4.0f);
    EXPECT_EQ (value (p, "band2_thresh"), -18.0f);
    EXPECT_EQ (value (p, "harmOs"), 0.0f);
    // band3_ratio's range ends at 20, so 1e30 is clamped there rather than read as the default.
    EXPECT_EQ (value (p, "band3_ratio"), 20.0f) << "a finite value beyond the range is clamped";
    // A value that is no number in a slot also reads as the default, here mix's 1.0.
    EXPECT_EQ (valuesOf (p.getSlotA())["mix"], 1.0f);

    // Normalised values are checked too, since a NaN could pass the raw comparisons above
    // unnoticed.
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);
}

TEST (SavedState, OnlyWholeFiniteNumbersAreReadAsValues)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // Surrounding spaces, exponents, a trailing or leading point and a plus sign are accepted;
    // anything with trailing text, another base, a comma, a lone sign or exponent, or a value that
    // is no finite number reads as the default.
    const Case cases[] {
        { "-30.5", -30.5f },
        { " -30.5 ", -30.5f },
        { "-3.05e1", -30.5f },
        { "-3050E-2", -30.5f },
        { "-30.", -30.0f },
        { "-.5", -0.5f },
        { "+0", 0.0f },
        { "-1e30", -60.0f },
        // Anything else reads as the default, -18 dB, not as 0 dB or as the number it begins with.
        { "abc", -18.0f },
        { "", -18.0f },
        { "0x10", -18.0f },
        { "-30.5dB", -18.0f },
        { "-30,5", -18.0f },
        { "1e", -18.0f },
        { "e5", -18.0f },
        { ".", -18.0f },
        { "-", -18.0f },
        { "--3", -18.0f },
        { "nan", -18.0f },
        { "-inf", -18.0f },
        { "1e999", -18.0f },
        { "-30 5", -18.0f },
    };

    for (const auto& c : cases)
    {
        QuillfenAudioProcessor p;
        setValue (p, "band1_thresh", -40.0f);

        // The same text goes into the live set and into slot A, so both reading paths are covered.
        load (p, frameXml (juce::String (R"(<OSTRYN4_QFN_STATE><PARAMETERS><PARAM id="band1_thresh" value=")") +
                           c.text + R"("/></PARAMETERS><SLOT_A><PARAMETERS><PARAM id="band1_thresh" value=")" + c.text +
                           R"("/></PARAMETERS></SLOT_A></OSTRYN4_QFN_STATE>)"));

        EXPECT_EQ (value (p, "band1_thresh"), c.expected) << '"' << c.text << '"';

        // Switching to B and back makes slot A's stored value live, so the second check reads what
        // was loaded into the slot.
        p.switchStateSlot (true);
        p.switchStateSlot (false);
        EXPECT_EQ (value (p, "band1_thresh"), c.expected) << '"' << c.text << "\" in slot A";
    }
}

TEST (SavedState, WhatALoadAcceptsSavesAndLoadsAgain)
{
    // A live set holding 960 elements the format does not define: the block stays under the element cap, but the
    // next save would not were they kept, as the missing parameters are added to the set (and COPY doubles it).
    const juce::String param = R"(<PARAM id="band2_ratio" value="6.0"/>)";

    struct Case
    {
        juce::String extras;
        const char* what;
    };
    const Case cases[] {
        { juce::String::repeatedString ("<JUNK/>", 960), "elements of another type" },
        { juce::String::repeatedString (R"(<PARAM id="junk" value="1.0"/>)", 960), "parameters of no such id" },
        { juce::String::repeatedString (param, 960), "one parameter given again and again" },
        { R"(<PARAM id="mix" value="0.5" junk="1"><JUNK/></PARAM>)" +
              juce::String::repeatedString ("<JUNK><JUNK/></JUNK>", 480),
          "children below elements" },
    };

    for (const auto& c : cases)
    {
        // Both slots get a plain one-parameter set; only the live set carries the extras.
        const auto set = "<PARAMETERS>" + param + "</PARAMETERS>";
        // The live PARAMETERS element also carries an unknown attribute, junk, next to the extras.
        const auto block = frameXml (
            R"(<OSTRYN4_QFN_STATE dspVersion="2" linkAll="0" usingB="0"><PARAMETERS junk="1">)" + param + c.extras +
            "</PARAMETERS><SLOT_A>" + set + "</SLOT_A><SLOT_B>" + set + "</SLOT_B></OSTRYN4_QFN_STATE>");

        QuillfenAudioProcessor p;
        // Cleared first, so that the value read after the load shows whether this load was
        // accepted.
        p.engine.resetRequested.store (false);
        load (p, block);
        ASSERT_TRUE (p.engine.resetRequested.load()) << c.what << ": the block itself is accepted";
        EXPECT_EQ (value (p, "band2_ratio"), 6.0f) << c.what;

        // Checked as loaded and again after COPY, which puts the live set into the other slot and
        // so doubles what a save writes.
        for (const auto copied : { false, true })
        {
            if (copied)
                p.copyStateToOtherSlot();

            QuillfenAudioProcessor reloaded;
            reloaded.engine.resetRequested.store (false);
            // A fresh processor per pass, so the check after COPY does not depend on the first
            // reload.
            load (reloaded, save (p));

            EXPECT_TRUE (reloaded.engine.resetRequested.load()) << c.what << (copied ? ", after COPY" : "");
            EXPECT_EQ (held (reloaded), held (p)) << c.what << (copied ? ", after COPY" : "");
        }
    }
}

TEST (SavedState, OfTwoEntriesForOneParameterTheLaterCounts)
{
    QuillfenAudioProcessor p;
    // mix appears twice, with band1_ratio between the two entries.
    load (p, frameXml (R"(<PARAMETERS><PARAM id="mix" value="0.2"/><PARAM id="band1_ratio" value="3.0"/>)"
                       R"(<PARAM id="mix" value="0.6"/></PARAMETERS>)"));

    EXPECT_FLOAT_EQ (value (p, "mix"), 0.6f);
    EXPECT_EQ (value (p, "band1_ratio"), 3.0f);

    QuillfenAudioProcessor reloaded;
    // The later value survives a further save and load into a new processor as well.
    load (reloaded, save (p));
    EXPECT_FLOAT_EQ (value (reloaded, "mix"), 0.6f);
}

TEST (SavedState, RefusedBlocksChangeNothing)
{
    // Frames a body with an XML declaration; the framing itself is the same as the one used for
    // every accepted block.
    const auto valid = [] (const juce::String& body) { return frameXml ("<?xml version=\"1.0\"?>" + body); };
    const juce::String applies = R"(<PARAMETERS><PARAM id="band1_thresh" value="-30.0"/></PARAMETERS>)";

    // An 8-byte header whose length field claims 5 bytes of text that never follow.
    juce::MemoryBlock tooShort ("VC2!\x05\0\0\0", 8);
    juce::MemoryBlock lengthZero = valid (applies);
    juce::MemoryBlock lengthNegative = valid (applies);
    juce::MemoryBlock wrongMagic = valid (applies);
    juce::MemoryBlock truncated = valid (applies);
    // Each copy is corrupted in one place only: the length field set to zero or to all ones, the
    // last magic byte changed, or the tail cut off after the header was written.
    std::memset (static_cast<char*> (lengthZero.getData()) + 4, 0, 4);
    std::memset (static_cast<char*> (lengthNegative.getData()) + 4, 0xff, 4);
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    truncated.setSize (truncated.getSize() - 20);

    // A lead byte without its continuation bytes, inside a value.
    juce::MemoryBlock brokenUtf8 = valid (R"(<PARAMETERS><PARAM id="band1_thresh" value="-3@0.0"/></PARAMETERS>)");
    auto* text = static_cast<char*> (brokenUtf8.getData());
    *std::find (text, text + brokenUtf8.getSize(), '@') = (char) 0xee;

    // Filled from a fixed seed, so the same 4096 bytes are tested on every run.
    juce::MemoryBlock randomBytes (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // The framework's parser never returns from an instruction followed by text.
    const auto instructionBlock = frameXml ("<PARAMETERS><?x?>a</PARAMETERS>");

    // A valid start followed by 200000 opening tags that are never closed.
    const auto deepNesting = "<OSTRYN4_QFN_STATE><PARAMETERS/>" + juce::String::repeatedString ("<a>", 200000);
    // 1100 copies of a parameter that would apply on its own; the count alone is meant to be
    // refused.
    const auto tooManyElements = "<PARAMETERS>" +
                                 juce::String::repeatedString (R"(<PARAM id="band1_thresh" value="-30.0"/>)", 1100) +
                                 "</PARAMETERS>";

    struct Case
    {
        juce::MemoryBlock block;
        const char* what;
    };
    const Case cases[] {
        { {}, "empty block" },
        { tooShort, "8 bytes" },
        { lengthZero, "length 0" },
        { lengthNegative, "length above 2^31 (negative)" },
        { wrongMagic, "another magic" },
        { truncated, "truncated text" },
        { randomBytes, "random bytes" },
        { valid ("not xml at all"), "no XML" },
        { valid ("<SOMETHING_ELSE>" + applies + "</SOMETHING_ELSE>"), "another root" },
        { valid (R"(<OSTRYN4_QFN_STATE dspVersion="1" linkAll="0" usingB="1">)"
                 R"(<SLOT_A><PARAMETERS/></SLOT_A></OSTRYN4_QFN_STATE>)"),
          "current form without PARAMETERS" },
        { valid (R"(<OSTRYN4_PLUGIN_STATE activeState="B"/>)"), "older form without currentState" },
        { valid (R"(<OSTRYN4_PLUGIN_STATE linkAllEnabled="0"><currentState><OTHER/></currentState>)"
                 R"(</OSTRYN4_PLUGIN_STATE>)"),
          "older form holding no set" },
        { valid (R"(<!DOCTYPE PARAMETERS [<!ENTITY v "-30.0">]>)"
                 R"(<PARAMETERS><PARAM id="band1_thresh" value="&v;"/></PARAMETERS>)"),
          "document type" },
        { valid ("<!-- note -->" + applies), "comment" },
        { brokenUtf8, "broken UTF-8" },
        { valid (R"(<PARAMETERS><PARAM id="band1_thresh" value="-30.0" value="-40.0"/></PARAMETERS>)"),
          "an attribute given twice" },
        { valid (deepNesting), "200000 nested elements" },
        { valid (tooManyElements), "1100 elements" },
        { instructionBlock, "an instruction followed by text" },
        { valid (R"(<OSTRYN4_QFN_STATE dspVersion="2" linkAll="0" usingB="1"><PARAMETERS>)"
                 R"(<PARAM id="band1_thresh" value="-30.0"/><?x?>a</PARAMETERS></OSTRYN4_QFN_STATE>)"),
          "an instruction followed by text in the current form" },
        { valid ("<?x?>" + applies), "an instruction before the root" },
    };

    // One processor is reused for every case, so each refusal is compared with the same captured
    // state.
    QuillfenAudioProcessor p;
    makeDistinct (p);
    const auto before = held (p);

    for (const auto& c : cases)
    {
        // Cleared per case, so a case that is accepted shows up even if its values happen to match
        // the state before.
        p.engine.resetRequested.store (false);
        {
            // Each load must finish within 20 seconds, so a parse that hangs fails the test
            // instead of stalling it.
            const testing_support::ScopedDeadline deadline (std::string ("loading ") + c.what,
                                                            std::chrono::seconds (20));
            load (p, c.block);
        }
        EXPECT_EQ (held (p), before) << c.what;
        EXPECT_FALSE (p.engine.resetRequested.load()) << c.what;
    }

    // No data with a nonzero size must also change nothing.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (held (p), before) << "no data";

    // The same set, framed plainly, does load: the refusals above are about the block, not the set.
    load (p, valid (applies));
    // The same set that was refused in every corrupted frame applies here, so the processor was
    // able to change all along.
    EXPECT_EQ (value (p, "band1_thresh"), -30.0f);
}

//==============================================================================
TEST (LegacyState, ConvertParamsTree)
{
    // A tree that is not valid, or of a type other than the two set types, gives back an invalid
    // tree.
    EXPECT_FALSE (convertLegacyParamsTree ({}).isValid());
    EXPECT_FALSE (convertLegacyParamsTree (juce::ValueTree ("OTHER")).isValid());

    // A PARAMS set with its own property and three children, so the test can check that
    // properties, order and child contents are all carried over.
    juce::ValueTree params ("PARAMS");
    params.setProperty ("note", "kept", nullptr);
    for (const auto* id : { "threshB1", "mix", "bandOn2" })
        params.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", 1.0 } }), nullptr);

    const auto converted = convertLegacyParamsTree (params);
    ASSERT_TRUE (converted.hasType ("PARAMETERS"));
    EXPECT_EQ (converted["note"].toString(), "kept");
    ASSERT_EQ (converted.getNumChildren(), 3);
    EXPECT_EQ (converted.getChild (2)["id"].toString(), "bandOn2");
    EXPECT_TRUE (converted.getChild (0).isEquivalentTo (params.getChild (0)));
    // Equivalent but not the same node, so later edits to the converted tree cannot reach the
    // original.
    EXPECT_NE (converted.getChild (0), params.getChild (0)) << "children are copies";

    juce::ValueTree current ("PARAMETERS");
    current.appendChild (juce::ValueTree ("PARAM", { { "id", "mix" } }), nullptr);
    const auto copied = convertLegacyParamsTree (current);
    EXPECT_TRUE (copied.isEquivalentTo (current));
    // A set that already has the current type is deep-copied rather than returned as it is.
    EXPECT_NE (copied, current) << "a deep copy, not the same tree";
}

TEST (LegacyState, MigrateParameterIds)
{
    struct Case
    {
        const char* id;
        const char* expected;
    };
    // Each older prefix ending in B followed by a single digit from 1 to 6 becomes band<n>_<name>;
    // bandOn<n> becomes band<n>_on.
    const Case cases[] {
        { "threshB2", "band2_thresh" },
        { "ratioB1", "band1_ratio" },
        { "attackB3", "band3_attack" },
        { "releaseB4", "band4_release" },
        { "makeupB5", "band5_makeup" },
        { "soloB6", "band6_solo" },
        { "muteB1", "band1_mute" },
        { "bandOn6", "band6_on" },
        // Left alone: no band 1 to 6 at the end, something else after the number, or already today's id.
        { "threshB7", "threshB7" },
        { "threshB12", "threshB12" },
        { "threshB0", "threshB0" },
        { "threshB", "threshB" },
        { "mix", "mix" },
        { "threshB2x", "threshB2x" },
        { "band2_thresh", "band2_thresh" },
        { "", "" },
    };

    juce::ValueTree parameters ("PARAMETERS");
    for (const auto& c : cases)
        parameters.appendChild (juce::ValueTree ("PARAM", { { "id", c.id }, { "value", 0.25 } }), nullptr);

    // A child of another type keeps its older-looking id, and a PARAM without an id is left
    // without one.
    parameters.appendChild (juce::ValueTree ("OTHER", { { "id", "threshB2" } }), nullptr);
    parameters.appendChild (juce::ValueTree ("PARAM"), nullptr);

    migrateLegacyParameterIds (parameters);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        EXPECT_EQ (parameters.getChild (i)["id"].toString(), cases[i].expected) << cases[i].id;
        // Renaming touches only the id; each value stays at 0.25.
        EXPECT_EQ ((double) parameters.getChild (i)["value"], 0.25) << cases[i].id;
    }

    EXPECT_EQ (parameters.getChild ((int) std::size (cases))["id"].toString(), "threshB2") << "only PARAM children";
    EXPECT_FALSE (parameters.getChild ((int) std::size (cases) + 1).hasProperty ("id")) << "no id is made up";
}
