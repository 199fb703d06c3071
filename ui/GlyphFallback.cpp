/*
 * Builds fonts that draw each character their own face lacks from another installed face, asking
 * the system's font configuration both whether a face covers a character and which face it ranks
 * next for it. withGlyphFallback wraps a font's typeface in a FallbackTypeface, shared through the
 * FallbackTypefaces cache. That typeface splits text into runs by face, lays each run out with
 * that face, and tags glyph numbers with the face index so outlines and edge tables go back to the
 * right face. Each character's face is found once and remembered, and every font configuration
 * call is made under one process-wide lock.
 */
#include "ui/GlyphFallback.h"

#include <juce_events/juce_events.h>

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace ostryn4::ui
{
namespace
{
// The font configuration is shared by the whole process; its calls are made one at a time.
std::mutex& fontConfigLock()
{
    // A function-local static, so the mutex exists before its first use whatever the order in
    // which statics are initialised.
    static std::mutex lock;
    return lock;
}

const FcChar8* fcText (const juce::String& text) { return reinterpret_cast<const FcChar8*> (text.toRawUTF8()); }

juce::String fromFcText (const FcChar8* text) { return juce::String::fromUTF8 (reinterpret_cast<const char*> (text)); }

/** Whether the installed face of this family and style has a glyph for the character; true when the system does not
    list the family, as nothing better can be known then. */
bool familyCovers (const juce::String& family, const juce::String& style, juce::juce_wchar character)
{
    const std::lock_guard lock (fontConfigLock());
    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, fcText (family));
    auto* properties = FcObjectSetBuild (FC_FAMILY, FC_STYLE, FC_CHARSET, nullptr);
    auto* faces = FcFontList (nullptr, pattern, properties);

    // ofStyle holds the answer of a face in the asked style (the last such face listed wins);
    // ofFamily holds whether any face of the family has the glyph. Each stays empty until a face
    // with a character set is seen.
    std::optional<bool> ofStyle, ofFamily;

    for (int i = 0; faces != nullptr && i < faces->nfont; ++i)
    {
        FcCharSet* characters = nullptr;

        if (FcPatternGetCharSet (faces->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch)
            continue;

        const bool has = FcCharSetHasChar (characters, (FcChar32) character) != FcFalse;
        FcChar8* faceStyle = nullptr;

        if (FcPatternGetString (faces->fonts[i], FC_STYLE, 0, &faceStyle) == FcResultMatch &&
            fromFcText (faceStyle).equalsIgnoreCase (style))
            ofStyle = has;

        ofFamily = ofFamily.value_or (false) || has;
    }

    if (faces != nullptr)
        FcFontSetDestroy (faces);

    FcObjectSetDestroy (properties);
    FcPatternDestroy (pattern);
    // The style's answer comes first, then the family's; when no listed face carries a character
    // set the result is true, so the caller keeps the primary face.
    return ofStyle.value_or (ofFamily.value_or (true));
}

/** A face that draws its primary face's glyphs and, for characters that face lacks, those of fallback faces. Glyph
    numbers carry the face they come from above bit 21 (characters end below that), so a glyph of one face is never
    mistaken for another's in the framework's glyph cache. */
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr primaryFace, const juce::String& fontName, const juce::String& fontStyle)
        : juce::Typeface (fontName, fontStyle)
        , primary (std::move (primaryFace))
    {
    }

    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    bool isHinted() const override { return primary->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
    {
        // offsets[i] is where glyph i starts and the last entry is where the text ends, so empty
        // text leaves just this 0 and a width of 0.
        offsets.add (0.0f);
        float x = 0.0f;

        // Runs of characters from one face keep that face's own spacing and kerning.
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto runStart = t;
            // A run is the longest stretch of characters that map to the same face; faceFor is
            // asked again for each character, and after the first lookup it answers from its
            // cache.
            const auto face = faceFor (*t);
            int length = 0;

            while (! t.isEmpty() && faceFor (*t) == face)
            {
                ++t;
                ++length;
            }

            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            typefaceAt (face)->getGlyphPositions (juce::String (runStart, (size_t) length), runGlyphs, runOffsets);

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                // Negative glyph numbers pass through untouched; the others get the face index
                // above bit 21, e.g. glyph 37 of face 2 becomes (2 << 21) | 37 = 4194341.
                glyphs.add (runGlyphs[i] < 0 ? runGlyphs[i] : (runGlyphs[i] | (face << faceShift)));
                // The run's own offsets start at 0, so each is shifted by x, the width of the runs
                // before it; index i + 1 skips the run's leading 0.
                offsets.add (x + runOffsets[i + 1]);
            }

            // The run's last offset is its width, which moves the start of the next run.
            x += runOffsets.getLast();
        }
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        // Splits the tag again: 4194341 >> 21 gives face 2, and & glyphMask gives glyph 37.
        return typefaceAt (glyph >> faceShift)->getOutlineForGlyph (glyph & glyphMask, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        return typefaceAt (glyph >> faceShift)->getEdgeTableForGlyph (glyph & glyphMask, transform, fontHeight);
    }

private:
    static constexpr int faceShift = 21;
    static constexpr int glyphMask = (1 << faceShift) - 1;

    /** 0 for the primary face, else 1 + the index of a fallback face. */
    int faceFor (juce::juce_wchar c)
    {
        // Spaces and controls have nothing to draw; plain ASCII is every text face's.
        if (c < 0x80 || juce::CharacterFunctions::isWhitespace (c))
            return 0;

        // The caches are shared by every caller of this typeface, so they are read and filled only
        // under facesLock; ASCII and whitespace returned above without taking it.
        const std::lock_guard lock (facesLock);

        if (const auto known = faceOfCharacter.find (c); known != faceOfCharacter.end())
            return known->second;

        int face = 0;

        // Only a character the primary family does not cover is searched for. A character no
        // loadable face has stays on face 0 like a covered one, and that answer is cached too, so
        // the search is not repeated.
        if (! familyCovers (primary->getName(), primary->getStyle(), c))
        {
            const auto [fallbackFamily, fallbackStyle] = findFallbackFace (primary->getName(), primary->getStyle(), c);

            if (fallbackFamily.isNotEmpty())
            {
                const auto key = fallbackFamily + "\n" + fallbackStyle;
                auto found = fallbackIndex.find (key);

                // Fallback faces are shared by family and style: the first character that needs
                // one loads it, and its index is the array size after the add, 1 for the first,
                // matching faceFor's numbering.
                if (found == fallbackIndex.end())
                {
                    fallbacks.add (juce::Font (fallbackFamily, fallbackStyle, 12.0f).getTypefacePtr());
                    found = fallbackIndex.emplace (key, fallbacks.size()).first;
                }

                face = found->second;
            }
        }

        faceOfCharacter.emplace (c, face);
        return face;
    }

    juce::Typeface* typefaceAt (int face)
    {
        const std::lock_guard lock (facesLock);
        // Index 0 and any index beyond the loaded fallbacks give the primary face.
        return face > 0 && face <= fallbacks.size() ? fallbacks.getUnchecked (face - 1).get() : primary.get();
    }

    const juce::Typeface::Ptr primary;
    std::mutex facesLock;
    // Holds references, so every loaded fallback face lives as long as this typeface.
    juce::ReferenceCountedArray<juce::Typeface> fallbacks;
    std::map<juce::String, int> fallbackIndex;
    std::unordered_map<juce::juce_wchar, int> faceOfCharacter;
};

/** One fallback face per primary face and font name, for the life of the framework's own font caches. */
class FallbackTypefaces : public juce::DeletedAtShutdown
{
public:
    // Clears the singleton's pointer so getInstance no longer returns this object once it is
    // deleted at shutdown.
    ~FallbackTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr get (juce::Typeface::Ptr primary, const juce::String& fontName, const juce::String& fontStyle)
    {
        const std::lock_guard lock (facesLock);
        // The key joins the primary face's name and style with the requested font name and style,
        // so two font names that resolve to the same face get separate wrappers, each reporting
        // its own name.
        const auto key = primary->getName() + "\n" + primary->getStyle() + "\n" + fontName + "\n" + fontStyle;
        auto& face = faces[key];

        // operator[] makes an empty entry for a new key, filled here, so each key's wrapper is
        // built once and then returned from the map.
        if (face == nullptr)
            face = new FallbackTypeface (primary, fontName, fontStyle);

        return face;
    }

    JUCE_DECLARE_SINGLETON (FallbackTypefaces, false)

private:
    std::mutex facesLock;
    std::map<juce::String, juce::Typeface::Ptr> faces;
};

JUCE_IMPLEMENT_SINGLETON (FallbackTypefaces)
} // namespace

std::pair<juce::String, juce::String> findFallbackFace (const juce::String& family, const juce::String& style,
                                                        juce::juce_wchar character)
{
    // Stays two empty strings when no candidate can be loaded, which faceFor reads as no fallback.
    std::pair<juce::String, juce::String> chosen;
    std::vector<std::pair<juce::String, juce::String>> candidates;

    {
        const std::lock_guard lock (fontConfigLock());
        auto* pattern = FcPatternCreate();
        FcPatternAddString (pattern, FC_FAMILY, fcText (family));
        FcPatternAddString (pattern, FC_STYLE, fcText (style));
        auto* wanted = FcCharSetCreate();
        FcCharSetAddChar (wanted, (FcChar32) character);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        // The substitutions add the system's configured and default properties to the pattern, so
        // the sort below ranks faces the way the system would for this request.
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result {};
        // Faces come ranked against family, style and the wanted character; candidates keep that
        // order but only include faces whose character set has the character.
        auto* ranked = FcFontSort (nullptr, pattern, FcTrue, nullptr, &result);

        for (int i = 0; ranked != nullptr && i < ranked->nfont; ++i)
        {
            FcCharSet* characters = nullptr;
            FcChar8 *faceFamily = nullptr, *faceStyle = nullptr;

            if (FcPatternGetCharSet (ranked->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch &&
                FcCharSetHasChar (characters, (FcChar32) character) != FcFalse &&
                FcPatternGetString (ranked->fonts[i], FC_FAMILY, 0, &faceFamily) == FcResultMatch &&
                FcPatternGetString (ranked->fonts[i], FC_STYLE, 0, &faceStyle) == FcResultMatch)
                candidates.emplace_back (fromFcText (faceFamily), fromFcText (faceStyle));
        }

        if (ranked != nullptr)
            FcFontSetDestroy (ranked);

        FcCharSetDestroy (wanted);
        FcPatternDestroy (pattern);
    }

    // The framework finds faces by the names in their files, which the system's first family name normally is.
    for (const auto& [faceFamily, faceStyle] : candidates)
    {
        // Loading happens after the lock is released; a candidate counts only if the framework
        // loads a face reporting the same family name, otherwise the next in rank is tried.
        if (auto face = juce::Font (faceFamily, faceStyle, 12.0f).getTypefacePtr();
            face != nullptr && face->getName() == faceFamily)
        {
            chosen = { faceFamily, faceStyle };
            break;
        }
    }

    return chosen;
}

juce::Font withGlyphFallback (const juce::Font& font)
{
    auto primary = font.getTypefacePtr();

    // A font without a typeface, or one already wrapped, is returned as it is, so wrapping twice
    // never nests fallbacks.
    if (primary == nullptr || dynamic_cast<FallbackTypeface*> (primary.get()) != nullptr)
        return font;

    juce::Font result (
        FallbackTypefaces::getInstance()->get (primary, font.getTypefaceName(), font.getTypefaceStyle()));
    // The new font is built from the cached typeface alone, so the size and styling of the
    // original are copied over one by one.
    result.setHeight (font.getHeight());
    result.setHorizontalScale (font.getHorizontalScale());
    result.setExtraKerningFactor (font.getExtraKerningFactor());
    result.setUnderline (font.isUnderlined());
    return result;
}
} // namespace ostryn4::ui
