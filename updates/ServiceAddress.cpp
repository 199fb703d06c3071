/*
 * Takes absolute http and https addresses apart and checks them. parse splits the text into
 * scheme, lower-cased host, optional port and rest, and refuses user names, bad ports, malformed
 * hosts and unsafe characters. toString puts the parts back together. The three checks build on
 * parse: the endpoint check, redirect resolution (which only yields https) and the reply-address
 * check against the service's host.
 */
#include "updates/ServiceAddress.h"

namespace ondrel::updates
{
namespace
{
// Upper case is never seen here, because parse lowers the host first; underscores and brackets are
// refused.
bool isHostCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/** Characters allowed in the path and query: printable ASCII without white space, quotes, backticks, dollar signs,
    backslashes, angle brackets, braces, pipes, carets and the fragment mark.
*/
bool isRestCharacter (juce::juce_wchar c) noexcept
{
    // Refuses space, control characters, DEL and every non-ASCII character.
    if (c <= 0x20 || c >= 0x7f)
        return false;

    return juce::String ("\"'`$\\<>{}|^#").indexOfChar (c) < 0;
}

bool isValidHost (const juce::String& host)
{
    // Refuses empty labels, so "a..b" and "example.com." fail.
    if (host.isEmpty() || host.length() > 253 || host.startsWithChar ('.') || host.endsWithChar ('.') ||
        host.contains (".."))
        return false;

    for (auto c : host)
        if (! isHostCharacter (c))
            return false;

    return true;
}
} // namespace

std::optional<ServiceAddress> ServiceAddress::parse (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 2048)
        return std::nullopt;

    ServiceAddress address;
    juce::String afterScheme;

    if (text.startsWithIgnoreCase ("https://"))
    {
        address.scheme = "https";
        afterScheme = text.substring (8);
    }
    else if (text.startsWithIgnoreCase ("http://"))
    {
        address.scheme = "http";
        afterScheme = text.substring (7);
    }
    else
    {
        return std::nullopt;
    }

    const auto slash = afterScheme.indexOfAnyOf ("/?");
    auto authority = slash < 0 ? afterScheme : afterScheme.substring (0, slash);
    address.rest = slash < 0 ? juce::String() : afterScheme.substring (slash);

    if (address.rest.startsWithChar ('?'))
        address.rest = "/" + address.rest;

    // A user name ("user@host") can make an address look like it names another host; ports are plain decimals.
    if (authority.containsChar ('@'))
        return std::nullopt;

    // A second colon leaves one in portText, which the digits test refuses. "h:080" gives port 80,
    // and ":0" is refused.
    if (const auto colon = authority.indexOfChar (':'); colon >= 0)
    {
        const auto portText = authority.substring (colon + 1);

        if (portText.isEmpty() || portText.length() > 5 || ! portText.containsOnly ("0123456789"))
            return std::nullopt;

        address.port = portText.getIntValue();

        if (address.port < 1 || address.port > 65535)
            return std::nullopt;

        authority = authority.substring (0, colon);
    }

    address.host = authority.toLowerCase();

    if (! isValidHost (address.host))
        return std::nullopt;

    // "%" passes, "#" does not, so no fragment survives.
    for (auto c : address.rest)
        if (! isRestCharacter (c))
            return std::nullopt;

    return address;
}

juce::String ServiceAddress::toString() const
{
    // The port is left out only when it is 0, so an explicit ":443" is kept.
    return scheme + "://" + host + (port != 0 ? ":" + juce::String (port) : juce::String()) + rest;
}

bool isAcceptedEndpoint (const juce::String& endpoint)
{
    const auto address = ServiceAddress::parse (endpoint);

    if (! address.has_value() || address->rest.containsChar ('?'))
        return false;

    return address->scheme == "https" || address->host == "127.0.0.1";
}

std::optional<juce::String> resolveRedirect (const juce::String& from, const juce::String& location)
{
    const auto origin = ServiceAddress::parse (from);
    const auto target = location.trim();

    if (! origin.has_value())
        return std::nullopt;

    std::optional<ServiceAddress> next;

    // A root path is joined to the origin's scheme, host and port. "//host/x" and relative paths
    // fall through to the absolute parse, which fails without a scheme.
    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
    {
        next =
            ServiceAddress::parse (origin->scheme + "://" + origin->host +
                                   (origin->port != 0 ? ":" + juce::String (origin->port) : juce::String()) + target);
    }
    else
    {
        next = ServiceAddress::parse (target);
    }

    // A root path on an http origin yields http and is refused here.
    if (! next.has_value() || next->scheme != "https")
        return std::nullopt;

    return next->toString();
}

bool isAcceptedReplyAddress (const juce::String& address, const juce::String& serviceHost)
{
    if (address.length() > maxAddressLength)
        return false;

    const auto parsed = ServiceAddress::parse (address);

    // Only scheme and host are compared, so any port on the service's host passes.
    return parsed.has_value() && parsed->scheme == "https" && serviceHost.isNotEmpty() &&
           parsed->host == serviceHost.toLowerCase();
}

} // namespace ondrel::updates
