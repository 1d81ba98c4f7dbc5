#include "tui/main_screen.hpp"

#include "discovery/discovery.hpp"
#include "export/als/template_location.hpp"
#include "tui/form_fields.hpp"
#include "tui/processing_screen.hpp"
#include "tui/template_candidate.hpp"
#include "tui/text_lines.hpp"
#include "tui/tooltips.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace ferrow::tui
{
namespace
{

namespace fc = finalcut;
namespace fs = std::filesystem;

constexpr std::size_t button_width = 17;
constexpr std::size_t option_input_width = 16;
constexpr std::size_t mode_width = 18;
constexpr std::size_t projects_max_height = 10;
constexpr std::size_t inventory_max_height = 14;
constexpr std::size_t log_min_height = 6;
constexpr std::size_t min_width = 80;
constexpr std::size_t min_height = 24;

// The box needs four cells beyond its label, so "Force" is placed 9 cells wide.
std::size_t checkbox_width(fc::FCheckBox& box)
{
    return box.getText().getLength() + 4;
}

// Places widgets left to right, two cells apart; one that would cross the right edge starts a new
// row below (the advanced options need more than 100 columns).
class RowPlacer
{
public:
    RowPlacer(int y, std::size_t width) : y_(y), width_(width) {}

    void place(fc::FWidget& widget, std::size_t width)
    {
        wrap_unless_room_for(width);
        put(widget, width);
    }

    // An input whose label the toolkit draws to its left.
    void place_labelled(fc::FWidget& widget, std::string_view label, std::size_t width)
    {
        // Label, gap and field are measured as one unit, so a label is not parted from its field
        // by a row break.
        wrap_unless_room_for(label.size() + 1 + width);
        x_ += static_cast<int>(label.size()) + 1;
        put(widget, width);
    }

    // The column where the next widget would start, the two-cell gap already included.
    int x() const { return x_; }
    int next_row() const { return y_ + 1; }

private:
    void wrap_unless_room_for(std::size_t width)
    {
        // At the start of a row nothing wraps, so a widget wider than the row does not leave an
        // empty row above it. With a width of 60 and x_ at 50, 11 cells still fit (49 + 11 = 60)
        // and 12 move to the next row.
        if (x_ > 1 && static_cast<std::size_t>(x_ - 1) + width > width_)
        {
            x_ = 1;
            ++y_;
        }
    }

    void put(fc::FWidget& widget, std::size_t width)
    {
        widget.setGeometry(fc::FPoint{x_, y_}, fc::FSize{width, 1});
        x_ += static_cast<int>(width) + 2;
    }

    int x_ = 1;
    int y_;
    std::size_t width_;
};

Columns inventory_columns()
{
    return {{"#", 4}, {"Role", 16}, {"Type", 16}, {"Filename", 40}, {"SR", 8}, {"Ch", 4}, {"Duration", 10}};
}

} // namespace

TavrinPrepTUI::TavrinPrepTUI(TuiApplication& app)
    : fc::FDialog(&app), app_(app),
      projects_table_(this, {{"Song Title", 40}, {"Directory", 80}}, Table::Cursor::row),
      inventory_(this, inventory_columns(), Table::Cursor::row),
      footer_(this, {{static_cast<fc::FKey>('q'), "Quit",
                      [this]
                      {
                          if (!processing_)
                              app_.quit();
                      }},
                     {static_cast<fc::FKey>('d'), "Dark/Light", [this] { toggle_theme(); }},
                     {fc::FKey::F5, "Scan",
                      [this]
                      {
                          if (!processing_)
                              scan();
                      }},
                     {fc::FKey::F9, "Process", [this] { process(); }}}),
      search_(app.tasks()), installation_root_(als::installation_root())
{
    setText("ferrow — Tavrin AI Export Preprocessor for Ableton Live");
    unsetBorder();
    setResizeable(false);
    build_toolbar();
    build_options();
    build_advanced();
    build_export_row();
    register_widget("inventory", inventory_);
    register_widget("pipeline-log", log_);
    notify = [this](const std::string& text) { fc::FMessageBox::info(this, "Warning", fc::FString(text)); };
    app_.set_idle_handler([this] { return on_idle(); });
    setGeometry(fc::FPoint{1, 1}, window_size());
    built_ = true;
    layout();
}

TavrinPrepTUI::~TavrinPrepTUI()
{
    // An idle call after this point would reach a destroyed window.
    app_.set_idle_handler({});
}

void TavrinPrepTUI::build_toolbar()
{
    source_dir_.setText(fc::FString(fs::current_path().string()));
    register_widget("source-dir", source_dir_);
    register_widget("scan", scan_button_);
    register_widget("find-projects", find_projects_button_);
    register_widget("process", process_button_);
    scan_button_.addCallback("clicked", [this] { scan(); });
    find_projects_button_.addCallback("clicked", [this] { find_projects(); });
    process_button_.addCallback("clicked", [this] { process(); });
    // Processing needs a scanned folder first; show_inventory enables the button.
    process_button_.setDisable();
    register_widget("projects-table", projects_table_);
    projects_table_.on_row_chosen([this](std::size_t index) { select_project(index); });
    // Not visible as well as hidden: layout() leaves room only for a visible table.
    projects_table_.setVisible(false);
    projects_table_.hide();
}

void TavrinPrepTUI::build_options()
{
    const std::pair<fc::FLineEdit*, std::pair<std::string_view, std::string_view>> inputs[] = {
        {&target_sr_, {"target-sr", "SR:"}},
        {&quantize_grid_, {"quantize-grid", "Grid:"}},
        {&min_note_ms_, {"min-note-ms", "Min Note:"}},
    };
    // The starting texts come from a default FormValues, so the screen shows the same defaults
    // that reading the form starts from.
    const FormValues defaults;
    target_sr_.setText(fc::FString(defaults.target_sr));
    quantize_grid_.setText(fc::FString(defaults.quantize_grid));
    min_note_ms_.setText(fc::FString(defaults.min_note_ms));
    for (const auto& [input, names] : inputs)
    {
        input->setLabelText(to_fstring(names.second));
        register_widget(names.first, *input);
    }
    for (const CheckboxField& field : OPTION_CHECKBOXES)
    {
        // Boxes are held by pointer because the widget map keeps their addresses, which must not
        // change when the vector grows.
        option_boxes_.push_back(std::make_unique<fc::FCheckBox>(to_fstring(field.label), this));
        register_widget(field.id, *option_boxes_.back());
    }
}

void TavrinPrepTUI::build_advanced()
{
    for (const CheckboxField& field : ADVANCED_CHECKBOXES)
    {
        advanced_boxes_.push_back(std::make_unique<fc::FCheckBox>(to_fstring(field.label), this));
        register_widget(field.id, *advanced_boxes_.back());
    }
    apply_features_.setText(to_fstring(APPLY_FEATURES_CHECKBOX.label));
    register_widget(APPLY_FEATURES_CHECKBOX.id, apply_features_);
    requantize_mode_.setLabelText("Requantize Mode:");
    // A typed mode would match no choice and quietly run as the default: only the list chooses.
    requantize_mode_.unsetEditable();
    for (const Choice& choice : REQUANTIZE_MODES)
    {
        requantize_mode_.insert(fc::FListBoxItem(to_fstring(choice.label)));
    }
    // The toolkit counts list items from 1, so this selects the first mode, "Light".
    requantize_mode_.setCurrentItem(1);
    register_widget("requantize-mode", requantize_mode_);
}

void TavrinPrepTUI::build_export_row()
{
    export_als_.setText(to_fstring(EXPORT_ALS_CHECKBOX.label));
    register_widget(EXPORT_ALS_CHECKBOX.id, export_als_);
    export_sampler_.setText(to_fstring(EXPORT_SAMPLER_CHECKBOX.label));
    register_widget(EXPORT_SAMPLER_CHECKBOX.id, export_sampler_);
    als_template_.setLabelText("Template:");
    register_widget("als-template", als_template_);
    export_als_.addCallback("toggled", [this] { set_export_enabled(export_als_.isChecked()); });
    set_export_enabled(false);
}

void TavrinPrepTUI::register_widget(std::string_view id, fc::FWidget& widget)
{
    // The map does not own the widgets, and a second widget under an id already taken would be
    // ignored.
    widgets_.emplace(std::string(id), &widget);
}

void TavrinPrepTUI::layout()
{
    const std::size_t width = std::max<std::size_t>(getClientWidth(), 60);
    const auto height = static_cast<int>(getClientHeight());
    int y = 1;

    const std::size_t buttons = 3 * (button_width + 1);
    source_dir_.setGeometry(fc::FPoint{1, y}, fc::FSize{std::max<std::size_t>(width - buttons - 1, 10), 1});
    int x = static_cast<int>(source_dir_.getWidth()) + 3;
    for (fc::FButton* button :
         {&scan_button_, &find_projects_button_, static_cast<fc::FButton*>(&process_button_)})
    {
        button->setGeometry(fc::FPoint{x, y}, fc::FSize{button_width, 1});
        x += static_cast<int>(button_width) + 1;
    }
    y += 3;

    if (projects_table_.isVisible())
    {
        const std::size_t rows = std::min(projects_max_height, projects_table_.row_count() + 3);
        projects_table_.setGeometry(fc::FPoint{1, y}, fc::FSize{width, std::max<std::size_t>(rows, 4)});
        y += static_cast<int>(projects_table_.getHeight());
    }

    RowPlacer inputs(y, width);
    inputs.place_labelled(target_sr_, "SR:", option_input_width);
    inputs.place_labelled(quantize_grid_, "Grid:", option_input_width);
    inputs.place_labelled(min_note_ms_, "Min Note:", option_input_width);
    y = inputs.next_row() + 1; // below the inputs' shadow
    RowPlacer options(y, width);
    for (auto& box : option_boxes_)
    {
        options.place(*box, checkbox_width(*box));
    }
    y = options.next_row();

    advanced_rule_.setPos(fc::FPoint{1, y++});
    advanced_rule_.set_width(width);
    advanced_heading_.setGeometry(fc::FPoint{1, y++}, fc::FSize{17, 1});
    RowPlacer advanced(y, width);
    for (auto& box : advanced_boxes_)
    {
        advanced.place(*box, checkbox_width(*box));
    }
    y = advanced.next_row();
    RowPlacer advanced_second(y, width);
    advanced_second.place(apply_features_, checkbox_width(apply_features_));
    advanced_second.place_labelled(requantize_mode_, "Requantize Mode:", mode_width);
    y = advanced_second.next_row();

    export_rule_.setPos(fc::FPoint{1, y++});
    export_rule_.set_width(width);
    RowPlacer export_row(y, width);
    export_row.place(export_sampler_, checkbox_width(export_sampler_));
    export_row.place(export_als_, checkbox_width(export_als_));
    const std::size_t used =
        static_cast<std::size_t>(export_row.x()) + std::string_view("Template:").size() + 1;
    export_row.place_labelled(als_template_, "Template:", std::max<std::size_t>(width - used, 10));
    y = export_row.next_row() + 1; // below the template field's shadow

    const int help_row = height;
    const auto free_rows = static_cast<std::size_t>(std::max(help_row - y, 0));
    const std::size_t inventory_height = std::clamp<std::size_t>(
        free_rows > log_min_height ? free_rows - log_min_height : 4, 4, inventory_max_height);
    inventory_.setGeometry(fc::FPoint{1, y}, fc::FSize{width, inventory_height});
    y += static_cast<int>(inventory_height);
    log_.setGeometry(
        fc::FPoint{1, y},
        fc::FSize{width, std::max<std::size_t>(static_cast<std::size_t>(std::max(help_row - y, 0)),
                                               log_min_height)});
    footer_.layout(help_row, width);
    if (processing_screen_)
    {
        processing_screen_->layout(width, getClientHeight() - 1);
    }
}

void TavrinPrepTUI::adjustSize()
{
    fc::FDialog::adjustSize();
    if (!built_)
    {
        return; // the toolkit resizes while the members are still being made
    }
    setGeometry(fc::FPoint{1, 1}, window_size(), false);
    layout();
}

// The whole terminal but its last row, so that the log and the help bar stay on screen however few
// rows it has; below the smallest size the form fits in, the window is cut instead of squeezed.
fc::FSize TavrinPrepTUI::window_size() const
{
    return fc::FSize{std::max<std::size_t>(getDesktopWidth(), min_width),
                     std::max<std::size_t>(getDesktopHeight(), min_height) - 1};
}

void TavrinPrepTUI::onKeyPress(fc::FKeyEvent* event)
{
    // Escape would close the main window, and with it the program, without a word.
    if (event->key() == fc::FKey::Escape || event->key() == fc::FKey::Escape_mintty)
    {
        event->accept();
        return;
    }
    fc::FDialog::onKeyPress(event);
}

fc::FWidget* TavrinPrepTUI::widget(std::string_view id) const
{
    // An unknown id gives null; checkbox() and input() turn that into an exception.
    const auto found = widgets_.find(id);
    return found == widgets_.end() ? nullptr : found->second;
}

fc::FCheckBox& TavrinPrepTUI::checkbox(std::string_view id) const
{
    // The cast gives null for a missing widget as well as for one of another kind, so one test
    // covers both.
    auto* box = dynamic_cast<fc::FCheckBox*>(widget(id));
    if (box == nullptr)
    {
        throw std::out_of_range("no checkbox " + std::string(id));
    }
    return *box;
}

fc::FLineEdit& TavrinPrepTUI::input(std::string_view id) const
{
    auto* field = dynamic_cast<fc::FLineEdit*>(widget(id));
    if (field == nullptr)
    {
        throw std::out_of_range("no input " + std::string(id));
    }
    return *field;
}

std::string_view TavrinPrepTUI::help_for(const fc::FWidget* focused) const
{
    // Focus may sit on an inner part of a registered widget, so the search climbs through the
    // parents until one is registered. If none is, the empty text clears the help bar.
    for (const fc::FWidget* widget = focused; widget != nullptr; widget = widget->getParentWidget())
    {
        for (const auto& [id, registered] : widgets_)
        {
            if (registered == widget)
            {
                return tooltip_for(id);
            }
        }
    }
    return {};
}

bool TavrinPrepTUI::on_idle()
{
    // The toolkit sends no focus event for a mouse click, so the help bar follows the focus by looking.
    const fc::FWidget* focused = fc::FWidget::getFocusWidget();
    // The remembered pointer is only compared, not followed, so it does no harm if that widget has
    // gone meanwhile.
    if (focused == last_focused_)
    {
        return false;
    }
    last_focused_ = focused;
    footer_.show_help(help_for(focused));
    return true;
}

FormValues TavrinPrepTUI::form_values() const
{
    FormValues values;
    values.source_dir = source_dir_.getText().toString();
    values.target_sr = target_sr_.getText().toString();
    values.quantize_grid = quantize_grid_.getText().toString();
    values.min_note_ms = min_note_ms_.getText().toString();
    const std::string mode = requantize_mode_.getText().toString();
    // The list shows labels but the configuration needs values: "Swing" becomes "swing". Without a
    // match the default mode stays.
    for (const Choice& choice : REQUANTIZE_MODES)
    {
        if (choice.label == mode)
        {
            values.requantize_mode = std::string(choice.value);
        }
    }
    values.als_template = als_template_.getText().toString();
    for (const CheckboxField& field : ALL_CHECKBOXES)
    {
        // checkbox() throws for an unregistered id, so a field added to ALL_CHECKBOXES also needs
        // a widget registered in one of the build methods.
        if (checkbox(field.id).isChecked())
        {
            values.checked.emplace(field.id);
        }
    }
    return values;
}

fs::path TavrinPrepTUI::source_folder() const
{
    return absolute_source(source_dir_.getText().toString(), fs::current_path());
}

void TavrinPrepTUI::set_export_enabled(bool enabled)
{
    als_template_.setEnable(enabled);
    // A suggestion is made only for a blank field, so a path the user entered survives switching
    // the export off and on.
    if (enabled && trim(als_template_.getText().toString()).empty())
    {
        // A blank source is passed on as an empty path instead of being resolved against the
        // current directory.
        const bool source_blank = trim(source_dir_.getText().toString()).empty();
        const std::optional<fs::path> candidate = template_candidate(
            source_blank ? fs::path{} : source_folder(), installation_root_, is_regular_file);
        if (candidate)
        {
            als_template_.setText(fc::FString(candidate->string()));
        }
    }
    redraw_if_shown();
}

void TavrinPrepTUI::open_folder(const fs::path& folder)
{
    source_dir_.setText(fc::FString(folder.string()));
    scan();
}

void TavrinPrepTUI::scan()
{
    const fs::path folder = source_folder();
    // Clearing comes first, so that the messages of this scan, errors included, are what the log
    // shows afterwards.
    log_.clear();
    models::ProjectInventory inventory;
    try
    {
        inventory = discovery::discover_project(folder);
    }
    catch (const std::exception& error)
    {
        log_.add_line(std::string("Error scanning: ") + error.what());
        return;
    }
    if (!has_project_files(inventory))
    {
        log_.add_line(fmt::format("No project files in {}, scanning subdirectories...", folder.string()));
        // The folder may hold projects one or more levels down, so the search takes over; its
        // results arrive through show_projects.
        find_projects();
        return;
    }
    set_projects_visible(false);
    show_inventory(inventory);
}

void TavrinPrepTUI::show_inventory(const models::ProjectInventory& inventory)
{
    inventory_.set_rows(inventory_rows(inventory));
    log_.add_lines(scan_summary(inventory));
    process_button_.setEnable();
    redraw_if_shown();
}

void TavrinPrepTUI::find_projects()
{
    // The callbacks deliver log lines and the final list; start() returns false when a search is
    // still under way, and the running one goes on.
    const bool started = search_.start(
        source_folder(), [this](const std::string& line) { log_.add_line(line); },
        [this](const std::vector<discovery::FoundProject>& projects) { show_projects(projects); });
    if (!started)
    {
        log_.add_line("A project search is already running.");
    }
}

void TavrinPrepTUI::show_projects(const std::vector<discovery::FoundProject>& projects)
{
    // Rows are built in the order of this copy, since select_project uses the chosen row's index
    // to look up the project in it.
    found_projects_ = projects;
    std::vector<Row> rows;
    for (const auto& project : projects)
    {
        rows.push_back({project.song_title, project.folder.string()});
    }
    projects_table_.set_rows(rows);
    if (projects.empty())
    {
        log_.add_line("No projects found in subdirectories.");
        set_projects_visible(false);
        return;
    }
    set_projects_visible(true);
    log_.add_line(fmt::format("Found {} project(s). Click a row to select.", projects.size()));
}

void TavrinPrepTUI::set_projects_visible(bool visible)
{
    // Even without a change of visibility the layout is redone, because a new number of projects
    // changes the table's height.
    if (visible == projects_table_.isVisible())
    {
        layout();
        redraw_if_shown();
        return;
    }
    // The flag must be set before layout(), which reserves room by it. Showing the table waits
    // until the window itself is on screen.
    projects_table_.setVisible(visible);
    if (visible && isShown())
    {
        projects_table_.show();
    }
    else if (!visible)
    {
        projects_table_.hide();
    }
    layout();
    redraw_if_shown();
}

void TavrinPrepTUI::select_project(std::size_t index)
{
    // An index past the stored projects is ignored instead of read out of bounds.
    if (index >= found_projects_.size())
    {
        return;
    }
    const discovery::FoundProject& project = found_projects_[index];
    source_dir_.setText(fc::FString(project.folder.string()));
    log_.add_line(fmt::format("Selected project: {} ({})", project.song_title, project.folder.string()));
    scan();
}

void TavrinPrepTUI::process()
{
    if (processing_)
    {
        return; // the processing screen is open; keys that reach this screen from it do nothing
    }
    // The button's state is the record that a scan has succeeded. F9 calls this method without
    // going through the button, so the state has to be tested here.
    if (!process_button_.isEnabled())
    {
        notify("Scan a directory first before processing.");
        return;
    }
    config::TavrinPrepConfig config;
    try
    {
        // Reading the form can fail on a bad entry. This happens before processing_ is set, so the
        // user can correct the field and try again.
        config = build_config(form_values(), fs::current_path());
    }
    catch (const FormError& error)
    {
        notify(error.what());
        return;
    }
    // Nothing here sets the flag back: a run ends by quitting the application.
    processing_ = true;
    open_processing_screen(std::move(config));
}

void TavrinPrepTUI::open_processing_screen(config::TavrinPrepConfig config)
{
    // Hiding the form comes before the processing screen is created, so the new screen is not
    // hidden with it. The help bar and footer stay, as both screens use them.
    for (fc::FObject* child : getChildren())
    {
        auto* widget = dynamic_cast<fc::FWidget*>(child);
        if (widget != nullptr && !footer_.owns(widget))
        {
            widget->hide();
        }
    }
    processing_screen_ = std::make_unique<ProcessingScreen>(std::move(config), app_, this,
                                                            [this](const std::optional<fs::path>& folder)
                                                            {
                                                                // The folder, if there is one, is stored before
                                                                // quitting so that it remains available in this
                                                                // object afterwards.
                                                                output_folder_ = folder;
                                                                app_.quit();
                                                            });
    footer_.show_help("");
    // The main screen's keys do nothing while processing; only Cancel does.
    footer_.replace_keys({{fc::FKey::Escape, "Cancel", [this] { processing_screen_->cancel_screen(); }}});
    processing_screen_->layout(getClientWidth(), getClientHeight() - 1);
    processing_screen_->show();
    processing_screen_->log().setFocus();
    // The run starts last, when its screen is laid out, visible and focused.
    processing_screen_->start();
    redraw_if_shown();
}

void TavrinPrepTUI::toggle_theme()
{
    dark_ = !dark_;
    dark_ ? fc::FApplication::setDarkTheme() : fc::FApplication::setDefaultTheme();
    // Switching the theme changes the application's palette; the widgets must take up their new
    // colours before the redraw from the root paints them.
    apply_theme(*this);
    if (auto* root = getRootWidget())
    {
        root->redraw();
    }
}

void TavrinPrepTUI::redraw_if_shown()
{
    // Several callers can run before the window is shown, such as set_export_enabled during
    // construction, when there is nothing to redraw yet.
    if (isShown())
    {
        redraw();
    }
}

} // namespace ferrow::tui
