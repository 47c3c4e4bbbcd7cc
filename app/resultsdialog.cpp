/*
 * Shows a settlement as a table of participants that can be sorted and filtered, with totals of
 * the rows in view. The data flows from ResultsModel through ResultsFilter to the table; whatever
 * is read back, be it totals, the rows for printing or a double-clicked participant, starts from a
 * proxy row and is mapped to the model's row. Besides the usual roles the model answers one for
 * sorting and one for start numbers missing from the Teilnehmerliste, on which the filter and the
 * highlighting rest. A change of rows or filter has to be followed by updateTotals, as the label
 * does not follow the proxy by itself.
 */
#include "app/resultsdialog.h"

#include "platform/collation.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace app {

namespace {
// The order is that of the titles in headerData; ColumnCount has to stay last, as it sizes that
// array and ends the loops over columns.
enum Column { Number, Name, FirstName, Class, Counted, Uncounted, Amount, ColumnCount };
constexpr int SortRole = Qt::UserRole;
constexpr int UnlistedRole = Qt::UserRole + 1;
const QColor UnlistedBackground(255, 226, 178);

QString euro(sponsoring::Cents amount)
{
    return sponsoring::FormatCents(amount) + QStringLiteral(" €");
}
} // namespace

// The rows of the settlement; the sort role gives numbers as numbers.
class ResultsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // unlisted must be sorted in ascending order, because it is searched by bisection. The rows,
    // their flags and their sort keys are parallel by index and are replaced together inside one
    // model reset, so no view reads them at different lengths.
    void setRows(std::vector<sponsoring::ParticipantResult> rows, const std::vector<int> &unlisted)
    {
        beginResetModel();
        rows_ = std::move(rows);
        unlisted_.assign(rows_.size(), false);
        for (std::size_t r = 0; r < rows_.size(); ++r)
            unlisted_[r] = std::binary_search(unlisted.begin(), unlisted.end(), rows_[r].number);
        // Texts sort under the program's collation; keys made once keep sorting fast.
        const platform::Collator &collator = platform::Collator::user();
        // Made anew for every set of rows, in the same order, since data looks them up by row.
        keys_.clear();
        keys_.reserve(rows_.size());
        for (const sponsoring::ParticipantResult &p : rows_)
            keys_.push_back({collator.sortKey(p.name), collator.sortKey(p.firstName), collator.sortKey(p.className)});
        endResetModel();
    }
    // The row is one of the model, not of the sorted table, and is not range-checked.
    const sponsoring::ParticipantResult &row(int r) const { return rows_[std::size_t(r)]; }

    // A flat table: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const sponsoring::ParticipantResult &p = row(index.row());
        const bool unlisted = unlisted_[std::size_t(index.row())];
        // Answered for every column and before the other roles, so the filter can ask any cell of
        // the row.
        if (role == UnlistedRole)
            return unlisted;
        if (unlisted && role == Qt::BackgroundRole)
            return UnlistedBackground;
        if (unlisted && role == Qt::ToolTipRole)
            return QStringLiteral("Startnummer %1 fehlt in der Teilnehmerliste.").arg(p.number);
        // The icon appears in the number column only, while background and tooltip cover the whole
        // row.
        if (unlisted && role == Qt::DecorationRole && index.column() == Number)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (role == Qt::TextAlignmentRole) {
            const bool text = index.column() == Name || index.column() == FirstName || index.column() == Class;
            return QVariant::fromValue(Qt::Alignment(text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole && role != SortRole)
            return {};
        // The same cell gives text for display and a sortable value for SortRole. As text "10"
        // would come before "9"; as numbers 9 comes first, and amounts sort by cents instead of by
        // their formatted text.
        const bool display = role == Qt::DisplayRole;
        switch (index.column()) {
        case Number:
            return display ? QVariant(QString::number(p.number)) : QVariant(p.number);
        case Name:
            return display ? QVariant(p.name) : QVariant(keys_[std::size_t(index.row())].name);
        case FirstName:
            return display ? QVariant(p.firstName) : QVariant(keys_[std::size_t(index.row())].firstName);
        case Class:
            return display ? QVariant(p.className) : QVariant(keys_[std::size_t(index.row())].className);
        case Counted:
            return display ? QVariant(QString::number(p.counted)) : QVariant(p.counted);
        case Uncounted:
            return display ? QVariant(QString::number(p.uncounted)) : QVariant(p.uncounted);
        case Amount:
            return display ? QVariant(euro(p.amount)) : QVariant(p.amount);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char16_t *const titles[ColumnCount] = {
            u"Nr", u"Name", u"Vorname", u"Klasse", u"Runden gezählt", u"Runden nicht gezählt", u"Betrag"};
        // Sections outside the columns get an empty title instead of reading past the array.
        return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QString();
    }

private:
    struct Keys {
        QByteArray name;
        QByteArray firstName;
        QByteArray className;
    };
    std::vector<sponsoring::ParticipantResult> rows_;
    std::vector<Keys> keys_;
    std::vector<bool> unlisted_;
};

// Matches the filter text, case ignored, in the number and the three text columns only, so
// that "12" does not find every amount with a 12 in it.
class ResultsFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Blanks around the text are dropped, so typing only blanks filters nothing.
    void setText(const QString &text)
    {
        text_ = text.trimmed();
        invalidateFilter();
    }
    void setUnlistedOnly(bool only)
    {
        // Skips running the filter over all rows when nothing has changed.
        if (only == unlistedOnly_)
            return;
        unlistedOnly_ = only;
        invalidateFilter();
    }

protected:
    // Both conditions have to hold: the row is unlisted if that is asked for, and the text occurs
    // in at least one searched column. Parts of a cell suffice, so "12" finds start numbers 12,
    // 112 and 120.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        if (unlistedOnly_ && !sourceModel()->index(sourceRow, Number).data(UnlistedRole).toBool())
            return false;
        if (text_.isEmpty())
            return true;
        for (const int column : {Number, Name, FirstName, Class}) {
            const QString shown = sourceModel()->index(sourceRow, column).data(Qt::DisplayRole).toString();
            if (shown.contains(text_, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    QString text_;
    bool unlistedOnly_ = false;
};

// Builds the chain from model to filter to table, then the layout, and connects the inputs last.
// The widgets and models have the dialog as parent and are deleted with it.
ResultsDialog::ResultsDialog(QWidget *parent)
    : QDialog(parent),
      model_(new ResultsModel(this)),
      proxy_(new ResultsFilter(this)),
      table_(new QTableView(this)),
      filter_(new QLineEdit(this)),
      unlistedOnly_(new QCheckBox(QStringLiteral("Nur Startnummern, die in der &Teilnehmerliste fehlen"), this)),
      totals_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Ergebnisse"));
    proxy_->setSourceModel(model_);
    // Without this the proxy would sort by the displayed text.
    proxy_->setSortRole(SortRole);

    filter_->setPlaceholderText(QStringLiteral("Filtern nach Nummer, Name oder Klasse"));
    filter_->setClearButtonEnabled(true);
    unlistedOnly_->setObjectName(QStringLiteral("unlistedOnly"));
    // Stays hidden until setSettlement reports start numbers that are missing from the list.
    unlistedOnly_->hide();
    totals_->setTextFormat(Qt::PlainText);
    totals_->setObjectName(QStringLiteral("totals"));

    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    // Sets the starting order explicitly; later clicks on a header change it, and the proxy keeps
    // it when rows are replaced.
    table_->sortByColumn(Number, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter_);
    layout->addWidget(unlistedOnly_);
    layout->addWidget(table_, 1);
    layout->addWidget(totals_);
    layout->addWidget(buttons);
    resize(720, 520);
    table_->resizeColumnsToContents();
    // There are no rows yet, so this fits the titles only; setSettlement fits once more when the
    // first rows arrive.
    fitWidth();

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString &text) {
        proxy_->setText(text);
        updateTotals();
    });
    connect(unlistedOnly_, &QCheckBox::toggled, this, [this](bool only) {
        proxy_->setUnlistedOnly(only);
        updateTotals();
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The click names a row as sorted and filtered. Taken directly as a model row it would
        // report a different participant as soon as the order differs.
        const QModelIndex source = proxy_->mapToSource(index);
        if (source.isValid())
            Q_EMIT participantActivated(model_->row(source.row()).number);
    });
    updateTotals();
}

ResultsDialog::~ResultsDialog() = default;

// Replaces the rows while sorting and filter stay. unlisted is passed on to the model and must be
// sorted as setRows needs it.
void ResultsDialog::setSettlement(const sponsoring::Settlement &settlement, const std::vector<int> &unlisted)
{
    model_->setRows(settlement.participants, unlisted);
    // Measuring thousands of rows costs more than the rest of a refresh; widths fitted once
    // stay good when only the counts change.
    if (!fitted_ && model_->rowCount() > 0) {
        // Set only when there are rows, so that an empty first settlement does not use up the one
        // fitting.
        fitted_ = true;
        table_->resizeColumnsToContents();
        fitWidth();
    }
    unlistedOnly_->setText(
        QStringLiteral("Nur Startnummern, die in der &Teilnehmerliste fehlen (%1)").arg(unlisted.size()));
    // Shown only when there is something to show; unticked when the last one is gone.
    if (unlisted.empty())
        unlistedOnly_->setChecked(false);
    // The box is unticked before it is hidden: left ticked with no unlisted rows, it would filter
    // out every row with no visible way to undo that.
    unlistedOnly_->setVisible(!unlisted.empty());
    updateTotals();
}

// Empties the table and puts the message where the totals stand; the next updateTotals replaces
// it.
void ResultsDialog::showUnavailable(const QString &message)
{
    model_->setRows({}, {});
    totals_->setText(message);
}

// Copies the rows in the order and selection on screen, so a printout made from them matches the
// table.
std::vector<sponsoring::ParticipantResult> ResultsDialog::shownRows() const
{
    std::vector<sponsoring::ParticipantResult> rows;
    const int count = proxy_->rowCount();
    rows.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r)
        rows.push_back(model_->row(proxy_->mapToSource(proxy_->index(r, 0)).row()));
    return rows;
}

QString ResultsDialog::totalsText() const
{
    return totals_->text();
}

// Widens the dialog until all columns fit without horizontal scrolling, as far as the screen
// allows; the height stays.
void ResultsDialog::fitWidth()
{
    // The last column stretches to the table's width, so its own width says nothing; stretched,
    // it never gets narrower than the header's default.
    const QHeaderView *header = table_->horizontalHeader();
    int columns = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        // sizeHintForColumn is protected in QTableView but public in its base class, hence the
        // detour through the base pointer.
        const QAbstractItemView *view = table_;
        const int content = c + 1 < ColumnCount ? table_->columnWidth(c)
                                                : std::max(view->sizeHintForColumn(c), header->defaultSectionSize());
        // No column counts as narrower than its title needs.
        columns += std::max(content, header->sectionSizeHint(c));
    }
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // The vertical scroll bar is always allowed for, so that its appearance does not take room
    // from the columns.
    const int wanted = columns + table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth()
        + margins.left() + margins.right() + 4;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without a known screen the wanted width is its own limit.
    const int room = screen ? screen->availableGeometry().width() : wanted;
    // Never shrinks the dialog: at a width of 720 and a screen of 800, a wanted 900 gives 800 and
    // a wanted 600 leaves 720. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp requires, when the dialog is already wider than the screen.
    resize(std::clamp(wanted, width(), std::max(width(), room)), height());
}

// Sums only what passes the filter, walking the proxy's rows. With no rows in view the label shows
// zeros.
void ResultsDialog::updateTotals()
{
    qint64 counted = 0;
    qint64 uncounted = 0;
    sponsoring::Cents amount = 0;
    const int rows = proxy_->rowCount();
    for (int r = 0; r < rows; ++r) {
        const sponsoring::ParticipantResult &p = model_->row(proxy_->mapToSource(proxy_->index(r, 0)).row());
        counted += p.counted;
        uncounted += p.uncounted;
        amount += p.amount;
    }
    totals_->setText(ResultsTotalsText(rows, counted, uncounted, amount));
}

// Expects the amount in cents and formats it only here, after the summing, so no rounded texts are
// added up.
QString ResultsTotalsText(qint64 participants, qint64 counted, qint64 uncounted, sponsoring::Cents amount)
{
    return QStringLiteral("Summe: %1 Teilnehmer, %2 Runden gezählt, %3 nicht gezählt, %4")
        .arg(participants)
        .arg(counted)
        .arg(uncounted)
        .arg(euro(amount));
}

} // namespace app
