#include "support/PointerQueryHook.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#include <xcb/xcb.h>

namespace
{
std::function<void (unsigned long)>* afterQuery = nullptr;
} // namespace

/** Stands in for the library's function in the test programs, whose own code links to this one: it hands the reply
    on from the library's. */
extern "C" xcb_query_pointer_reply_t*
xcb_query_pointer_reply (xcb_connection_t* connection, xcb_query_pointer_cookie_t cookie, xcb_generic_error_t** error)
{
    static const auto library =
        reinterpret_cast<decltype (&xcb_query_pointer_reply)> (::dlsym (RTLD_NEXT, "xcb_query_pointer_reply"));

    auto* reply = library (connection, cookie, error);

    if (reply != nullptr && afterQuery != nullptr)
        (*afterQuery) ((unsigned long) reply->child);

    return reply;
}
#endif

namespace testing_support
{
PointerQueryHook::PointerQueryHook (std::function<void (unsigned long)> callbackToUse)
    : callback (std::move (callbackToUse))
{
#if JUCE_LINUX || JUCE_BSD
    afterQuery = &callback;
#endif
}

PointerQueryHook::~PointerQueryHook()
{
#if JUCE_LINUX || JUCE_BSD
    afterQuery = nullptr;
#endif
}
} // namespace testing_support
