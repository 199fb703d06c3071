/*
 * Checks the two rules that guard where update requests may go: isAcceptedEndpoint decides whether
 * a configured service address may be used, and resolveRedirect turns a redirect's Location into
 * the next address, or into nothing when the hop is refused. Each test walks a table of cases and
 * prints the failing input beside the expectation.
 */
#include "updates/ServiceAddress.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;

TEST (ServiceAddress, EndpointIsHttpsOrALocalTestServer)
{
    struct Case
    {
        const char* endpoint;
        bool accepted;
    };

    // Accepted are https with a host and an optional port, or plain http only to the literal
    // 127.0.0.1. Refused are user info, a query, port 0 or 99999, an empty or spaced host, a
    // missing scheme, other schemes, and the empty string.
    const Case cases[] = {
        { "https://updates.example.org/api/updates", true },
        { "https://updates.example.org:8443/api/updates", true },
        { "http://127.0.0.1:41234/api/updates", true }, // tests only reach a server of their own
        { "http://updates.example.org/api/updates", false },
        { "http://localhost:41234/api/updates", false },
        { "http://127.0.0.2:41234/api/updates", false },
        { "http://127.0.0.1.example.org/api/updates", false },
        { "ftp://updates.example.org/api/updates", false },
        { "https://user@updates.example.org/api/updates", false },
        { "https://updates.example.org/api/updates?product=x", false },
        { "https://updates.example.org:0/api", false },
        { "https://updates.example.org:99999/api", false },
        { "https:///api/updates", false },
        { "https://updates example.org/api", false },
        { "updates.example.org/api/updates", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAcceptedEndpoint (c.endpoint), c.accepted) << c.endpoint;
}

TEST (ServiceAddress, RedirectsStayOnHttps)
{
    struct Case
    {
        const char* from;
        const char* location;
        const char* to; // empty = refused
    };

    // An absolute https Location is taken as it is. A path starting with '/' keeps the scheme,
    // host and port of the current address and drops its query, as in the first two cases. Such a
    // path is refused from plain http, because it would stay on http. Scheme-relative, bare
    // relative, other schemes and the upper-case HTTP are refused too.
    const Case cases[] = {
        { "https://a.example.org/api/updates?x=1", "https://b.example.org/api/v2", "https://b.example.org/api/v2" },
        { "https://a.example.org/api/updates", "/api/v2?x=1", "https://a.example.org/api/v2?x=1" },
        { "https://a.example.org:8443/api", "/v2", "https://a.example.org:8443/v2" },
        { "http://127.0.0.1:4000/api", "https://127.0.0.1:4001/api", "https://127.0.0.1:4001/api" },
        { "https://a.example.org/api", "http://a.example.org/api", "" },
        { "https://a.example.org/api", "HTTP://a.example.org/api", "" },
        { "http://127.0.0.1:4000/api", "/api/v2", "" }, // a path on plain http stays plain
        { "http://127.0.0.1:4000/api", "http://127.0.0.1:4000/v2", "" },
        { "https://a.example.org/api", "//evil.example.com/api", "" },
        { "https://a.example.org/api", "v2", "" },
        { "https://a.example.org/api", "ftp://a.example.org/api", "" },
        { "https://a.example.org/api", "file:///etc/passwd", "" },
        { "https://a.example.org/api", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto next = resolveRedirect (c.from, c.location);
        // The refused case is nullopt; value_or maps it onto the empty string, so it can match the
        // table's empty `to`.
        EXPECT_EQ (next.value_or (juce::String()), juce::String (c.to)) << c.from << " -> " << c.location;
    }
}
} // namespace
