#include "Vst3ViewHost.h"

// the SDK's interfaces and hosting classes; JUCE's VST3 hosting, linked in, defines their ids
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wextra"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#pragma GCC diagnostic pop

// The SDK's interfaces have no virtual destructors: nothing here is deleted through them.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <map>

using namespace Steinberg;

namespace
{
juce::File moduleFile()
{
    return juce::File (MARVOLT_VST3_PATH).getChildFile ("Contents/x86_64-linux/Marvolt.so");
}

/** Hands out this object as the interface when the id asks for it or for FUnknown. */
template <typename Interface>
bool answer (Interface* self, const TUID asked, void** obj)
{
    if (! FUnknownPrivate::iidEqual (asked, Interface::iid) && ! FUnknownPrivate::iidEqual (asked, FUnknown::iid))
        return false;

    *obj = self;
    return true;
}

template <typename Interface>
Interface* queried (FUnknown* object)
{
    Interface* result = nullptr;

    if (object == nullptr || object->queryInterface (Interface::iid, (void**) &result) != kResultOk)
        return nullptr;

    return result;
}

/** Runs one of the plug-in's timers from the host's message loop. */
struct PluginTimer : juce::Timer
{
    explicit PluginTimer (Linux::ITimerHandler* h)
        : handler (h)
    {
    }

    void timerCallback() override { handler->onTimer(); }

    Linux::ITimerHandler* handler;
};

/** Takes no part in reference counting: the host keeps it alive as long as the plug-in. */
struct EditRecorder : Vst::IComponentHandler
{
    virtual ~EditRecorder() = default;

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        if (answer<Vst::IComponentHandler> (this, asked, obj))
            return kResultOk;

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};
} // namespace

//==============================================================================
struct Vst3ViewHost::Impl : IPlugFrame, Linux::IRunLoop
{
    explicit Impl (Requests r)
        : requestsAre (r)
    {
        load();
    }

    virtual ~Impl()
    {
        closeView();
        unload();

        if (display != nullptr)
            XCloseDisplay (display);
    }

    //==============================================================================
    void load()
    {
        module = dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (module == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory*(PLUGIN_API*) ();

        if (auto* entry = (EntryFunction) dlsym (module, "ModuleEntry"); entry == nullptr || ! entry (module))
            return;

        entered = true;
        auto* getFactory = (FactoryFunction) dlsym (module, "GetPluginFactory");
        factory = getFactory != nullptr ? getFactory() : nullptr;

        if (factory == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }

        if (component == nullptr || component->initialize (&hostApplication) != kResultOk)
            return;

        TUID controllerId;

        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultOk
            || controller->initialize (&hostApplication) != kResultOk)
            return;

        componentPoint = queried<Vst::IConnectionPoint> (component);
        controllerPoint = queried<Vst::IConnectionPoint> (controller);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        MemoryStream state;

        if (component->getState (&state) == kResultOk)
        {
            state.seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&state);
        }

        controller->setComponentHandler (&edits);
        loaded = true;
    }

    void unload()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto** point : { &componentPoint, &controllerPoint })
            if (*point != nullptr)
                std::exchange (*point, nullptr)->release();

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            std::exchange (controller, nullptr)->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            std::exchange (component, nullptr)->release();
        }

        if (factory != nullptr)
            std::exchange (factory, nullptr)->release();

        if (entered)
            if (auto* exit = (bool (*)()) dlsym (module, "ModuleExit"))
                exit();

        if (module != nullptr)
            dlclose (std::exchange (module, nullptr));
    }

    //==============================================================================
    bool openView (juce::Rectangle<int> bounds)
    {
        if (! loaded || (display == nullptr && (display = XOpenDisplay (nullptr)) == nullptr))
            return false;

        view = controller->createView (Vst::ViewType::kEditor);

        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return false;

        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), bounds.getX(), bounds.getY(), (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0, BlackPixel (display, screen), BlackPixel (display, screen));
        windowSize = { bounds.getWidth(), bounds.getHeight() };
        XMapWindow (display, window);
        XSync (display, False);

        view->setFrame (this);
        const auto attached = view->attached ((void*) (uintptr_t) window, kPlatformTypeX11EmbedWindowID) == kResultOk;
        runFor (200);
        return attached;
    }

    void imposeSize (int width, int height)
    {
        windowSize = { width, height };
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        XSync (display, False);

        ViewRect size (0, 0, width, height);
        view->onSize (&size);
    }

    void closeView()
    {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            std::exchange (view, nullptr)->release();
        }

        if (window != 0)
        {
            XDestroyWindow (display, window);
            XSync (display, False);
            window = 0;
        }

        *alive = false;
        alive = std::make_shared<bool> (true);
        timers.clear();

        for (auto& [fd, handlers] : fdHandlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd);

        fdHandlers.clear();
    }

    juce::Image capture() const
    {
        XSync (display, False);
        auto* pixels = XGetImage (display, window, 0, 0, (unsigned) windowSize.x, (unsigned) windowSize.y, AllPlanes, ZPixmap);

        if (pixels == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, windowSize.x, windowSize.y, false);

        for (int y = 0; y < windowSize.y; ++y)
            for (int x = 0; x < windowSize.x; ++x)
            {
                const auto p = XGetPixel (pixels, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
            }

        XDestroyImage (pixels);
        return image;
    }

    juce::Point<int> screenPosition() const
    {
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y };
    }

    //==============================================================================
    // IPlugFrame: the view gets the size it asks for at once; the window, which cannot take it,
    // gives the view its own size a little later
    tresult PLUGIN_API resizeView (IPlugView* asking, ViewRect* newSize) override
    {
        if (asking == nullptr || newSize == nullptr)
            return kInvalidArgument;

        requests.push_back ({ newSize->getWidth(), newSize->getHeight() });

        if (requestsAre == Requests::declined)
            return kResultFalse;

        asking->onSize (newSize);

        juce::MessageManager::callAsync ([this, stillOpen = alive]
                                         {
            if (*stillOpen && view != nullptr)
            {
                ViewRect own (0, 0, windowSize.x, windowSize.y);
                view->onSize (&own);
            } });

        return kResultTrue;
    }

    // IRunLoop: the plug-in's descriptors and timers served by this process's message loop
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        auto& handlers = fdHandlers[fd];

        if (handlers.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
                                                      {
                for (auto* h : std::vector<Linux::IEventHandler*> (fdHandlers[ready]))
                    h->onFDIsSet (ready); });

        handlers.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = fdHandlers.begin(); it != fdHandlers.end();)
        {
            auto& handlers = it->second;
            handlers.erase (std::remove (handlers.begin(), handlers.end(), handler), handlers.end());

            if (handlers.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = fdHandlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        timers.push_back (std::make_unique<PluginTimer> (handler));
        timers.back()->startTimer ((int) milliseconds);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t)
                                      { return t->handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
    {
        if (answer<IPlugFrame> (this, asked, obj) || answer<Linux::IRunLoop> (this, asked, obj))
            return kResultOk;

        *obj = nullptr;
        return kNoInterface;
    }

    // lives as long as the plug-in's objects: no counting
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    //==============================================================================
    Requests requestsAre;
    void* module = nullptr;
    bool entered = false, loaded = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
    Vst::HostApplication hostApplication;
    EditRecorder edits;

    IPlugView* view = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    juce::Point<int> windowSize;
    std::vector<juce::Point<int>> requests;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    std::map<int, std::vector<Linux::IEventHandler*>> fdHandlers;
    std::vector<std::unique_ptr<PluginTimer>> timers;
};

//==============================================================================
Vst3ViewHost::Vst3ViewHost (Requests requests)
    : impl (std::make_unique<Impl> (requests))
{
}

Vst3ViewHost::~Vst3ViewHost() = default;

bool Vst3ViewHost::isLoaded() const
{
    return impl->loaded;
}

std::vector<double> Vst3ViewHost::parameterValues() const
{
    std::vector<double> values;

    for (int32 i = 0; i < impl->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        impl->controller->getParameterInfo (i, info);
        values.push_back (impl->controller->getParamNormalized (info.id));
    }

    return values;
}

juce::String Vst3ViewHost::parameterTitle (int index) const
{
    Vst::ParameterInfo info {};

    if (impl->controller->getParameterInfo (index, info) != kResultOk)
        return {};

    return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title));
}

int Vst3ViewHost::parameterIndex (const juce::String& title) const
{
    for (int32 i = 0; i < impl->controller->getParameterCount(); ++i)
        if (parameterTitle (i) == title)
            return i;

    return -1;
}

void Vst3ViewHost::setParameterFromHost (const juce::String& title, double normalised)
{
    Vst::ParameterInfo info {};

    if (impl->controller->getParameterInfo (parameterIndex (title), info) == kResultOk)
        impl->controller->setParamNormalized (info.id, normalised);
}

juce::String Vst3ViewHost::stateEntry (const juce::String& id) const
{
    MemoryStream state;

    if (impl->component->getState (&state) != kResultOk)
        return {};

    // the wrapper may put a header of its own before the plug-in's block
    const char magic[] = { 'V', 'C', '2', '!' };
    const auto* bytes = state.getData();
    const auto size = (size_t) state.getSize();
    const auto* start = std::search (bytes, bytes + size, magic, magic + 4);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (start, (int) (bytes + size - start));

    if (xml == nullptr)
        return {};

    for (auto* entry : xml->getChildWithTagNameIterator ("EXTRA"))
        if (entry->getStringAttribute ("id") == id)
            return entry->getStringAttribute ("value");

    return {};
}

bool Vst3ViewHost::openView (juce::Rectangle<int> screenBounds)
{
    return impl->openView (screenBounds);
}

void Vst3ViewHost::imposeSize (int width, int height)
{
    impl->imposeSize (width, height);
}

juce::Point<int> Vst3ViewHost::constrainedSize (int width, int height) const
{
    ViewRect size (0, 0, width, height);
    impl->view->checkSizeConstraint (&size);
    return { size.getWidth(), size.getHeight() };
}

bool Vst3ViewHost::canResize() const
{
    return impl->view->canResize() == kResultTrue;
}

const std::vector<juce::Point<int>>& Vst3ViewHost::resizeRequests() const
{
    return impl->requests;
}

juce::Image Vst3ViewHost::capture() const
{
    return impl->capture();
}

juce::Point<int> Vst3ViewHost::screenPosition() const
{
    return impl->screenPosition();
}

void Vst3ViewHost::closeView()
{
    impl->closeView();
}

void Vst3ViewHost::runFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
