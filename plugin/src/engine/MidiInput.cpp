// Incoming MIDI: offered first to MIDI learn, then to the hardware controls, then to the pads.
#include "engine/SamplerEngine.h"

namespace
{
bool isControlChange(int status)
{
    return (status & 0xf0) == 0xb0;
}

bool isNoteMessage(int status)
{
    return (status & 0xf0) == 0x80 || (status & 0xf0) == 0x90;
}

bool isNoteOn(int status, int velocity)
{
    return (status & 0xf0) == 0x90 && velocity > 0;
}

int channelOf(int status)
{
    return (status & 0x0f) + 1;
}
} // namespace

void SamplerEngine::handleMidiEvent(const juce::uint8* bytes, int size, juce::int64 eventSample)
{
    const int status = size > 0 ? bytes[0] : 0;
    const int number = size > 1 ? bytes[1] : 0;
    const int value = size > 2 ? bytes[2] : 0;

    if (learnFromMidi(status, number))
        return;

    moveControlFromMidi(status, number, value);

    if (isNoteOn(status, value))
        pressPadForNote(number, eventSample, value);
    else if (isNoteMessage(status))
        releasePad(-1, number);
}

bool SamplerEngine::isPadNote(int note) const
{
    const auto* bank = currentBankPads();
    if (bank == nullptr)
        return false;
    return std::any_of(bank->pads.begin(), bank->pads.end(),
                       [note](const PadAssignment& pad)
                       { return !pad.empty && pad.clipIndex >= 0 && pad.note == note; });
}

bool SamplerEngine::learnFromMidi(int status, int number)
{
    if (!midiLearnActive || learnTargetId.isEmpty())
        return false;

    MidiAssignment::Kind kind;
    if (isControlChange(status))
        kind = MidiAssignment::Kind::cc;
    else if (isNoteMessage(status) && !isPadNote(number))
        kind = MidiAssignment::Kind::note;
    else
        return false;

    auto* control = findControl(learnTargetId);
    midiLearnActive = false;
    learnTargetId.clear();
    if (control == nullptr)
        return false;

    control->assignment = {kind, channelOf(status), number};
    statusMessage.show(kind == MidiAssignment::Kind::cc ? StatusLine::Event::learnedControlChange
                                                        : StatusLine::Event::learnedNote,
                       control->label, number);
    return true;
}

void SamplerEngine::moveControlFromMidi(int status, int number, int value)
{
    const auto channel = channelOf(status);
    const auto controlChange = isControlChange(status);
    // Pad notes always play pads, so a control bound to one is passed over.
    const auto freeNote = isNoteMessage(status) && !isPadNote(number);

    for (auto& control : hardwareControls)
    {
        const auto& assignment = control.assignment;
        if (assignment.channel != channel || assignment.number != number)
            continue;
        if (assignment.kind == MidiAssignment::Kind::cc && controlChange)
        {
            control.value = static_cast<float>(value) / 127.0f;
            return;
        }
        if (assignment.kind == MidiAssignment::Kind::note && freeNote)
        {
            control.value = isNoteOn(status, value) ? static_cast<float>(value) / 127.0f : 0.0f;
            return;
        }
    }
}

void SamplerEngine::pressPadForNote(int note, juce::int64 pressSample, int velocity)
{
    const auto* bank = currentBankPads();
    if (bank == nullptr)
        return;
    for (size_t i = 0; i < bank->pads.size(); ++i)
    {
        if (!bank->pads[i].empty && bank->pads[i].note == note)
        {
            pressPad(static_cast<int>(i), note, pressSample, velocity);
            return;
        }
    }
}
