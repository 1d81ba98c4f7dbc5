// A text input that shows a hint in the muted colour while it is empty and unfocused, and that is
// dimmed to 40 % together with its label while disabled. Its label may be muted as well, for inputs
// whose label only names a unit or setting beside a value that matters more.
#pragma once

#include "tui/final_cut.hpp"

#include <string_view>

namespace ferrow::tui
{

enum class LabelTone
{
    plain,
    muted,
};

class PlaceholderInput final : public finalcut::FLineEdit
{
public:
    PlaceholderInput(std::string_view placeholder, finalcut::FWidget* parent,
                     LabelTone label_tone = LabelTone::plain);

    // Whether the hint takes the text's place: the input is empty and has no focus.
    bool shows_placeholder() const;
    const finalcut::FString& placeholder() const { return placeholder_; }
    // The colour the hint is drawn in.
    finalcut::FColor placeholder_colour() const;

    // The toolkit draws a widget through show() the first time and through redraw() after that.
    void show() override;
    void redraw() override;
    void resetColors() override;
    // The colour the label is drawn in: the screen's, or muted; dimmed while the input is disabled.
    finalcut::FColor label_colour() const;

private:
    // The hint is drawn over the input after the toolkit has drawn it, so no second widget overlaps
    // the input and fights it for the same cells.
    void draw_placeholder();
    void colour_label();
    finalcut::FColor screen_background() const;

    finalcut::FString placeholder_;
    LabelTone label_tone_;
};

} // namespace ferrow::tui
