// The main screen's checkboxes and drop-down choices, each tied to the configuration field it sets, so
// the screen that shows them and the code that reads them share one list.
#pragma once

#include "models/config.hpp"

#include <array>
#include <string_view>

namespace ferrow::tui
{

struct CheckboxField
{
    std::string_view id; // the widget's identifier, e.g. "dry-run"
    std::string_view label;
    bool config::TavrinPrepConfig::*member;
};

using Config = config::TavrinPrepConfig;

inline constexpr std::array<CheckboxField, 5> OPTION_CHECKBOXES{{
    {"dry-run", "Dry Run", &Config::dry_run},
    {"verbose", "Verbose", &Config::verbose},
    {"skip-existing", "Skip Existing", &Config::skip_existing},
    {"force", "Force", &Config::force},
    {"separate-missing", "Separate Missing", &Config::separate_missing},
}};

inline constexpr std::array<CheckboxField, 6> ADVANCED_CHECKBOXES{{
    {"choose-stems", "Choose Stems", &Config::choose_stems},
    {"choose-grid-anchor", "Grid Anchor", &Config::choose_grid_anchor},
    {"detect-sections", "Detect Sections", &Config::detect_sections},
    {"repair-midi", "Repair MIDI", &Config::repair_midi},
    {"requantize-midi", "Requantize MIDI", &Config::requantize_midi},
    {"reseparate", "Reseparate", &Config::reseparate},
}};

inline constexpr CheckboxField APPLY_FEATURES_CHECKBOX{"apply-features", "Apply Changes",
                                                       &Config::apply_features};
inline constexpr CheckboxField EXPORT_ALS_CHECKBOX{"export-als", "Export ALS (experimental)",
                                                   &Config::export_als};
inline constexpr CheckboxField EXPORT_SAMPLER_CHECKBOX{"export-sampler", "Export sampler package",
                                                       &Config::export_sampler};

inline constexpr std::array<CheckboxField, 14> ALL_CHECKBOXES{{
    OPTION_CHECKBOXES[0],
    OPTION_CHECKBOXES[1],
    OPTION_CHECKBOXES[2],
    OPTION_CHECKBOXES[3],
    OPTION_CHECKBOXES[4],
    ADVANCED_CHECKBOXES[0],
    ADVANCED_CHECKBOXES[1],
    ADVANCED_CHECKBOXES[2],
    ADVANCED_CHECKBOXES[3],
    ADVANCED_CHECKBOXES[4],
    ADVANCED_CHECKBOXES[5],
    APPLY_FEATURES_CHECKBOX,
    EXPORT_ALS_CHECKBOX,
    EXPORT_SAMPLER_CHECKBOX,
}};

struct Choice
{
    std::string_view label;
    std::string_view value;
};

// The first is selected at start.
inline constexpr std::array<Choice, 4> REQUANTIZE_MODES{{
    {"Light", "light"},
    {"Strict", "strict"},
    {"Swing", "swing"},
    {"Triplet", "triplet"},
}};

} // namespace ferrow::tui
