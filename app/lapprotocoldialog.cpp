/*
 * Shows one participant's passages with the verdict on each, beside a list of all participants
 * with laps. evaluate() counts the laps of everyone for that list, while showParticipant() runs
 * the rule again for the chosen number and fills rows_, from which the table, the clipboard text
 * and the CSV are all made. The number box and the list both lead to showParticipant(), and
 * fillTable() sets both back to number_ with their signals blocked, so they follow each other
 * without a loop. After laps or the minimum time change, refresh() must be called, since counted_
 * and rows_ are copies.
 */
#include "app/lapprotocoldialog.h"

#include "app/errordisplay.h"
#include "app/savecommands.h"
#include "output/protocolcsv.h"
#include "output/textfile.h"
#include "platform/regional.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Marks uncounted laps in the table and, in the list, the participants who have some.
const QColor UncountedBackground(255, 214, 214);

QString borderlineTip(qint32 minLapSeconds)
{
    return QStringLiteral("Grenzfall: Der Abstand ist auf die Sekunde genau die Mindestrundenzeit von %1 s.\n"
                          "Ob diese Runde zählt, hängt davon ab, wie die beiden Uhrzeiten bei der Prüfung gerundet "
                          "werden,\ngenau wie in der bisherigen Auswertung. Meist zählt sie nicht, manchmal doch, "
                          "je nach Uhrzeit.\nDas ist kein Fehler, sondern die Regel.")
        .arg(minLapSeconds);
}

// Only exactly 1 takes the singular; none reads "0 Durchgänge, 0 gezählt".
QString countsText(qint32 laps, qint32 counted)
{
    return QStringLiteral("%1 %2, %3 gezählt")
        .arg(laps)
        .arg(laps == 1 ? QStringLiteral("Durchgang") : QStringLiteral("Durchgänge"))
        .arg(counted);
}

// Pads the number to four digits, so 17 without a name gives "0017".
QString participantText(int number, const QString &name)
{
    const QString padded = QString::number(number).rightJustified(4, u'0');
    return name.isEmpty() ? padded : padded + u' ' + name;
}

} // namespace

// Both state and errors are kept as references and must outlive the dialog. The connections are
// made after the spin box has its range, so that setting it up runs no handler.
LapProtocolDialog::LapProtocolDialog(const laps::LapState &state, ErrorDisplay &errors, SaveNameChooser chooseSaveName,
                                     QWidget *parent)
    : QDialog(parent),
      state_(state),
      errors_(errors),
      chooseSaveName_(std::move(chooseSaveName))
{
    // First, so that an invalid time text stops it before anything is built or shown.
    evaluate();

    setWindowTitle(QStringLiteral("Rundenprotokoll"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *numberLabel = new QLabel(QStringLiteral("&Teilnehmer:"), this);
    numberBox_ = new QSpinBox(this);
    numberBox_->setRange(1, laps::MaxParticipants);
    numberBox_->setObjectName(QStringLiteral("participantNumber"));
    numberLabel->setBuddy(numberBox_);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("counts"));
    top->addWidget(numberLabel);
    top->addWidget(numberBox_);
    top->addSpacing(16);
    top->addWidget(counts_, 1);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    participants_ = new QListWidget(this);
    participants_->setObjectName(QStringLiteral("participants"));
    // Room for "0017 Jule Nowak: 40 von 170 nicht gezählt"; longer names are cut.
    participants_->setMinimumWidth(
        participants_->fontMetrics().horizontalAdvance(QStringLiteral("0017 Jule Nowak: 40 von 170 nicht gezählt"))
        + participants_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12);
    participants_->setMaximumWidth(participants_->minimumWidth() + 80);
    participants_->setToolTip(QStringLiteral("Teilnehmer mit nicht gezählten Runden stehen oben."));
    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName(QStringLiteral("protocol"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Uhrzeit"), QStringLiteral("Station"),
                                       QStringLiteral("Abstand (s)"), QStringLiteral("gezählt"),
                                       QStringLiteral("Hinweis")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    // A participant has a few hundred rows at most, so fitting the columns costs little.
    for (int c = 0; c < 4; ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    middle->addWidget(participants_);
    middle->addWidget(table_, 1);
    layout->addLayout(middle, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *copy = buttons->addButton(QStringLiteral("&Kopieren"), QDialogButtonBox::ActionRole);
    auto *saveButton = buttons->addButton(QStringLiteral("&Speichern…"), QDialogButtonBox::ActionRole);
    auto *close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    copy->setObjectName(QStringLiteral("copy"));
    saveButton->setObjectName(QStringLiteral("save"));
    close->setObjectName(QStringLiteral("close"));
    layout->addWidget(buttons);

    connect(copy, &QPushButton::clicked, this, &LapProtocolDialog::copyToClipboard);
    connect(saveButton, &QPushButton::clicked, this, &LapProtocolDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this, &LapProtocolDialog::copyToClipboard);
    connect(numberBox_, &QSpinBox::valueChanged, this, [this](int number) { showParticipant(number); });
    // There is no current item after the list is cleared, as refresh() does; nothing is to be
    // shown then.
    connect(participants_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item != nullptr)
            showParticipant(item->data(Qt::UserRole).toInt());
    });

    // Has to come before the first showParticipant(), which takes its number from the top item and
    // then selects that participant's row.
    fillParticipantList();
    // The first participant with an uncounted lap, else the first with laps.
    showParticipant(participants_->count() > 0 ? participants_->item(0)->data(Qt::UserRole).toInt() : 1);
    resize(800, 560);
}

// Reads the minimum lap time and the regional settings anew at each call. If CountLaps throws, the
// assignment does not happen and counted_ keeps its former values.
void LapProtocolDialog::evaluate()
{
    counted_ = evaluation::CountLaps(state_, state_.MinLapSeconds, platform::RegionalSettings::fromSystem());
}

// Either evaluates everything again or empties the dialog and puts the reason in place of the
// counts. number_ is kept in both cases, so a later refresh that succeeds returns to the same
// participant.
void LapProtocolDialog::refresh()
{
    unavailable_.clear();
    try {
        evaluate();
    } catch (platform::TimeTextError &error) {
        // This error has its own handler ahead of the general one, so that its position can be
        // added before the text is made.
        AddTimeTextPosition(state_, error);
        unavailable_ = UnavailableText(error);
    } catch (const platform::AppError &error) {
        unavailable_ = UnavailableText(error);
    }
    if (!unavailable_.isEmpty()) {
        // The old counts and rows belong to laps or a minimum time that no longer hold, so none of
        // them may stay visible beside the message.
        counted_ = {};
        participants_->clear();
        rows_.clear();
        fillTable();
        return;
    }
    fillParticipantList();
    showParticipant(number_);
}

void LapProtocolDialog::setNames(const laps::ByParticipant<QString> &names)
{
    // Called at every change the window follows; the list is filled again only for new names.
    bool same = true;
    for (int n = 1; n <= laps::MaxParticipants && same; ++n)
        same = names_[n] == names[n];
    if (same)
        return;
    names_ = names;
    // While nothing can be evaluated, counted_ is empty and the list would show wrong numbers, so
    // it stays empty until refresh() succeeds. The names are kept for then.
    if (unavailable_.isEmpty())
        fillParticipantList();
    // Puts the new name before the counts and selects the participant's row again, which refilling
    // the list has lost.
    fillTable();
}

int LapProtocolDialog::participant() const
{
    return number_;
}

void LapProtocolDialog::showParticipant(int number)
{
    number_ = std::clamp(number, 1, laps::MaxParticipants);
    // Laps imported since the last refresh can hold an invalid text; the table stays empty then.
    rows_.clear();
    // The rows are gathered in a local vector and moved to rows_ only at the end. An error halfway
    // goes to errors_ and leaves the table empty instead of showing part of the passages.
    RunHandler(errors_, [this] {
        std::vector<Row> rows;
        evaluation::LapRule rule(state_, platform::RegionalSettings::fromSystem());
        const std::vector<laps::LapEntry> &marked = state_.ParticipantTable[number_].MarkedLapTimes;
        rule.decide(number_, state_.MinLapSeconds,
                    [&](qint32 k, const evaluation::LapVerdict &verdict, QStringView text) {
                        // k picks the same passage in MarkedLapTimes that the rule has just
                        // judged, so the marked texts must be in the order of the plain ones. The
                        // station is read from the marked text, the time from the rule's own.
                        const laps::LapText markedText = state_.text(marked[std::size_t(k)]);
                        rows.push_back({text.toString(), output::StationOf(markedText.view()).toString(), verdict});
                    });
        rows_ = std::move(rows);
    });
    fillTable();
}

void LapProtocolDialog::fillParticipantList()
{
    // Changes of the current item during the rebuild must not reach the handler, which would
    // switch to another participant. fillTable() has to select the row afterwards.
    const QSignalBlocker blocker(participants_);
    participants_->clear();
    // Those with uncounted laps first, each group in ascending number.
    for (const bool uncounted : {true, false}) {
        for (int n = 1; n <= laps::MaxParticipants; ++n) {
            const qint32 laps = state_.ParticipantTable[n].LapCount;
            const qint32 missing = laps - counted_[n];
            // With 170 laps and 130 counted, missing is 40 and the participant is added in the
            // first pass; with all 170 counted, in the second. Numbers without laps appear in
            // neither.
            if (laps == 0 || (missing > 0) != uncounted)
                continue;
            const QString who = participantText(n, names_[n]);
            const QString text = uncounted
                ? QStringLiteral("%1: %2 von %3 nicht gezählt").arg(who).arg(missing).arg(laps)
                : QStringLiteral("%1: alle %2 gezählt").arg(who).arg(laps);
            auto *item = new QListWidgetItem(text, participants_);
            // The handlers and fillTable() find the participant by this number, not by the row or
            // the text.
            item->setData(Qt::UserRole, n);
            if (uncounted)
                item->setBackground(UncountedBackground);
        }
    }
}

// Brings the number box, the list, the counts and the table in line with number_, names_, rows_
// and unavailable_, without evaluating anything.
void LapProtocolDialog::fillTable()
{
    {
        // Without it setValue() would emit valueChanged and call showParticipant() again.
        const QSignalBlocker blocker(numberBox_);
        numberBox_->setValue(number_);
    }
    {
        const QSignalBlocker blocker(participants_);
        // A participant without laps has no row in the list; deselecting first keeps the previous
        // one from staying marked.
        participants_->setCurrentRow(-1);
        for (int i = 0; i < participants_->count(); ++i) {
            if (participants_->item(i)->data(Qt::UserRole).toInt() == number_) {
                participants_->setCurrentRow(i);
                break;
            }
        }
    }
    const QString name = names_[number_];
    counts_->setText(!unavailable_.isEmpty() ? unavailable_
                         : name.isEmpty()    ? countsLine()
                                             : name + QStringLiteral(": ") + countsLine());
    // An empty style sheet takes the warning colour away again once the protocol can be shown.
    counts_->setStyleSheet(unavailable_.isEmpty() ? QString() : QStringLiteral("color: rgb(178, 34, 0)"));

    const QString tip = borderlineTip(state_.MinLapSeconds);
    table_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const evaluation::LapVerdict &v = rows_[std::size_t(r)].verdict;
        const Row &row = rows_[std::size_t(r)];
        // In the order of the header labels set in the constructor. A verdict without a gap leaves
        // its cell empty, as gapMs means nothing then.
        const QString cells[] = {row.time, row.station, v.hasGap ? output::FormatGapSeconds(v.gapMs) : QString(),
                                 v.counted ? QStringLiteral("ja") : QStringLiteral("nein"),
                                 v.borderline ? QStringLiteral("Grenzfall") : QString()};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!v.counted)
                item->setBackground(UncountedBackground);
            if (v.borderline)
                item->setToolTip(tip);
            // The table owns the item and deletes the one it replaces, so filling over old rows
            // leaks nothing.
            table_->setItem(r, c, item);
        }
    }
}

QString LapProtocolDialog::text() const
{
    const QString name = names_[number_];
    // Name and counts are filled in by one arg() call with two values, so a "%3" within a name
    // stays as it is. For number 17 without a name the line begins "Teilnehmer 17: ", here without
    // padding.
    QString out = QStringLiteral("Teilnehmer %1%2: %3\n")
                      .arg(number_)
                      .arg(name.isEmpty() ? QString() : u' ' + name, countsLine());
    out += QStringLiteral("Uhrzeit\tStation\tAbstand (s)\tgezählt\tHinweis\n");
    for (const Row &row : rows_) {
        const evaluation::LapVerdict &v = row.verdict;
        out += row.time + u'\t' + row.station + u'\t' + (v.hasGap ? output::FormatGapSeconds(v.gapMs) : QString())
            + u'\t' + (v.counted ? QStringLiteral("ja") : QStringLiteral("nein")) + u'\t'
            + (v.borderline ? QStringLiteral("Grenzfall") : QString()) + u'\n';
    }
    return out;
}

// Counts the rows shown rather than reading counted_, so the line fits the table below it.
QString LapProtocolDialog::countsLine() const
{
    const auto counted =
        qint32(std::count_if(rows_.begin(), rows_.end(), [](const Row &r) { return r.verdict.counted; }));
    return countsText(qint32(rows_.size()), counted);
}

// Writes number, time, station, gap and counted for each row. A missing gap is passed as nullopt,
// to keep it apart from a gap of 0. Names and the borderline note are left out.
QByteArray LapProtocolDialog::csv() const
{
    output::LapProtocolWriter writer;
    for (const Row &row : rows_)
        writer.append(number_, row.time, row.station,
                      row.verdict.hasGap ? std::optional<qint32>(row.verdict.gapMs) : std::nullopt,
                      row.verdict.counted);
    return writer.take();
}

void LapProtocolDialog::copyToClipboard()
{
    QApplication::clipboard()->setText(text());
}

void LapProtocolDialog::save()
{
    RunHandler(errors_, [this] {
        // A dialog made without a chooser behaves as if the choice had been cancelled.
        const std::optional<QString> name = chooseSaveName_ ? chooseSaveName_() : std::nullopt;
        if (!name)
            return;
        output::SaveBytes(csv(), *name);
        // Emitted only after SaveBytes has returned; an error there goes to errors_ and nothing is
        // reported as saved.
        Q_EMIT saved(*name);
    });
}

} // namespace app
