#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support
{
namespace
{
// Monotonic milliseconds, used for the lifetime and the drip timing.
juce::int64 nowMs() { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

int bindLoopback (int& boundPort)
{
    const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return -1;

    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, and getsockname then reads back which one it chose.
    addr.sin_port = 0;

    socklen_t length = sizeof (addr);

    if (::bind (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) != 0 ||
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&addr), &length) != 0)
    {
        ::close (fd);
        return -1;
    }

    boundPort = ntohs (addr.sin_port);
    return fd;
}

bool sendAll (int fd, const std::string& data)
{
    size_t sent = 0;

    while (sent < data.size())
    {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        // A short send loops for the rest, and a zero or error return gives false.
        const auto n = ::send (fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);

        if (n <= 0)
            return false;

        sent += (size_t) n;
    }

    return true;
}

juce::String reasonFor (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            // Any other status, 500 included, gets this generic reason phrase.
            return "Status";
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Handler handlerToUse, int maxConnectionsToServe, int lifetimeMs)
    : handler (std::move (handlerToUse))
    , maxConnections (maxConnectionsToServe)
    , endTimeMs (nowMs() + lifetimeMs)
{
    // port is filled by bindLoopback before the thread starts, so address() is usable as soon as
    // the constructor returns.
    listener = bindLoopback (port);

    if (listener < 0 || ::listen (listener, 8) != 0)
        throw std::runtime_error ("test server: cannot listen on 127.0.0.1");

    thread = std::thread ([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Setting stopping and releasing lets a read loop or a hold end within one poll interval, so
    // join need not wait for the lifetime; the listener is closed only after run has stopped
    // polling it.
    stopping = true;
    release();
    thread.join();
    ::close (listener);
}

juce::String LoopbackHttpServer::address (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests;
}

bool LoopbackHttpServer::waitForHold (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Waits up to timeoutMs for holding; returns false on timeout.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return holding; });
}

LoopbackHttpServer::HoldEnd LoopbackHttpServer::waitForHoldEnd (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Returns HoldEnd::none if no hold ended in time.
    changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return holdEnd != HoldEnd::none; });
    return holdEnd;
}

void LoopbackHttpServer::release()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // released stays set, so any later hold on this server ends at once with
        // HoldEnd::released.
        released = true;
    }

    changed.notify_all();
}

int LoopbackHttpServer::findClosedPort()
{
    int closedPort = 0;
    // The socket is bound but never listens and is closed at once, so nothing answers on the
    // returned port; 0 comes back if binding failed.
    const auto fd = bindLoopback (closedPort);

    if (fd >= 0)
        ::close (fd);

    return closedPort;
}

void LoopbackHttpServer::run()
{
    for (int served = 0; served < maxConnections && ! stopping && nowMs() < endTimeMs;)
    {
        pollfd waiting { listener, POLLIN, 0 };

        // A 10 ms poll keeps stopping and the end time checked often. served counts only accepted
        // connections, so an idle server never uses up maxConnections.
        if (::poll (&waiting, 1, 10) <= 0)
            continue;

        const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection < 0)
            continue;

        ++served;
        serve (connection);
        ::close (connection);
    }
}

bool LoopbackHttpServer::readRequest (int connection, Request& request)
{
    char buffer[2048];

    // Reading stops at the blank line after the headers or at 16384 bytes, and any body is left
    // unread.
    while (request.raw.find ("\r\n\r\n") == std::string::npos && request.raw.size() < 16384)
    {
        if (stopping || nowMs() > endTimeMs)
            return false;

        pollfd waiting { connection, POLLIN, 0 };

        if (::poll (&waiting, 1, 10) <= 0)
            continue;

        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);

        // A close or error before the head is complete gives up without recording the request.
        if (n <= 0)
            return false;

        request.raw.append (buffer, (size_t) n);

        // Not HTTP (a TLS handshake, say): keep what came and stop reading.
        if (! juce::CharacterFunctions::isUpperCase ((juce::juce_wchar) (unsigned char) request.raw[0]))
            return true;
    }

    const auto head = juce::String::fromUTF8 (request.raw.data(), (int) request.raw.size());
    const auto lines = juce::StringArray::fromLines (head);
    // The request line splits on spaces into method and target, and the protocol token is ignored.
    const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});

    request.method = requestLine[0];
    request.target = requestLine[1];

    // Header lines split at their first colon, so a value holding more colons, such as a URL,
    // stays whole; a repeated name keeps the last value.
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].containsChar (':'))
            request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                 lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    return true;
}

void LoopbackHttpServer::serve (int connection)
{
    Request request;

    if (! readRequest (connection, request))
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Recorded before the handler runs, so closed-at-once and non-HTTP connections also show
        // up in getRequests.
        requests.push_back (request);
    }

    const auto reply = handler (request);

    switch (reply.kind)
    {
        case Reply::Kind::closeAtOnce:
            return;

        case Reply::Kind::respond:
        {
            // Content-Length is the body's byte count, and reply.headers is inserted raw before
            // the blank line, so each header it holds must end in CRLF.
            auto head = "HTTP/1.1 " + juce::String (reply.status) + " " + reasonFor (reply.status) + "\r\n" +
                        "Content-Length: " + juce::String ((juce::int64) reply.body.size()) + "\r\n" +
                        "Content-Type: application/json\r\nConnection: close\r\n" + reply.headers + "\r\n";
            sendAll (connection, head.toStdString() + reply.body);
            ::shutdown (connection, SHUT_WR);

            // Let the client read everything before the close.
            char sink[256];
            pollfd waiting { connection, POLLIN, 0 };

            // After the half-close, the server keeps reading for up to 100 polls of 10 ms, about a
            // second, and stops once the client closes, so the socket is not closed while the
            // client is still reading.
            for (int i = 0; i < 100 && ::poll (&waiting, 1, 10) >= 0; ++i)
                if ((waiting.revents & POLLIN) != 0 && ::recv (connection, sink, sizeof (sink), 0) <= 0)
                    break;

            return;
        }

        case Reply::Kind::stall:
        case Reply::Kind::drip:
            hold (connection, reply);
            return;
    }
}

void LoopbackHttpServer::hold (int connection, const Reply& reply)
{
    // The drip reply promises 1000000 bytes and sends only an opening brace, so the client keeps
    // waiting for a body that never completes.
    if (reply.kind == Reply::Kind::drip)
        sendAll (connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nContent-Type: application/json\r\n\r\n{");

    {
        const std::lock_guard<std::mutex> lock (mutex);
        holding = true;
    }

    changed.notify_all();

    // If neither release nor a client close ends the hold, the lifetime does, and the outcome is
    // serverBound.
    auto end = HoldEnd::serverBound;
    auto nextDripMs = nowMs();

    while (nowMs() < endTimeMs)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (released)
            {
                end = HoldEnd::released;
                break;
            }
        }

        pollfd waiting { connection, POLLIN, 0 };

        // A readable socket during a hold means either stray data, which is drained, or a close,
        // which recv reports as 0 or an error.
        if (::poll (&waiting, 1, 2) > 0)
        {
            char sink[256];

            if (::recv (connection, sink, sizeof (sink), MSG_DONTWAIT) <= 0)
            {
                end = HoldEnd::clientClosed;
                break;
            }
        }

        // One space goes out every dripIntervalMs, and a failed send also counts as the client
        // having closed.
        if (reply.kind == Reply::Kind::drip && nowMs() >= nextDripMs)
        {
            if (! sendAll (connection, " "))
            {
                end = HoldEnd::clientClosed;
                break;
            }

            nextDripMs += reply.dripIntervalMs;
        }
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // holdEnd is written under the mutex before the notify, so waitForHoldEnd wakes to the
        // final outcome.
        holdEnd = end;
    }

    changed.notify_all();
}
} // namespace testing_support
