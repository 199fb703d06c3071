#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support
{
/** A small HTTP server on 127.0.0.1 for tests of the update check. It answers one connection at a time as its
    handler says, and stops by itself after a number of connections or a lifetime, whichever comes first.
*/
class LoopbackHttpServer
{
public:
    struct Request
    {
        juce::String method, target;
        juce::StringPairArray headers;
        std::string raw; // what arrived, up to the end of the headers
    };

    /** How a connection is answered. */
    struct Reply
    {
        enum class Kind
        {
            respond,     // status, headers and body, then close
            stall,       // read the request, answer nothing until released or the client goes
            drip,        // send the headers, then one body byte every dripIntervalMs until released
            closeAtOnce, // close without a word
        };

        Kind kind = Kind::respond;
        int status = 200;
        juce::String headers; // extra header lines, each ending in "\r\n"
        std::string body;
        int dripIntervalMs = 5;
    };

    /** How a stall or drip ended. */
    enum class HoldEnd
    {
        none,
        clientClosed,
        released,
        serverBound,
    };

    using Handler = std::function<Reply (const Request&)>;

    explicit LoopbackHttpServer (Handler handler, int maxConnections = 8, int lifetimeMs = 30000);
    ~LoopbackHttpServer();

    int getPort() const noexcept { return port; }

    /** "http://127.0.0.1:<port>" followed by the path. */
    juce::String address (const juce::String& path) const;

    std::vector<Request> getRequests() const;

    /** Waits (a bounded time) until a stall or drip has begun. */
    bool waitForHold (int timeoutMs = 10000);

    /** Waits (a bounded time) until a stall or drip has ended, and tells how. */
    HoldEnd waitForHoldEnd (int timeoutMs = 10000);

    /** Ends stalls and drips. */
    void release();

    /** A port on 127.0.0.1 where nothing listens (bound for a moment, then closed). */
    static int findClosedPort();

private:
    void run();
    void serve (int connection);
    bool readRequest (int connection, Request& request);
    void hold (int connection, const Reply& reply);

    Handler handler;
    const int maxConnections;
    const juce::int64 endTimeMs;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Request> requests;
    bool holding = false;
    bool released = false;
    HoldEnd holdEnd = HoldEnd::none;

    std::thread thread;
};
} // namespace testing_support
