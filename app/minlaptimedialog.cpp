/*
 * Lets the user pick the minimum lap time while seeing what each choice does to the lap count. The
 * constructor computes gap statistics from the recorded laps once and draws them as a histogram.
 * Slider, spin box and suggestion button all feed setChosenSeconds, which is the one place that
 * changes the chosen value and brings the controls, the red marker line and the figures into step
 * with it. The caller reads the result through chosenSeconds after the dialog closes.
 */
#include "app/minlaptimedialog.h"

#include "platform/regional.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace app {

namespace {

// Serves as the last histogram index, the upper limit of both controls and the clamp, so the bins
// must hold MaxSeconds + 1 entries.
constexpr int MaxSeconds = evaluation::GapStatistics::MaxMinimum;
// The bar of everything above MaxSeconds is drawn this wide, right of the last second.
constexpr int AboveWidth = 15;

// Groups digits the German way whatever the system locale is, so 12345 becomes "12.345".
QString number(qint64 value)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(value);
}

} // namespace

MinLapTimeDialog::MinLapTimeDialog(const laps::LapState &state, int currentSeconds, QWidget *parent)
    : QDialog(parent),
      statistics_(state, platform::RegionalSettings::fromSystem())
{
    setWindowTitle(QStringLiteral("Mindestrundenzeit wählen"));
    auto *layout = new QVBoxLayout(this);

    // The histogram as a filled outline: a step of one second per bin.
    const evaluation::GapStatistics::Histogram &bins = statistics_.histogram();
    auto *outline = new QLineSeries;
    // Starts at 1 so that an empty histogram still gets a count axis, running from 0 to 2.
    qint64 highest = 1;
    for (int s = 0; s <= MaxSeconds; ++s) {
        const auto count = double(bins[std::size_t(s)]);
        const int width = s == MaxSeconds ? AboveWidth : 1;
        // Two points per bin make a flat top, and the next bin starts at the same x, which draws
        // the vertical edge. A count of 4 at second 3 gives (3, 4) and (4, 4), followed by (4,
        // next count).
        outline->append(s, count);
        outline->append(s + width, count);
        highest = std::max(highest, bins[std::size_t(s)]);
    }
    auto *area = new QAreaSeries(outline);
    // An area series does not own its outline; the chart owns the area.
    outline->setParent(area);
    area->setName(QStringLiteral("Abstände je Sekunde"));
    area->setColor(QColor(70, 110, 170));
    area->setBorderColor(QColor(70, 110, 170));

    marker_ = new QLineSeries;
    marker_->setName(QStringLiteral("Mindestrundenzeit"));
    QPen pen(QColor(200, 40, 40));
    pen.setWidth(2);
    marker_->setPen(pen);

    auto *chart = new QChart;
    chart->addSeries(area);
    chart->addSeries(marker_);
    auto *secondsAxis = new QValueAxis;
    secondsAxis->setRange(0, MaxSeconds + AboveWidth);
    secondsAxis->setLabelFormat(QStringLiteral("%d"));
    secondsAxis->setTickType(QValueAxis::TicksDynamic);
    secondsAxis->setTickAnchor(0);
    secondsAxis->setTickInterval(60);
    secondsAxis->setTitleText(
        QStringLiteral("Abstand zum vorigen Durchgang in s (rechts außen: %1 s und mehr)").arg(MaxSeconds));
    countAxis_ = new QValueAxis;
    // Whole-number ticks of 1, 2 or 5 times a power of ten, about four of them.
    qint64 step = 1;
    // The step before a 5 is always 2 times a power of ten, so halving it first is exact. A
    // highest count of 37 passes 1, 2 and 5 and stops at 10, since 10 * 4 is not below 37.
    for (int k = 0; step * 4 < highest; ++k)
        step = k % 3 == 1 ? step / 2 * 5 : step * 2; // 1, 2, 5, 10, 20, 50, ...
    // Rounds up to a multiple of step strictly above the highest bar: 37 with step 10 gives 40 and
    // five ticks, while exactly 40 gives 50 and six ticks.
    const qint64 top = (highest / step + 1) * step;
    countAxis_->setRange(0, double(top));
    countAxis_->setTickCount(int(top / step) + 1);
    countAxis_->setLabelFormat(QStringLiteral("%d"));
    countAxis_->setTitleText(QStringLiteral("Anzahl"));
    chart->addAxis(secondsAxis, Qt::AlignBottom);
    chart->addAxis(countAxis_, Qt::AlignLeft);
    // Axes must belong to the chart before a series can attach to them. Sharing both axes keeps
    // the marker in the same coordinates as the bars.
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(secondsAxis);
        series->attachAxis(countAxis_);
    }
    chart->legend()->setVisible(false);
    // The view takes ownership of the chart, and with it the series and axes, so marker_ and
    // countAxis_ live as long as the view.
    auto *view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(560, 300);
    layout->addWidget(view, 1);
    if (const qint64 negative = statistics_.negativeGaps(); negative > 0) {
        // They never count, whatever the minimum; the figures below include them.
        const QString gaps = negative == 1 ? QStringLiteral("1 negativer Abstand")
                                           : QStringLiteral("%1 negative Abstände").arg(number(negative));
        auto *note =
            new QLabel(QStringLiteral("Nicht dargestellt: %1 (die Reihenfolge der Durchgänge läuft gegen "
                                      "die Uhrzeit); %2 nie.")
                           .arg(gaps, negative == 1 ? QStringLiteral("er zählt") : QStringLiteral("sie zählen")),
                       this);
        note->setObjectName(QStringLiteral("negativeGaps"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }

    auto *choose = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Mindestrundenzeit:"), this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(1, MaxSeconds);
    slider_->setObjectName(QStringLiteral("slider"));
    spin_ = new QSpinBox(this);
    spin_->setRange(1, MaxSeconds);
    spin_->setSuffix(QStringLiteral(" s"));
    spin_->setObjectName(QStringLiteral("seconds"));
    label->setBuddy(spin_);
    choose->addWidget(label);
    choose->addWidget(slider_, 1);
    choose->addWidget(spin_);
    layout->addLayout(choose);

    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("figures"));
    layout->addWidget(figures_);

    const evaluation::GapStatistics::Suggestion &suggestion = statistics_.suggestion();
    auto *suggestRow = new QHBoxLayout;
    // The explanation is inserted last, so a percent sign followed by a digit in it is not taken
    // for a place marker.
    auto *suggestText =
        new QLabel(QStringLiteral("Vorschlag: %1 s. %2").arg(suggestion.seconds).arg(suggestion.explanation), this);
    suggestText->setObjectName(QStringLiteral("suggestion"));
    suggestText->setWordWrap(true);
    auto *useSuggestion = new QPushButton(QStringLiteral("&Vorschlag einsetzen"), this);
    useSuggestion->setObjectName(QStringLiteral("useSuggestion"));
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus.
    useSuggestion->setAutoDefault(false);
    suggestRow->addWidget(suggestText, 1);
    suggestRow->addWidget(useSuggestion);
    layout->addLayout(suggestRow);

    auto *buttons = new QDialogButtonBox(this);
    auto *accept = buttons->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole);
    auto *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    accept->setObjectName(QStringLiteral("accept"));
    cancel->setObjectName(QStringLiteral("cancel"));
    accept->setDefault(true);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(slider_, &QSlider::valueChanged, this, &MinLapTimeDialog::setChosenSeconds);
    connect(spin_, &QSpinBox::valueChanged, this, &MinLapTimeDialog::setChosenSeconds);
    connect(useSuggestion, &QPushButton::clicked, this, [this] { setChosenSeconds(statistics_.suggestion().seconds); });

    // Has to come after the marker, count axis, controls and figures label exist, because it
    // writes to all of them.
    setChosenSeconds(currentSeconds);
    resize(760, 560);
}

// Cancelling does not reset the value, so the caller must check the dialog's result before using
// it.
int MinLapTimeDialog::chosenSeconds() const
{
    return chosen_;
}

void MinLapTimeDialog::setChosenSeconds(int seconds)
{
    // Needed for the starting value and the suggestion, which do not pass through a control's
    // range first.
    seconds = std::clamp(seconds, 1, MaxSeconds);
    // The constructor's call must get past this test to fill the marker and figures, so chosen_
    // has to start at a value the clamp cannot yield, such as 0.
    if (seconds == chosen_)
        return;
    chosen_ = seconds;
    // Each control set without its signal, so neither answers the other.
    {
        const QSignalBlocker blockSlider(slider_);
        const QSignalBlocker blockSpin(spin_);
        slider_->setValue(seconds);
        spin_->setValue(seconds);
    }
    // Two points with the same x make a vertical line from zero to the top of the count axis.
    marker_->replace(QList<QPointF>{{double(seconds), 0.0}, {double(seconds), countAxis_->max()}});
    showFigures();
}

void MinLapTimeDialog::showFigures()
{
    const evaluation::GapStatistics::Figures f = statistics_.figures(chosen_);
    // The first arg fills %1, then the three-string arg fills %2 to %4 in one pass.
    figures_->setText(QStringLiteral("Bei %1 s: %2 Runden gezählt, %3 nicht gezählt, %4 Teilnehmer betroffen.")
                          .arg(chosen_)
                          .arg(number(f.counted), number(f.notCounted), number(f.participantsAffected)));
}

} // namespace app
