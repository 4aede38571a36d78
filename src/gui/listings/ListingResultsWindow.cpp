#include "listings/ListingResultsWindow.h"

#include "history/HistoryExport.h"
#include "history/HistoryReport.h"
#include "widgets/TableWindow.h"

namespace vantorel {
namespace {

constexpr ListingStatus kStatuses[] = {ListingStatus::Live, ListingStatus::NotFound, ListingStatus::Unknown};

Glib::ustring Shown(const std::string& bytes) {
    return Glib::ustring(ValidUtf8(bytes));
}

std::string Robots(const ListingResult& result) {
    if (result.noindex && result.nofollow) {
        return "noindex, nofollow";
    }
    return result.noindex ? "noindex" : result.nofollow ? "nofollow" : "";
}

} // namespace

ListingResultsWindow::ListingResultsWindow(Gtk::Window& parent, std::vector<ListingResult> results,
                                             ActivateHandler onActivate)
    : m_results(std::move(results)), m_onActivate(std::move(onActivate)) {
    set_title("Listing Check");
    set_transient_for(parent);
    set_default_size(900, 420);
    set_border_width(8);

    m_store = Gtk::ListStore::create(m_columns);
    std::size_t counts[3] = {};
    for (const ListingResult& result : m_results) {
        ++counts[static_cast<int>(result.status)];
        Gtk::TreeModel::Row row = *m_store->append();
        row[m_columns.status] = ListingStatusName(result.status);
        row[m_columns.rank] = static_cast<int>(result.status);
        row[m_columns.directory] = Shown(result.directory);
        row[m_columns.rel] = Shown(ListingRels(result));
        row[m_columns.robots] = Robots(result);
        row[m_columns.address] = Shown(result.listingAddress);
        row[m_columns.details] = Shown(ListingSummary(result));
    }
    m_filtered = Gtk::TreeModelFilter::create(m_store);
    m_filtered->set_visible_func([this](const Gtk::TreeModel::const_iterator& it) {
        return !m_shown || (*it)[m_columns.rank] == static_cast<int>(*m_shown);
    });
    m_sorted = Gtk::TreeModelSort::create(m_filtered);
    m_view.set_model(m_sorted);
    AppendSortableColumn(m_view, "Status", m_columns.status, m_columns.rank.index());
    for (const auto& [title, column] : {std::pair{"Directory", &m_columns.directory},
                                        {"Links", &m_columns.rel},
                                        {"Page robots", &m_columns.robots},
                                        {"Listing address", &m_columns.address},
                                        {"Details", &m_columns.details}}) {
        AppendSortableColumn(m_view, title, *column, column->index());
    }
    m_view.set_search_column(m_columns.directory);
    m_view.get_accessible()->set_name("Listing check results");
    m_view.signal_row_activated().connect(sigc::mem_fun(*this, &ListingResultsWindow::OnRowActivated));

    m_filter.append("all", "All directories");
    for (ListingStatus status : kStatuses) {
        m_filter.append(ListingStatusName(status), ListingStatusName(status));
    }
    m_filter.set_active_id("all");
    m_filter.signal_changed().connect(sigc::mem_fun(*this, &ListingResultsWindow::OnFilterChanged));
    m_filterLabel.set_mnemonic_widget(m_filter);
    m_counts.set_text(std::to_string(counts[0]) + " live, " + std::to_string(counts[1]) + " not found, " +
                      std::to_string(counts[2]) + " could not check");
    m_exportButton.signal_clicked().connect([this] {
        ExportThroughChooser(*this, "Export Listing Check", "listings.csv", "The results could not be exported",
                             [this](const std::string& path, std::string& error) { return ExportCsv(path, error); });
    });
    m_closeButton.signal_clicked().connect(sigc::mem_fun(*this, &ListingResultsWindow::hide));

    LayOutTableWindow(m_layout, m_toolbar, {&m_filterLabel, &m_filter, &m_counts}, {&m_exportButton, &m_closeButton},
                      m_scroller, m_view);
    add(m_layout);
    show_all_children();
    m_view.grab_focus();
}

void ListingResultsWindow::SetStatusFilter(std::optional<ListingStatus> status) {
    m_filter.set_active_id(status ? ListingStatusName(*status) : "all");
}

void ListingResultsWindow::OnFilterChanged() {
    const Glib::ustring id = m_filter.get_active_id();
    m_shown.reset();
    for (ListingStatus status : kStatuses) {
        if (id == ListingStatusName(status)) {
            m_shown = status;
        }
    }
    m_filtered->refilter();
}

std::vector<std::vector<std::string>> ListingResultsWindow::ShownRows() const {
    std::vector<std::vector<std::string>> rows;
    for (const Gtk::TreeModel::Row& row : m_sorted->children()) {
        rows.push_back({Glib::ustring(row[m_columns.status]), Glib::ustring(row[m_columns.directory]),
                        Glib::ustring(row[m_columns.rel]), Glib::ustring(row[m_columns.robots]),
                        Glib::ustring(row[m_columns.address]), Glib::ustring(row[m_columns.details])});
    }
    return rows;
}

void ListingResultsWindow::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    Gtk::TreeModel::iterator it = m_sorted->get_iter(path);
    if (it && m_onActivate) {
        m_onActivate(Glib::ustring((*it)[m_columns.directory]));
    }
}

bool ListingResultsWindow::ExportCsv(const std::string& path, std::string& error) const {
    return WriteExportFile(path, FormatListingsCsv(m_results), error);
}

} // namespace vantorel
