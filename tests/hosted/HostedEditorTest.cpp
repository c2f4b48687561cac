// The plug-in's window as a VST3 host sees it: the editor JUCE's hosting creates around the
// plug-in's IPlugView, put into a window of the host's on a display. A host resize goes through
// the view's checkSizeConstraint and onSize, as JUCE's hosting sends them once the window is on
// screen. What the plug-in made of a resize is read back from its saved state, which carries the
// size its own editor was given.

#include "HostedBundle.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int minWidth = 546, minHeight = 315, maxWidth = 1170, maxHeight = 675;

/** Lets both JUCE copies' messages, and the X server's events, arrive. */
void settle (int ms = 100)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The plug-in's own state inside a VST3 host's state: the host wraps the component's stream,
    which starts with the plug-in's XML block and ends with the wrapper's own record. */
struct PluginState
{
    explicit PluginState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (host == nullptr || (component = host->getChildByName ("IComponent")) == nullptr)
            return;

        // JUCE's hosting keeps the stream in MemoryBlock's own base-64 form.
        if (! stream.fromBase64Encoding (component->getAllSubText()) || stream.getSize() < 9)
            return;

        // The XML block: marker, text length, text, terminating zero.
        pluginBlockSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (stream.getData(), 4));
        if (pluginBlockSize <= stream.getSize())
            xml = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) pluginBlockSize);
    }

    juce::Point<int> editorSize() const
    {
        return xml == nullptr ? juce::Point<int> (-1, -1)
                              : juce::Point<int> (xml->getIntAttribute ("uiWidth", -1), xml->getIntAttribute ("uiHeight", -1));
    }

    /** The host state with the plug-in's XML replaced, the wrapper's record kept as it was. */
    juce::MemoryBlock withEditorSize (int width, int height) const
    {
        if (xml == nullptr)
            return {};
        xml->setAttribute ("uiWidth", width);
        xml->setAttribute ("uiHeight", height);

        juce::MemoryBlock newStream;
        juce::AudioProcessor::copyXmlToBinary (*xml, newStream);
        newStream.append (juce::addBytesToPointer (stream.getData(), pluginBlockSize), stream.getSize() - pluginBlockSize);

        component->deleteAllTextElements();
        component->addTextElement (newStream.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*host, result);
        return result;
    }

    std::unique_ptr<juce::XmlElement> host, xml;
    juce::XmlElement* component = nullptr;
    juce::MemoryBlock stream;
    size_t pluginBlockSize = 0;
};

/** A host's plug-in window: a top-level window on the display holding the hosted editor. The
    hosted editor attaches the plug-in's view once its window is showing. */
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        setOpaque (true);
        addAndMakeVisible (*editor);
        childBoundsChanged (editor.get());
        addToDesktop (0);
        setVisible (true);
        settle();
    }

    ~HostWindow() override
    {
        // JUCE's XEmbedComponent answers a configure event of the plug-in's window with an
        // asynchronous call on its own raw pointer: let such calls run before it is deleted.
        settle (50);
        editor.reset();  // the view is detached and deleted before its window goes
        removeFromDesktop();
    }

    /** The host asks for a size, as a user's drag of the host's window frame would. */
    juce::Point<int> resizeTo (int width, int height)
    {
        editor->setSize (width, height);
        settle();
        return size();
    }

    juce::Point<int> size() const { return { editor->getWidth(), editor->getHeight() }; }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            setSize (editor->getWidth(), editor->getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** What the display shows of a window: the X server's copy of it, taken with ImageMagick's
    import, so it holds whatever the plug-in drew into the host's window. Kept as a PNG. */
juce::Image screenshot (juce::Component& window, const juce::String& name)
{
    const auto file = juce::File (KAVELLA_RENDERS_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const auto id = juce::String::toHexString ((juce::pointer_sized_int) window.getPeer()->getNativeHandle());
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", "0x" + id, file.getFullPathName() }) || ! import.waitForProcessToFinish (20000))
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

/** Mean brightness 0..1 of a region of an image. */
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
        {
            sum += image.getPixelAt (x, y).getBrightness();
            ++count;
        }
    return count > 0 ? (float) (sum / count) : 0.0f;
}

void expectInsideTheLimitsAtTheCanvasRatio (juce::Point<int> size)
{
    EXPECT_GE (size.x, minWidth);
    EXPECT_LE (size.x, maxWidth);
    EXPECT_GE (size.y, minHeight);
    EXPECT_LE (size.y, maxHeight);
    // 780 : 450, to within the pixel that rounding a height or width to whole pixels takes.
    EXPECT_NEAR ((double) size.y, size.x * 450.0 / 780.0, 1.0) << size.x << " x " << size.y;
}

/** Noise into processBlock on its own thread, the way a host's audio thread runs beside its GUI. */
class HostAudioThread
{
public:
    explicit HostAudioThread (juce::AudioPluginInstance& p) : instance (p), thread ([this] { run(); }) {}

    ~HostAudioThread()
    {
        stop = true;
        thread.join();
    }

    int blocks() const { return blockCount.load(); }
    bool outputFinite() const { return finite.load(); }

private:
    void run()
    {
        const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (numChannels, 512);
        juce::MidiBuffer midi;
        juce::Random random (11);
        while (! stop)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < instance.getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            ++blockCount;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};
} // namespace

//==============================================================================
TEST_F (HostedBundle, EditorOpensAtTheRestoredSizeKeptInsideTheLimits)
{
    const struct
    {
        int storedWidth, storedHeight, width, height;
    } cases[] = {
        { 936, 540, 936, 540 },          // a size the user left it at
        { 780, 450, 780, 450 },
        { 1170, 675, 1170, 675 },
        { 100000, 100000, 1170, 675 },   // damaged or hostile states
        { 0, 0, 546, 315 },
        { -300, -20, 546, 315 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));
        auto source = createInstance();
        auto target = createInstance();
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);

        const auto state = PluginState (*source).withEditorSize (c.storedWidth, c.storedHeight);
        ASSERT_GT (state.getSize(), 0u) << "the host state did not hold the plug-in's XML";
        target->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (PluginState (*target).editorSize(), juce::Point<int> (c.storedWidth, c.storedHeight))
            << "the restore did not reach the plug-in";

        HostWindow window (*target);
        ASSERT_NE (window.editor, nullptr);
        EXPECT_EQ (window.size(), juce::Point<int> (c.width, c.height));
        EXPECT_EQ (PluginState (*target).editorSize(), juce::Point<int> (c.width, c.height));
    }
}

TEST_F (HostedBundle, EditorSizeTheHostLeftIsTheSizeTheNextProjectLoadOpensAt)
{
    auto source = createInstance();
    auto target = createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    juce::Point<int> leftAt;
    {
        HostWindow window (*source);
        ASSERT_NE (window.editor, nullptr);
        leftAt = window.resizeTo (1053, 608);  // 1.35 times the canvas
    }
    EXPECT_EQ (leftAt, juce::Point<int> (1053, 608));

    juce::MemoryBlock project;
    source->getStateInformation (project);
    target->setStateInformation (project.getData(), (int) project.getSize());
    HostWindow window (*target);
    ASSERT_NE (window.editor, nullptr);
    EXPECT_EQ (window.size(), leftAt);
}

TEST_F (HostedBundle, HostResizeRequestsEndInsideTheLimitsAtTheCanvasRatio)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    HostWindow window (*instance);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_EQ (window.size(), juce::Point<int> (780, 450));
    ASSERT_NE (window.getPeer(), nullptr) << "the host window is not on the display";

    const struct
    {
        int width, height;
        juce::Point<int> expected;  // (0, 0): only the limits and the ratio are checked
    } requests[] = {
        { 2000, 2000, { 1170, 675 } },   // above both limits
        { 100, 100, { 546, 315 } },      // below both
        { 3000, 100, {} },               // far off the ratio either way
        { 100, 3000, {} },
        { 1000, 450, {} },               // too wide for its height
        { 700, 700, {} },                // too tall for its width
        { 1170, 675, { 1170, 675 } },    // the limits themselves
        { 546, 315, { 546, 315 } },
        { 936, 540, { 936, 540 } },      // inside, on the ratio: kept as asked
        { 1171, 676, { 1170, 675 } },    // a pixel beyond
    };

    for (const auto& r : requests)
    {
        SCOPED_TRACE (juce::String (r.width) + " x " + juce::String (r.height));
        const auto size = window.resizeTo (r.width, r.height);
        expectInsideTheLimitsAtTheCanvasRatio (size);
        if (r.expected != juce::Point<int>())
        {
            EXPECT_EQ (size, r.expected);
        }
        // The plug-in's editor took the size the host ended at, and stores it for the project.
        EXPECT_EQ (PluginState (*instance).editorSize(), size);
    }
}

TEST_F (HostedBundle, OpeningAndClosingTheEditorRepeatedlyWhileAudioRunsIsClean)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    // Listening is switched off when the window closes; the audio must carry on through that.
    parameter (*instance, "Sidechain Listen")->setValueNotifyingHost (1.0f);

    {
        HostAudioThread audio (*instance);
        for (int i = 0; i < 20; ++i)
        {
            SCOPED_TRACE (i);
            HostWindow window (*instance);
            ASSERT_NE (window.editor, nullptr);
            EXPECT_EQ (window.size(), juce::Point<int> (780, 450));
            if (i % 5 == 0)
            {
                window.resizeTo (1170, 675);
                window.resizeTo (780, 450);
            }
        }
        settle (50);
        EXPECT_GT (audio.blocks(), 0);
        EXPECT_TRUE (audio.outputFinite());
    }

    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    EXPECT_EQ (parameter (*instance, "Sidechain Listen")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (PluginState (*instance).editorSize(), juce::Point<int> (780, 450));
    instance->releaseResources();
}

TEST_F (HostedBundle, PluginDrawsItsEditorIntoTheHostsWindowAtEverySize)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    HostWindow window (*instance);
    ASSERT_NE (window.editor, nullptr);

    for (const auto width : { 780, 1170 })
    {
        SCOPED_TRACE (width);
        const auto size = window.resizeTo (width, width * 450 / 780);

        // Canvas regions scaled to the window: the metal strip above the display, the display.
        const float s = (float) size.x / 780.0f;
        const auto onCanvas = [s] (int x, int y, int w, int h) { return juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h).transformedBy (juce::AffineTransform::scale (s)).toNearestInt(); };

        // The plug-in's own window paints on later turns of the message loop; a loaded machine
        // may take a while.
        juce::Image shot;
        float metal = 0.0f;
        for (int attempt = 0; attempt < 10 && metal <= 0.45f; ++attempt)
        {
            settle (300);
            shot = screenshot (window, "hosted-" + juce::String (width) + ".png");
            ASSERT_TRUE (shot.isValid()) << "no screenshot";
            ASSERT_EQ (shot.getWidth(), size.x);
            metal = meanBrightness (shot, onCanvas (20, 8, 300, 40));
        }
        const auto display = meanBrightness (shot, onCanvas (30, 130, 700, 180));
        const auto metalRight = meanBrightness (shot, onCanvas (460, 8, 300, 40));
        EXPECT_GT (metal, 0.45f) << "the background picture is not in the host's window";
        EXPECT_LT (display, 0.25f) << "the display is not where the canvas puts it";
        EXPECT_GT (metal, metalRight) << "the brushed metal is lighter at the left";
    }
}
