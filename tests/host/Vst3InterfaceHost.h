#pragma once

// A small VST3 host that drives the built bundle through the SDK's interfaces directly, the way a host such as Ardour
// does, and records every call the plug-in makes to its component handler. The SDK's implementation is compiled into
// this program by the framework's VST3 hosting, so only its headers are taken here.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vst3_host
{
using namespace Steinberg;

/** FUnknown for objects that live on the stack or in a member: the host owns them, the plug-in only borrows them. */
template <typename Interface> struct Borrowed : Interface
{
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, Interface::iid) || FUnknownPrivate::iidEqual (wanted, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** The points of one parameter in one audio block. */
struct ParamQueue : Borrowed<Vst::IParamValueQueue>
{
    Vst::ParamID id = 0;
    std::vector<std::pair<int32, Vst::ParamValue>> points;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (! juce::isPositiveAndBelow (index, (int32) points.size()))
            return kResultFalse;

        std::tie (offset, value) = points[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (offset, value);
        return kResultOk;
    }
};

/** The parameter changes of one audio block, in either direction. */
struct ParamChanges : Borrowed<Vst::IParameterChanges>
{
    std::vector<std::unique_ptr<ParamQueue>> queues;

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return juce::isPositiveAndBelow (index, (int32) queues.size()) ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        }

        index = (int32) queues.size();
        queues.push_back (std::make_unique<ParamQueue>());
        queues.back()->id = id;
        return queues.back().get();
    }
};

/** The host's name; it makes no objects for the plug-in. */
struct Application : Borrowed<Vst::IHostApplication>
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        juce::String ("Interface host")
            .copyToUTF16 ((juce::CharPointer_UTF16::CharType*) name, sizeof (Vst::String128));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

/** One call the plug-in made to the host's component handler. */
struct HandlerCall
{
    juce::String what;   // "performEdit", "restartComponent", ...
    Vst::ParamID id = 0; // the parameter of an edit
    double value = 0.0;  // an edit's value, or restartComponent's flags
    bool onHostThread = false;

    juce::String describe() const
    {
        return what + " " + juce::String (id) + " " + juce::String (value) +
               (onHostThread ? "" : " (not on the host's thread)");
    }
};

/** A run loop of the host's, as the plug-in's framework uses it on Linux: the plug-in's file descriptors and timers
    are served by this program's own message loop, on the host's thread. */
class HostRunLoop : public Borrowed<Linux::IRunLoop>
{
public:
    HostRunLoop() = default;

    ~HostRunLoop()
    {
        for (const auto& entry : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (entry.first);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        auto& forFd = handlers[fd];

        if (forFd.empty())
        {
            juce::LinuxEventLoop::registerFdCallback (fd,
                                                      [this] (int ready)
                                                      {
                for (auto* h : handlers[ready])
                    h->onFDIsSet (ready);
            });
        }

        forFd.push_back (handler);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto entry = handlers.begin(); entry != handlers.end();)
        {
            auto& forFd = entry->second;
            forFd.erase (std::remove (forFd.begin(), forFd.end(), handler), forFd.end());

            if (! forFd.empty())
            {
                ++entry;
                continue;
            }

            juce::LinuxEventLoop::unregisterFdCallback (entry->first);
            entry = handlers.erase (entry);
        }

        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;

        timers.push_back (std::make_unique<HostTimer> (*handler));
        timers.back()->startTimer ((int) milliseconds);
        return kResultOk;
    }

    // A timer unregistered from inside its own call is only stopped: it ends with the run loop.
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        for (auto& timer : timers)
            if (&timer->handler == handler)
                timer->stopTimer();

        return kResultOk;
    }

    /** The plug-in's file descriptors and running timers that this run loop serves now. */
    int numRegistrations() const
    {
        return (int) handlers.size() +
               (int) std::count_if (timers.begin(), timers.end(), [] (const auto& t) { return t->isTimerRunning(); });
    }

private:
    struct HostTimer : juce::Timer
    {
        explicit HostTimer (Linux::ITimerHandler& h)
            : handler (h)
        {
        }

        void timerCallback() override { handler.onTimer(); }

        Linux::ITimerHandler& handler;
    };

    std::map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>> handlers;
    std::vector<std::unique_ptr<HostTimer>> timers;

    JUCE_DECLARE_NON_COPYABLE (HostRunLoop)
};

/** How the host's window answers the plug-in's requests for a size. */
enum class SizeAnswers
{
    /** At once: the window takes the size asked for, then the view hears of it. */
    atOnce,
    /** As Ardour 7 does: when the host's loop comes round to it, the window takes the size asked for last, and the
        view hears of it only when its own size differs from the window's. */
    later
};

/** The plug-in's editor in a window of the host's, with a run loop of the host's: from the attachment on, the
    plug-in's framework handles its events on the host's thread, the one that opened the editor, as it does inside
    Ardour. The window has a run loop of its own, or one that the host gives every window, as Ardour does.
*/
class EditorWindow : public IPlugFrame
{
public:
    explicit EditorWindow (Vst::IEditController& controller, HostRunLoop* sharedRunLoop = nullptr,
                           SizeAnswers sizeAnswers = SizeAnswers::atOnce)
        : view (controller.createView (Vst::ViewType::kEditor))
        , runLoop (sharedRunLoop != nullptr ? *sharedRunLoop : ownRunLoop)
        , answers (sizeAnswers)
    {
        if (view == nullptr)
            return;

        ViewRect size {};
        view->getSize (&size);
        window.setSize (size.getWidth(), size.getHeight());
        window.addToDesktop (0);
        window.setVisible (true);

        view->setFrame (this);
        attached = view->attached (window.getWindowHandle(), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    ~EditorWindow()
    {
        laterAnswer.cancelPendingUpdate();

        if (view == nullptr)
            return;

        if (attached)
            view->removed();

        view->setFrame (nullptr);
        view->release();
    }

    bool isAttached() const noexcept { return attached; }

    /** Where the host's window is on screen; the editor fills it. */
    juce::Rectangle<int> getScreenBounds() const { return window.getScreenBounds(); }

    /** The host's window on the display server, which the plug-in's window goes into. */
    void* getWindowHandle() const { return window.getWindowHandle(); }

    /** The editor's size as the plug-in's view reports it. */
    juce::Rectangle<int> getViewSize() const
    {
        ViewRect size {};
        return view != nullptr && view->getSize (&size) == kResultOk
                   ? juce::Rectangle<int> (size.getWidth(), size.getHeight())
                   : juce::Rectangle<int>();
    }

    /** Every size the plug-in asked the host's window to take, oldest first. */
    const std::vector<juce::Rectangle<int>>& getResizeRequests() const noexcept { return resizeRequests; }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, IPlugFrame::iid) || FUnknownPrivate::iidEqual (wanted, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (&runLoop);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* newSize) override
    {
        resizeRequests.push_back ({ newSize->getWidth(), newSize->getHeight() });

        if (answers == SizeAnswers::later)
        {
            laterAnswer.askedFor = *newSize;
            laterAnswer.triggerAsyncUpdate();
            return kResultOk;
        }

        window.setSize (newSize->getWidth(), newSize->getHeight());
        return resized->onSize (newSize);
    }

private:
    struct LaterAnswer : juce::AsyncUpdater
    {
        explicit LaterAnswer (EditorWindow& w)
            : owner (w)
        {
        }

        void handleAsyncUpdate() override
        {
            owner.window.setSize (askedFor.getWidth(), askedFor.getHeight());
            ViewRect current {};

            if (owner.view->getSize (&current) == kResultOk &&
                (current.getWidth() != askedFor.getWidth() || current.getHeight() != askedFor.getHeight()))
                owner.view->onSize (&askedFor);
        }

        EditorWindow& owner;
        ViewRect askedFor {};
    };

    IPlugView* view = nullptr;
    HostRunLoop ownRunLoop;
    HostRunLoop& runLoop;
    const SizeAnswers answers;
    juce::Component window;
    std::vector<juce::Rectangle<int>> resizeRequests;
    LaterAnswer laterAnswer { *this };
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};

/** The loaded bundle: its factory, for as long as the module stays entered. */
class Module
{
public:
    explicit Module (const char* binaryPath)
        : handle (dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory*(PLUGIN_API*) ();

        if (auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry")); entry != nullptr && entry (handle))
            if (auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")))
                factory = getFactory();
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();

        if (handle != nullptr)
        {
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();

            dlclose (handle);
        }
    }

    IPluginFactory* factory = nullptr;

private:
    void* handle = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Module)
};

/** One plug-in instance, its component and edit controller connected, set up for 48 kHz stereo and processing. The
    host's view of every parameter follows what the plug-in tells it: performEdit, a re-read of the controller on
    restartComponent with kParamValuesChanged, and the output parameter changes of each audio block.
*/
class Instance : private Borrowed<Vst::IComponentHandler>
{
public:
    explicit Instance (IPluginFactory& factory)
    {
        for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
        {
            PClassInfo info {};

            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }

        if (component == nullptr || component->initialize (&application) != kResultOk)
            return;

        TUID controllerId {};
        component->getControllerClassId (controllerId);
        factory.createInstance (controllerId, Vst::IEditController::iid, (void**) &controller);
        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

        if (controller == nullptr || processor == nullptr || controller->initialize (&application) != kResultOk)
            return;

        controller->setComponentHandler (this);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            ids[juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title))] =
                info.id;

            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                programId = info.id;
        }

        // As hosts do after creating an instance: the controller learns the component's state.
        loadState (getState(), false);

        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
        ready = true;
    }

    ~Instance()
    {
        if (ready)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* unknown : std::initializer_list<FUnknown*> { componentPoint, controllerPoint, processor })
            if (unknown != nullptr)
                unknown->release();

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool isReady() const noexcept { return ready; }

    /** Opens the plug-in's editor in a window of the host's, on this thread: with a run loop of the window's own, or
        with one the host gives every window, which the instance's component handler then gives too, as Ardour's
        does.
    */
    std::unique_ptr<EditorWindow> openEditor (HostRunLoop* sharedRunLoop = nullptr,
                                              SizeAnswers sizeAnswers = SizeAnswers::atOnce)
    {
        handlerRunLoop = sharedRunLoop;
        return std::make_unique<EditorWindow> (*controller, sharedRunLoop, sizeAnswers);
    }

    /** The host deactivates the plug-in, or activates it again (where the plug-in prepares), as hosts do around a
        change of sample rate or block size; a sample rate given with an activation is set up before it.
    */
    void setActive (bool active, double sampleRate = 0.0)
    {
        if (! active)
            processor->setProcessing (false);

        if (active && sampleRate > 0.0)
        {
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
            processor->setupProcessing (setup);
        }

        component->setActive (active);

        if (active)
            processor->setProcessing (true);
    }

    /** The latency the plug-in reports now, as a host reads it. */
    int latencySamples() { return (int) processor->getLatencySamples(); }

    Vst::ParamID idOf (const juce::String& title) const
    {
        const auto found = ids.find (title);
        return found != ids.end() ? found->second : Vst::kNoParamId;
    }

    /** The host chooses a program through the program-change parameter; the change also goes to the next audio block.
     */
    void setProgram (int index, int numPrograms)
    {
        const auto normalised = (double) index / (double) (numPrograms - 1);
        int32 unused = 0;
        pendingInput.addParameterData (programId, unused)->addPoint (0, normalised, unused);
        controller->setParamNormalized (programId, normalised);
    }

    /** The host sets a parameter, as it does when it restores its own record of a control or the user moves it there.
     */
    void setParameter (const juce::String& title, double normalised)
    {
        int32 unused = 0;
        pendingInput.addParameterData (idOf (title), unused)->addPoint (0, normalised, unused);
        controller->setParamNormalized (idOf (title), normalised);

        const std::scoped_lock lock (viewLock);
        view[idOf (title)] = normalised;
    }

    juce::MemoryBlock getState()
    {
        auto* stream = new MemoryStream();
        component->getState (stream);
        juce::MemoryBlock state (stream->getData(), (size_t) stream->getSize());
        stream->release();
        return state;
    }

    /** The component loads a state, then the controller learns it, as VST3 hosts restore a saved instance. */
    void loadState (const juce::MemoryBlock& state, bool intoComponent = true)
    {
        auto* stream = new MemoryStream();
        int32 written = 0;
        stream->write (const_cast<void*> (state.getData()), (int32) state.getSize(), &written);

        if (intoComponent)
        {
            stream->seek (0, IBStream::kIBSeekSet, nullptr);
            component->setState (stream);
        }

        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
        stream->release();
    }

    /** One audio block of silence with the host's pending parameter changes; the plug-in's output changes reach the
        host's view as a host applies them.
    */
    void processBlock()
    {
        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        std::vector<float> outLeft ((size_t) blockSize), outRight ((size_t) blockSize);
        float* in[] { left.data(), right.data() };
        float* out[] { outLeft.data(), outRight.data() };

        Vst::AudioBusBuffers input {}, output {};
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = in;
        output.channelBuffers32 = out;

        ParamChanges outputChanges;
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = &pendingInput;
        data.outputParameterChanges = &outputChanges;
        processor->process (data);
        pendingInput.queues.clear();

        const std::scoped_lock lock (viewLock);

        for (const auto& queue : outputChanges.queues)
            if (! queue->points.empty())
                view[queue->id] = queue->points.back().second;
    }

    /** What the host believes a parameter is, normalised; -1 when it never heard of it. */
    double hostValue (const juce::String& title)
    {
        const std::scoped_lock lock (viewLock);
        const auto found = view.find (idOf (title));
        return found != view.end() ? found->second : -1.0;
    }

    std::vector<HandlerCall> handlerCalls()
    {
        const std::scoped_lock lock (viewLock);
        return calls;
    }

    /** What the host does when the plug-in asks for a restart on the host's thread, after it has read what changed;
        set it before the plug-in can call. */
    std::function<void (int32 flags)> onRestartOnHostThread;

private:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (handlerRunLoop != nullptr && FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (handlerRunLoop);
            return kResultOk;
        }

        return Borrowed<Vst::IComponentHandler>::queryInterface (wanted, obj);
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return record ("beginEdit", id, 0.0); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return record ("endEdit", id, 0.0); }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        record ("performEdit", id, value);

        const std::scoped_lock lock (viewLock);
        view[id] = value;
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        record ("restartComponent", 0, flags);

        if ((flags & Vst::kParamValuesChanged) != 0)
        {
            const std::scoped_lock lock (viewLock);

            for (const auto& [title, id] : ids)
                view[id] = controller->getParamNormalized (id);
        }

        if (std::this_thread::get_id() == hostThread && onRestartOnHostThread != nullptr)
            onRestartOnHostThread (flags);

        return kResultOk;
    }

    tresult record (const char* what, Vst::ParamID id, double value)
    {
        const std::scoped_lock lock (viewLock);
        calls.push_back ({ what, id, value, std::this_thread::get_id() == hostThread });
        return kResultOk;
    }

    static constexpr int32 blockSize = 256;

    Application application;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::map<juce::String, Vst::ParamID> ids;
    Vst::ParamID programId = Vst::kNoParamId;
    ParamChanges pendingInput;
    HostRunLoop* handlerRunLoop = nullptr;
    bool ready = false;

    const std::thread::id hostThread = std::this_thread::get_id();
    std::mutex viewLock;
    std::map<Vst::ParamID, double> view;
    std::vector<HandlerCall> calls;

    JUCE_DECLARE_NON_COPYABLE (Instance)
};
} // namespace vst3_host
