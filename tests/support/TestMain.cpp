#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
// JUCE's message manager and GUI singletons must exist for processors and editors.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

#if defined(__SANITIZE_THREAD__)
// The two exclusive detector-range switches form a radio group: a parameter's listener switching
// its button on switches the other button off, whose attachment takes the other parameter's
// listener lock inside the first one's, and the other way round. Only the message thread nests
// them (an attachment told on any other thread defers to the message thread), so the order the
// thread sanitizer sees reversed can never deadlock.
extern "C" const char* __tsan_default_suppressions()
{
    return "deadlock:juce::Button::turnOffOtherButtonsInGroup\n";
}
#endif

int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS
    // Every editor makes its preset folder in the user's documents folder. The tests run in a
    // home of their own, so that no run writes into, or lists, the real one.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("KavellaTestHome-" + juce::Uuid().toString());
    home.createDirectory();
    // A display, where there is one, stays reachable: X finds its credentials through HOME.
    if (std::getenv ("XAUTHORITY") == nullptr)
        setenv ("XAUTHORITY", juce::File ("~/.Xauthority").getFullPathName().toRawUTF8(), 1);
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Without DISPLAY the framework tries ":0.0" and so reaches whatever X server runs there,
    // such as another job's virtual display, which can vanish mid-test and take the run with it.
    // The tests need no display: a name no server answers keeps them off every one.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", "none", 1);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

#if ! JUCE_WINDOWS
    home.deleteRecursively();
#endif
    return result;
}
