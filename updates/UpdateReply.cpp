#include "updates/UpdateReply.h"

#include "updates/ServiceAddress.h"
#include "updates/VersionText.h"

#include <cstring>

namespace ondrel::updates
{
namespace
{
/** The trimmed text of a string value; nothing for any other type. */
std::optional<juce::String> textOf (const juce::var& value)
{
    if (! value.isString())
        return std::nullopt;

    return value.toString().trim();
}

juce::String acceptedAddress (const juce::var& value, const juce::String& serviceHost)
{
    const auto text = textOf (value);
    return text.has_value() && isAcceptedReplyAddress (*text, serviceHost) ? *text : juce::String();
}

/** The first non-empty version key, or nothing when a present value has the wrong type or form. */
std::optional<juce::String> latestVersionOf (const juce::DynamicObject& reply)
{
    for (const auto& key : { juce::String ("latest"), platformName() + "Version", juce::String ("version") })
    {
        const auto& value = reply.getProperty (key);

        if (value.isVoid() || value.isUndefined())
            continue;

        const auto text = textOf (value);

        if (! text.has_value())
            return std::nullopt;

        if (text->isEmpty())
            continue;

        if (! isVersionText (*text))
            return std::nullopt;

        return text;
    }

    return juce::String();
}
} // namespace

juce::String platformName()
{
#if JUCE_WINDOWS
    return "win";
#else
    return "linux";
#endif
}

bool isValidUtf8 (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 codePoint = 0;
        juce::uint32 smallest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

bool isNestingWithin (const juce::String& json, int maxDepth)
{
    // Scans bytes rather than decoded characters: everything that matters here is ASCII, no byte of a multi-byte
    // sequence is, and the scan stops at the terminator whatever the bytes are.
    const auto* text = json.toRawUTF8();
    auto depth = 0;
    char quote = 0; // the quote character of the string the scan is in, else 0
    auto escaped = false;

    for (; *text != 0; ++text)
    {
        const auto c = *text;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            // The parser takes strings in either quote character.
            quote = c;
        }
        else if (c == '-')
        {
            // The parser reads whatever follows a minus as the first digit of a number, even a bracket or a quote.
            if (text[1] < '0' || text[1] > '9')
                return false;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
}

UpdateInfo parseReplyText (const juce::String& json, const juce::String& product, const juce::String& installedVersion,
                           const juce::String& serviceHost)
{
    UpdateInfo info;
    info.product = product;
    info.installedVersion = installedVersion;

    // The nesting check reads the text as the parser does only when it is well-formed UTF-8.
    const auto* bytes = json.toRawUTF8();

    if (! isValidUtf8 (bytes, std::strlen (bytes)) || ! isNestingWithin (json, maxReplyNesting))
        return info;

    juce::var parsed;

    if (juce::JSON::parse (json, parsed).failed())
        return info;

    const auto* reply = parsed.getDynamicObject();

    if (reply == nullptr || parsed.isArray())
        return info;

    const auto latest = latestVersionOf (*reply);

    if (! latest.has_value() || latest->isEmpty())
        return info;

    info.latest = *latest;
    info.page = acceptedAddress (reply->getProperty ("page"), serviceHost);

    if (const auto& download = reply->getProperty ("download"); download.getDynamicObject() != nullptr)
        info.download = acceptedAddress (download.getDynamicObject()->getProperty (platformName()), serviceHost);

    return info;
}

} // namespace ondrel::updates
