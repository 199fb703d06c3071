#include "plugin/PluginProcessor.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

std::shared_ptr<Steinberg::FUnknown> QuillfenAudioProcessor::getHostComponentHandler() const
{
    const juce::SpinLock::ScopedLockType lock (hostComponentHandlerLock);
    return hostComponentHandler;
}

void QuillfenAudioProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    // A reference of the processor's own, so that a host that replaces the handler leaves nothing dangling here. The
    // old one is given back after the lock is released, as that is a call into the host.
    std::shared_ptr<Steinberg::FUnknown> held;

    if (handler != nullptr)
    {
        handler->addRef();
        held.reset (handler, [] (Steinberg::FUnknown* h) { h->release(); });
    }

    {
        const juce::SpinLock::ScopedLockType lock (hostComponentHandlerLock);
        std::swap (hostComponentHandler, held);
    }
}
