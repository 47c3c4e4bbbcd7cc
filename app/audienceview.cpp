/*
 * Builds a window for an audience: the counted total on top, a bar chart of laps per class below
 * it and ten lines of runners beside the chart. setFigures stores a copy of the figures, and the
 * total, the runners and the bars are rewritten from it. Classes that do not fit the chart's
 * height are shown in pages turned by a timer. A resize changes the scale of the type and, through
 * the event filter on the chart view, the number of classes per page. The constructor calls
 * applyScale and setFigures last, because they reach into the labels, the chart and the timer.
 */
#include "app/audienceview.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QFont pointFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString grouped(qint64 n)
{
    return sponsoring::AudienceNumberText(n);
}

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// Records the label with its size at scale 1 and sets no font itself; applyScale does that for the
// labels in sized_. A label made elsewhere would not follow the window. Plain text keeps markup
// characters in a title or name as they are.
QLabel *AudienceView::makeLabel(qreal points, bool bold, Qt::Alignment alignment)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    sized_.push_back({label, points, bold});
    return label;
}

void AudienceView::applyScale(qreal scale)
{
    // scale_ starts at 0, so the constructor's call with 1 gets through. Later calls with the same
    // scale cost nothing.
    if (qFuzzyCompare(scale, scale_))
        return;
    scale_ = scale;
    for (const Sized &s : sized_)
        s.label->setFont(pointFont(s.points * scale, s.bold));
    // The chart's texts are no labels in sized_, so they are scaled here by hand.
    bars_->setLabelFont(pointFont(MinimumPoints * scale, true));
    classAxis_->setLabelsFont(pointFont(MinimumPoints * scale));
}

AudienceView::AudienceView(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Anzeige für Zuschauer – Auswertung Sponsorenlauf"));
    setAutoFillBackground(true);
    // Fixed colours, so the window stays black on white under a dark desktop palette too.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    title_ = makeLabel(44, true, Qt::AlignCenter);
    title_->setText(QStringLiteral("Sponsorenlauf"));
    total_ = makeLabel(TotalPoints, true, Qt::AlignCenter);
    total_->setText(QStringLiteral("0"));
    totalCaption_ = makeLabel(36, false, Qt::AlignCenter);
    totalCaption_->setText(QStringLiteral("Runden gezählt"));

    bars_ = new QBarSet(QStringLiteral("Runden"));
    bars_->setLabelColor(Qt::black);
    bars_->setColor(QColor(0x2a, 0x7a, 0xc7));
    series_ = new QHorizontalBarSeries;
    series_->append(bars_);
    series_->setLabelsVisible(true);
    series_->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series_->setBarWidth(0.7);
    // The bars' numbers grouped by thousands as everywhere on the view, and whole.
    series_->setLabelsPrecision(15);
    chart_ = new QChart;
    chart_->addSeries(series_);
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    // The bars' numbers are formatted by the chart with this locale, not by grouped(): 12345 is
    // drawn as 12.345.
    chart_->setLocale(QLocale(QLocale::German, QLocale::Germany));
    chart_->setLocalizeNumbers(true);
    classAxis_ = new QBarCategoryAxis;
    classAxis_->setGridLineVisible(false);
    // The chart would cut a class's name short before it gives the bars less room.
    classAxis_->setTruncateLabels(false);
    lapAxis_ = new QValueAxis;
    // The bars carry their numbers; a scale would only be small print.
    lapAxis_->setVisible(false);
    // The series and the axes must belong to the chart before attachAxis can join them.
    chart_->addAxis(classAxis_, Qt::AlignLeft);
    chart_->addAxis(lapAxis_, Qt::AlignBottom);
    series_->attachAxis(classAxis_);
    series_->attachAxis(lapAxis_);
    chartView_ = new QChartView(chart_, this);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setFrameShape(QFrame::NoFrame);
    // How many classes fit is known once the chart has its size, after the window's.
    chartView_->installEventFilter(this);

    runnersCaption_ = makeLabel(36, true, Left);
    runnersCaption_->setText(QStringLiteral("Die meisten Runden"));
    auto *runners = new QGridLayout;
    runners->addWidget(runnersCaption_, 0, 0, 1, 2);
    // The ten rows are made once and only their texts change later. Row 0 holds the caption, so
    // runner i stands in row i + 1, and the empty row 11 takes up the spare height.
    for (int i = 0; i < 10; ++i) {
        runnerLabels_.push_back(makeLabel(MinimumPoints, false, Left));
        runnerLaps_.push_back(makeLabel(MinimumPoints, true, Qt::AlignRight | Qt::AlignVCenter));
        runners->addWidget(runnerLabels_.back(), i + 1, 0);
        runners->addWidget(runnerLaps_.back(), i + 1, 1);
    }
    runners->setColumnStretch(0, 1);
    runners->setRowStretch(11, 1);

    auto *lower = new QHBoxLayout;
    lower->addWidget(chartView_, 3);
    lower->addSpacing(40);
    lower->addLayout(runners, 2);
    auto *layout = new QVBoxLayout(this);
    // The type follows the window, not the other way round.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(40, 10, 40, 10);
    layout->setSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(total_);
    layout->addWidget(totalCaption_);
    layout->addSpacing(10);
    layout->addLayout(lower, 1);

    pageTimer_ = new QTimer(this);
    pageTimer_->setInterval(PageMilliseconds);
    connect(pageTimer_, &QTimer::timeout, this, &AudienceView::nextPage);
    applyScale(1);
    setFigures({});
}

// Only counts up; showClasses brings page_ back into range. With three pages, 2 becomes 3 and then
// 0.
void AudienceView::nextPage()
{
    ++page_;
    showClasses();
}

void AudienceView::setTitle(const QString &title)
{
    title_->setText(title);
}

void AudienceView::setNumbersOnly(bool on)
{
    numbersOnly_ = on;
    showRunners();
}

// page_ is left alone, so new figures arriving during the event do not throw the display back to
// the first page.
void AudienceView::setFigures(const sponsoring::AudienceFigures &figures)
{
    figures_ = figures;
    total_->setText(grouped(figures_.totalCounted));
    showRunners();
    showClasses();
}

// Rows without a runner get empty texts, which shownRunners takes as the sign of an unused row.
// Runners beyond the tenth are not shown. The rank comes from the figures, not from the row.
void AudienceView::showRunners()
{
    for (std::size_t i = 0; i < runnerLabels_.size(); ++i) {
        const bool shown = i < figures_.top.size();
        runnerLabels_[i]->setText(shown ? QStringLiteral("%1. %2")
                                              .arg(figures_.top[i].rank)
                                              .arg(sponsoring::AudienceRunnerText(figures_.top[i], numbersOnly_))
                                        : QString());
        runnerLaps_[i]->setText(shown ? grouped(figures_.top[i].counted) : QString());
    }
}

int AudienceView::classesPerPage() const
{
    // A bar and its class need a line and a half of the smallest type.
    const int line = int(std::ceil(QFontMetricsF(pointFont(MinimumPoints * scale_)).height() * 1.5));
    // With lines of 75 pixels, a chart 600 pixels high holds 8 classes. The result is at least 1,
    // even before the chart has a height, because showClasses divides by it.
    return std::max(1, chartView_->height() / std::max(line, 1));
}

void AudienceView::showClasses()
{
    const int perPage = classesPerPage();
    const int count = int(figures_.classes.size());
    // Rounds up: 20 classes at 8 per page give 27 / 8 = 3 pages. No classes still make one page,
    // so the modulo below never divides by zero.
    const int pages = std::max(1, (count + perPage - 1) / perPage);
    page_ %= pages;
    // A running timer is not started again, as frequent new figures would otherwise keep putting
    // off the next page.
    if (pages > 1 && !pageTimer_->isActive())
        pageTimer_->start();
    else if (pages == 1)
        pageTimer_->stop();

    QStringList labels;
    QList<qreal> values;
    // Taken over all classes, not just this page, so bars on different pages can be compared.
    // Starting at 1 keeps the axis from having an empty range while nothing is counted.
    qint64 most = 1;
    for (const sponsoring::AudienceClass &c : figures_.classes)
        most = std::max(most, c.counted);
    // The first class stands at the top: the axis counts from the bottom.
    for (int i = std::min(count, (page_ + 1) * perPage) - 1; i >= page_ * perPage; --i) {
        labels.append(figures_.classes[std::size_t(i)].label);
        values.append(qreal(figures_.classes[std::size_t(i)].counted));
    }
    // Values and categories are matched by position, so both are replaced together and in the same
    // bottom-up order. The last of three pages with 20 classes at 8 per page runs from index 19
    // down to 16.
    bars_->remove(0, bars_->count());
    bars_->append(values);
    classAxis_->clear();
    classAxis_->append(labels);
    // Room beyond the longest bar for its number.
    lapAxis_->setRange(0, qreal(most) * 1.3);
}

QStringList AudienceView::shownClasses() const
{
    QStringList shown = classAxis_->categories();
    // Undoes the bottom-up order of the axis, so the first class comes first.
    std::reverse(shown.begin(), shown.end());
    return shown;
}

QStringList AudienceView::shownRunners() const
{
    QStringList shown;
    for (std::size_t i = 0; i < runnerLabels_.size(); ++i)
        if (!runnerLabels_[i]->text().isEmpty())
            shown.append(runnerLabels_[i]->text() + QStringLiteral(": ") + runnerLaps_[i]->text());
    return shown;
}

// Reads the texts from the scene itself rather than from the series and axis, so it reports what
// is drawn. The order is that of the scene's items, not top to bottom.
QStringList AudienceView::shownChartTexts() const
{
    QStringList shown;
    for (QGraphicsItem *item : chartView_->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            if (!text->toPlainText().isEmpty())
                shown.append(text->toPlainText());
    return shown;
}

void AudienceView::showOn(QScreen *screen)
{
    // The window is moved to the screen before it goes full screen, so that it fills that one.
    // Without a screen it fills the one it is on.
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
}

// Escape only leaves full screen; in a normal window it goes on to QWidget. F11 switches both
// ways.
void AudienceView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showNormal();
        return;
    }
    if (event->key() == Qt::Key_F11) {
        isFullScreen() ? showNormal() : showFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AudienceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tighter side decides: 1280 x 720 gives 0.667 and 32 points become about 21, while 1920 x
    // 1200 stays at 1. The lower bound keeps font sizes above zero in a tiny window.
    applyScale(std::clamp(std::min(width() / 1920.0, height() / 1080.0), 0.3, 3.0));
}

// The view already has its new height when the event arrives, so classesPerPage measures
// correctly. The event is passed on, as the view still has to lay out its chart.
bool AudienceView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chartView_ && event->type() == QEvent::Resize)
        showClasses();
    return QWidget::eventFilter(watched, event);
}

} // namespace app
