#include "EditorTestSupport.h"
#include "EngineQuestions.h"

using namespace EngineQuestions;

namespace juce
{
// JUCE's own step of its message loop; its public loop runners are only built with modal loops.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace EditorTestSupport
{
namespace
{
// One message manager for the whole test program, created on the thread that runs the tests.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment());
} // namespace

EditorFixture::EditorFixture() : processor(driver.processor)
{
    openEditor();
}

EditorFixture::~EditorFixture()
{
    editor.reset();
    processor.backgroundJobs.waitForAll();
    dispatchMessagesUntil([] { return false; }, 0);
}

void EditorFixture::install(SamplerPackage package)
{
    driver.install(std::move(package));
    openEditor();
}

void EditorFixture::openEditor()
{
    editor.reset();
    editor.reset(dynamic_cast<TavrinSamplerAudioProcessorEditor*>(processor.createEditor()));
}

juce::MouseEvent EditorFixture::makeEvent(juce::Point<float> position, juce::int64 atMs) const
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, editor.get(), editor.get(),
                            juce::Time(atMs), downPosition, juce::Time(downMs), 1, position != downPosition);
}

void EditorFixture::mouseDown(juce::Point<float> position, juce::int64 atMs)
{
    downPosition = position;
    downMs = atMs;
    editor->mouseDown(makeEvent(position, atMs));
}

void EditorFixture::mouseDrag(juce::Point<float> position, juce::int64 atMs)
{
    editor->mouseDrag(makeEvent(position, atMs));
}

void EditorFixture::mouseUp(juce::Point<float> position, juce::int64 atMs)
{
    editor->mouseUp(makeEvent(position, atMs));
}

void EditorFixture::mouseMove(juce::Point<float> position)
{
    editor->mouseMove(makeEvent(position, 0));
}

void EditorFixture::mouseExit()
{
    editor->mouseExit(makeEvent({-10.0f, -10.0f}, 0));
}

void EditorFixture::click(juce::Point<float> position)
{
    mouseDown(position);
    mouseUp(position);
}

void EditorFixture::clickHeaderButton(EditorLayout::HeaderButton button)
{
    auto clicked = false;
    editor->getHeaderButton(button).onClick = [&clicked] { clicked = true; };
    editor->getHeaderButton(button).triggerClick();
    dispatchMessagesUntil([&clicked] { return clicked; });
    editor->getHeaderButton(button).onClick = nullptr;
}

std::vector<juce::MidiMessage> EditorFixture::midiOut()
{
    return driver.renderBlock(64).midiOut;
}

juce::String EditorFixture::status() const
{
    const juce::ScopedLock lock(processor.processorLock);
    return statusText(processor);
}

void dispatchMessagesUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
            if (done())
                return;
        if (done() || juce::Time::getMillisecondCounter() >= deadline)
            return;
        juce::Thread::sleep(2);
    }
}

SamplerPackage packageWithPads(int count, juce::Colour colour, double bpm)
{
    auto package = TestPackages::makePackage(bpm);
    for (int i = 0; i < count; ++i)
    {
        auto clip = TestPackages::makeConstantClip(48000, 0.25f);
        clip.waveform = juce::Array<float>{0.2f, 0.9f, 0.5f, 0.0f};
        package.clips.push_back(std::move(clip));
        TestPackages::addPad(package, i, i, colour);
    }
    package.banks.front().name = "Bank A";
    return package;
}

int brightness(juce::Colour colour)
{
    return (colour.getRed() + colour.getGreen() + colour.getBlue()) / 3;
}

bool isGreyish(juce::Colour colour, int tolerance)
{
    const auto r = colour.getRed(), g = colour.getGreen(), b = colour.getBlue();
    return std::abs(r - g) <= tolerance && std::abs(g - b) <= tolerance && std::abs(r - b) <= tolerance;
}

int redExcess(juce::Colour colour)
{
    return colour.getRed() - std::max(colour.getGreen(), colour.getBlue());
}

double textDifference(const juce::Image& image, juce::Rectangle<int> box, const juce::String& text,
                      const juce::Font& font, juce::Colour colour, juce::Justification justification,
                      TextFit fit, int margin)
{
    juce::Image reference(juce::Image::ARGB, box.getWidth(), box.getHeight(), true,
                          juce::SoftwareImageType());
    {
        juce::Graphics g(reference);
        g.fillAll(image.getPixelAt(box.getX() + margin, box.getY() + margin));
        g.setColour(colour);
        g.setFont(font);
        if (fit == TextFit::fitted)
            g.drawFittedText(text, reference.getBounds(), justification, 1);
        else
            g.drawText(text, reference.getBounds().toFloat(), justification, true);
    }
    double total = 0.0;
    int count = 0;
    for (int y = margin; y < box.getHeight() - margin; ++y)
        for (int x = margin; x < box.getWidth() - margin; ++x)
        {
            const auto a = image.getPixelAt(box.getX() + x, box.getY() + y);
            const auto b = reference.getPixelAt(x, y);
            total += std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                     std::abs(a.getBlue() - b.getBlue());
            count += 3;
        }
    return count > 0 ? total / count : 0.0;
}
} // namespace EditorTestSupport
