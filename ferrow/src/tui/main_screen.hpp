// The main screen: choose a song folder (typed, or found by a search below it), scan it, set the
// options and start processing, which opens the processing screen; its dismissal ends the program.
#pragma once

#include "discovery/project_scan.hpp"
#include "models/models.hpp"
#include "tui/help_footer.hpp"
#include "tui/placeholder_input.hpp"
#include "tui/primary_button.hpp"
#include "tui/processing_screen.hpp"
#include "tui/project_search.hpp"
#include "tui/tui_application.hpp"
#include "tui/tui_config.hpp"
#include "tui/widgets.hpp"

#include "tui/final_cut.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

class TavrinPrepTUI final : public finalcut::FDialog
{
public:
    explicit TavrinPrepTUI(TuiApplication& app);
    ~TavrinPrepTUI() override;

    // The processing screen once Process opened it, else null.
    ProcessingScreen* processing_screen() { return processing_screen_.get(); }

    // The output folder the processing screen handed back; none before and after a failed run.
    const std::optional<std::filesystem::path>& output_folder() const { return output_folder_; }

    // `ferrow tui <folder>`: the folder in the source field, scanned at once.
    void open_folder(const std::filesystem::path& folder);

    // The actions behind the buttons and keys.
    void scan();
    void find_projects();
    void select_project(std::size_t index);
    void process();
    void toggle_theme();

    // What the widgets hold, as Process reads it.
    FormValues form_values() const;

    // Widgets by identifier ("dry-run", "source-dir", ...), for the actions and the tests; null when
    // there is no such widget.
    finalcut::FWidget* widget(std::string_view id) const;
    finalcut::FCheckBox& checkbox(std::string_view id) const;
    finalcut::FLineEdit& input(std::string_view id) const;
    Table& inventory() { return inventory_; }
    Table& projects_table() { return projects_table_; }
    Log& log() { return log_; }
    bool process_enabled() const { return process_button_.isEnabled(); }

    // The tooltip of the nearest widget with one, from `focused` up through its containers.
    std::string_view help_for(const finalcut::FWidget* focused) const;

    // Where the export checkbox looks for templates (ferrow's installation root by default).
    void set_installation_root(std::filesystem::path root) { installation_root_ = std::move(root); }

    // Called for every warning notification; the default shows a message box.
    std::function<void(const std::string&)> notify;

protected:
    void adjustSize() override;
    void onKeyPress(finalcut::FKeyEvent* event) override;

private:
    void build_toolbar();
    void build_options();
    void build_advanced();
    void build_export_row();
    void layout();
    finalcut::FSize window_size() const;
    void register_widget(std::string_view id, finalcut::FWidget& widget);
    bool on_idle();
    void set_export_enabled(bool enabled);
    void open_processing_screen(config::TavrinPrepConfig config);
    void show_inventory(const models::ProjectInventory& inventory);
    void show_projects(const std::vector<discovery::FoundProject>& projects);
    void set_projects_visible(bool visible);
    std::filesystem::path source_folder() const;
    void redraw_if_shown();

    TuiApplication& app_;
    // Before the widgets: the toolkit resizes the screen while they are still being made.
    bool built_ = false;
    PlaceholderInput source_dir_{"Source directory...", this};
    finalcut::FButton scan_button_{"Scan", this};
    finalcut::FButton find_projects_button_{"Find Projects", this};
    PrimaryButton process_button_{"Process", this};
    Table projects_table_;
    PlaceholderInput target_sr_{"", this, LabelTone::muted};
    PlaceholderInput quantize_grid_{"", this, LabelTone::muted};
    PlaceholderInput min_note_ms_{"", this, LabelTone::muted};
    std::vector<std::unique_ptr<finalcut::FCheckBox>> option_boxes_;
    Rule advanced_rule_{this};
    Heading advanced_heading_{"Advanced Features", this};
    std::vector<std::unique_ptr<finalcut::FCheckBox>> advanced_boxes_;
    finalcut::FCheckBox apply_features_{this};
    finalcut::FComboBox requantize_mode_{this};
    Rule export_rule_{this};
    finalcut::FCheckBox export_als_{this};
    finalcut::FCheckBox export_sampler_{this};
    PlaceholderInput als_template_{"(auto-detect)", this};
    Table inventory_;
    Log log_{this};
    HelpFooter footer_;

    std::unique_ptr<ProcessingScreen> processing_screen_;
    std::map<std::string, finalcut::FWidget*, std::less<>> widgets_;
    ProjectSearch search_;
    std::vector<discovery::FoundProject> found_projects_;
    std::optional<std::filesystem::path> output_folder_;
    std::filesystem::path installation_root_;
    const finalcut::FWidget* last_focused_ = nullptr;
    bool processing_ = false;
    bool dark_ = true;
};

} // namespace ferrow::tui
