#pragma once

// Shared by the test programs and the benchmarks: a configuration base of their own, and a virtual display ready for
// real windows.

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace testing_support
{
/** Points HOME and XDG_CONFIG_HOME at a new folder below /tmp, never the real home folder, and switches the update
    check off. Returns the folder; the caller deletes it. */
inline std::string makeScratchHome()
{
    std::string pattern = "/tmp/quillfen-test-XXXXXX";

    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv ("ONDREL_NO_UPDATE_CHECK", "1", 1);
    return pattern;
}

/** The framework looks up a few window-manager atoms only if they already exist. A bare virtual display with no
    window manager has never created them, so the first real window fails with BadAtom. This creates them on a
    connection held open for the life of the process, before the framework opens its own. */
inline void primeWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    if (auto* display = openDisplay (nullptr))
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
}
} // namespace testing_support
