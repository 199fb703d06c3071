#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ondrel::updates
{

/** An absolute web address taken apart: scheme, host, optional port and the rest (path and query). Only plain
    forms are accepted: no user name, no fragment, no white space, quotes or other characters that could change how
    the text is read by a shell, a browser or a settings file.
*/
struct ServiceAddress
{
    juce::String scheme; // "https" or "http", lower case
    juce::String host;   // lower case
    int port = 0;        // 0 = the scheme's default
    juce::String rest;   // starts with "/", or is empty

    /** Parses an absolute http or https address; nothing when the text is not one or holds unsafe characters. */
    static std::optional<ServiceAddress> parse (const juce::String& text);

    juce::String toString() const;
};

/** Longest address kept from a reply or the settings file. */
constexpr int maxAddressLength = 512;

/** True for the update service's address: https with any host, or, for tests against a local server, plain http on
    127.0.0.1. Nothing else is queried.
*/
bool isAcceptedEndpoint (const juce::String& endpoint);

/** The address a redirect leads to, given the address that answered and its Location header, or nothing when the
    redirect is refused. A redirect may only lead to https (an absolute https address, or a path on an https
    address); anything else would let a network in between downgrade the exchange.
*/
std::optional<juce::String> resolveRedirect (const juce::String& from, const juce::String& location);

/** True for a page or download address the reply may name: https, on the service's own host, at most
    maxAddressLength characters, with no unsafe characters.
*/
bool isAcceptedReplyAddress (const juce::String& address, const juce::String& serviceHost);

} // namespace ondrel::updates
