#include "UserPathFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace halvorine::userpath;

namespace
{
// Where the page puts things in a 560 x 360 window, in the editor's
// coordinates: the footer's view button and the history face's save and
// folder buttons beside it, and the note the page shows over the foot of the plot.
constexpr juce::Point<int> viewButton { 280, 342 };
constexpr juce::Point<int> saveButton { 309, 342 };
constexpr juce::Point<int> folderButton { 331, 342 };
const juce::Rectangle<int> note { 50, 196, 476, 16 };
const juce::Colour noteText { 0xffd9dee6 }, problemText { 0xffe8604d };
const juce::Colour shortTermLine { 0xfff1e4c4 };

// The plug-in's own state, as the host saves it, with the folder saves go to:
// the component's block inside the host's XML is what the plug-in wrote.
void restoreWithSaveFolder (juce::AudioPluginInstance& plugin, const juce::File& folder)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    ASSERT_NE (host, nullptr);
    auto* component = host->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock own;
    ASSERT_TRUE (own.fromBase64Encoding (component->getAllSubText()));
    const auto state = juce::AudioProcessor::getXmlFromBinary (own.getData(), static_cast<int> (own.getSize()));
    ASSERT_NE (state, nullptr);
    state->setAttribute ("saveFolder", folder.getFullPathName());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*state, changed);
    component->deleteAllTextElements();
    component->addTextElement (changed.toBase64Encoding());

    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary (*host, restored);
    plugin.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
}

struct SavedTake
{
    juce::String name;
    juce::StringArray rows;
    juce::var summary;
    juce::Image picture;
};

// The takes in `folder`, by name; a take is there once its three files are.
std::map<juce::String, SavedTake> takesIn (const juce::File& folder)
{
    std::map<juce::String, SavedTake> takes;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.csv"))
    {
        const auto name = entry.getFile().getFileNameWithoutExtension();
        const auto json = folder.getChildFile (name + ".json");
        const auto png = folder.getChildFile (name + ".png");
        if (json.existsAsFile() && png.existsAsFile())
            takes[name] = { name,
                            juce::StringArray::fromLines (entry.getFile().loadFileAsString().trimEnd()),
                            juce::JSON::parse (json),
                            juce::ImageFileFormat::loadFrom (png) };
    }
    return takes;
}

// The note says where a take went: a line of text reaching well across the
// plot, longer than the word the page shows while it saves.
bool notesWhereItSaved (const juce::Image& shot)
{
    const auto tail = shot.getClippedImage (note.withTrimmedLeft (200));
    return halvorine::endtoend::countPixelsNear (tail, noteText, 40) > 10 && halvorine::endtoend::countPixelsNear (tail, problemText, 40) == 0;
}

// The share of pixels two pictures of one size show alike.
double shareAlike (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int alike = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            alike += std::abs (p.getRed() - q.getRed()) <= tolerance && std::abs (p.getGreen() - q.getGreen()) <= tolerance
                             && std::abs (p.getBlue() - q.getBlue()) <= tolerance
                         ? 1
                         : 0;
        }
    return alike / static_cast<double> (a.getWidth() * a.getHeight());
}

int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return static_cast<int> (colours.size());
}

struct ScratchFolder
{
    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();

    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
};
} // namespace

class UserPathSave : public UserPathTest
{
};

// A calibration tone played with the history shown, saved twice with the
// footer's button: each save leaves its own CSV, JSON and PNG in the folder
// the state names, holding the take the page shows. A folder that cannot be
// written is said so on the page, and nothing is written or stops, nor while
// the folder chooser is open.
TEST_F (UserPathSave, SavesTheTakeAsShownAndSaysWhyItCannot)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("takes");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_NO_FATAL_FAILURE (restoreWithSaveFolder (*plugin, folder));

    openEditor();
    ASSERT_TRUE (waitForPage());
    halvorine::endtoend::click (onScreen (viewButton));
    startAudio (hostSampleRate, streamBlock, sine (calibrationLevel));
    ASSERT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return displayShapes (s, Segment::integrated) == "-18.0";
                              },
                              12000))
        << describe (last);
    halvorine::host::pumpMessages (2000);
    stopAudio();
    // Lets the last points the stream measured reach the page.
    halvorine::host::pumpMessages (1000);
    const auto shown = window();
    const auto integratedShown = displayShapes (shown, Segment::integrated);

    // A save is done once its files are there and the page has said so.
    const auto save = [&] (int takes)
    {
        halvorine::endtoend::click (onScreen (saveButton));
        return waitForPage ([&] (const juce::Image& s)
                            {
                                return folder.getNumberOfChildFiles (juce::File::findFiles) == 3 * takes && notesWhereItSaved (s);
                            },
                            10000);
    };
    ASSERT_TRUE (save (1)) << folder.getNumberOfChildFiles (juce::File::findFiles) << " files saved";
    const auto first = takesIn (folder).begin()->second;
    EXPECT_TRUE (first.name.startsWith ("Halvorine take ")) << first.name;

    ASSERT_GT (first.rows.size(), 10);
    EXPECT_EQ (first.rows[0], "t,lufsM,lufsST,lufsI,truePeak");
    for (int row = 1; row < first.rows.size(); ++row)
        ASSERT_NEAR (first.rows[row].upToFirstOccurrenceOf (",", false, false).getDoubleValue(), 0.1 * row, 1e-6) << first.rows[row];
    const auto lastIntegrated = juce::StringArray::fromTokens (first.rows[first.rows.size() - 1], ",", "")[3].getDoubleValue();
    EXPECT_EQ (shapesOf (juce::String (lastIntegrated, 1)), integratedShown) << "the CSV's last integrated loudness is " << lastIntegrated;

    EXPECT_EQ (first.summary["layout"], "stereo");
    EXPECT_EQ (static_cast<double> (first.summary["sampleRate"]), hostSampleRate);
    EXPECT_NEAR (static_cast<double> (first.summary["seconds"]), 0.1 * (first.rows.size() - 1), 1e-6);
    EXPECT_NEAR (static_cast<double> (first.summary["lufsI"]), lastIntegrated, 0.05);

    // The history face at twice the window's pixels, drawn anew rather than
    // enlarged: in many colours, with the take's line, and at the window's
    // size what the window showed, but for the edges of lines and glyphs and
    // the page's own buttons in the footer.
    ASSERT_TRUE (first.picture.isValid());
    ASSERT_EQ (first.picture.getWidth(), 2 * editor->getWidth());
    ASSERT_EQ (first.picture.getHeight(), 2 * editor->getHeight());
    EXPECT_GT (distinctColours (first.picture), 500);
    EXPECT_GT (halvorine::endtoend::countPixelsNear (first.picture, shortTermLine, 24), 20);
    const auto halved = first.picture.rescaled (editor->getWidth(), editor->getHeight(), juce::Graphics::highResamplingQuality);
    EXPECT_GT (shareAlike (halved, shown.convertedToFormat (halved.getFormat()), 24), 0.95);

    ASSERT_TRUE (save (2)) << folder.getNumberOfChildFiles (juce::File::findFiles) << " files saved";
    const auto takes = takesIn (folder);
    EXPECT_EQ (takes.at (first.name).rows, first.rows) << "a second save leaves the first as it was";

    // A folder whose path runs through a file.
    const auto aFile = scratch.folder.getChildFile ("a file");
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));
    ASSERT_NO_FATAL_FAILURE (restoreWithSaveFolder (*plugin, aFile.getChildFile ("takes")));
    EXPECT_EQ (halvorine::endtoend::countPixelsNear (window().getClippedImage (note), problemText, 40), 0);
    halvorine::endtoend::click (onScreen (saveButton));
    EXPECT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return halvorine::endtoend::countPixelsNear (s.getClippedImage (note), problemText, 40) > 30;
                              },
                              10000))
        << "no problem shown under the plot";
    EXPECT_EQ (takesIn (folder).size(), 2u);
    EXPECT_EQ (aFile.loadFileAsString(), "not a folder");

    // The page goes on showing what it measures, with the folder chooser
    // open: it holds none of the host's messages. The window then closes
    // with the chooser still open.
    halvorine::endtoend::click (onScreen (folderButton));
    halvorine::host::pumpMessages (500);
    startAudio (hostSampleRate, streamBlock, sine (-24.0f));
    EXPECT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return displayShapes (s, Segment::shortTerm) == "-#o.0";
                              },
                              8000))
        << describe (last);
}
