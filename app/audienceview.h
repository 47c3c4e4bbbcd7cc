#pragma once

#include "sponsoring/audience.h"

#include <QWidget>

#include <vector>

class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QHorizontalBarSeries;
class QLabel;
class QScreen;
class QTimer;
class QValueAxis;

namespace app {

// A window of its own for a projector or a second screen: the event's title, the counted laps
// in all in very large type, a bar per class, and the runners with most counted laps. At
// 1920 x 1080 every text is at least MinimumPoints large, so it reads from the back of a school
// hall; on other screens all of it grows or shrinks with the screen.
class AudienceView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal MinimumPoints = 32;
    static constexpr qreal TotalPoints = 140;
    // More classes than fit are shown a page at a time.
    static constexpr int PageMilliseconds = 8000;

    explicit AudienceView(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Start numbers alone, without first names.
    void setNumbersOnly(bool on);
    bool numbersOnly() const { return numbersOnly_; }
    void setFigures(const sponsoring::AudienceFigures &figures);
    const sponsoring::AudienceFigures &figures() const { return figures_; }

    // Full screen on that screen.
    void showOn(QScreen *screen);
    // The next page of classes, when they do not all fit.
    void nextPage();

    QLabel *titleLabel() const { return title_; }
    QLabel *totalLabel() const { return total_; }
    QChart *chart() const { return chart_; }
    // The classes on the bars now (one page of them).
    QStringList shownClasses() const;
    // The runners' lines as shown, best first.
    QStringList shownRunners() const;
    // Every text the chart draws: the classes and the numbers at the ends of the bars.
    QStringList shownChartTexts() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRunners();
    void showClasses();
    int classesPerPage() const;
    QLabel *makeLabel(qreal points, bool bold, Qt::Alignment alignment);
    void applyScale(qreal scale);

    struct Sized {
        QLabel *label;
        qreal points;
        bool bold;
    };
    std::vector<Sized> sized_;
    qreal scale_ = 0;

    sponsoring::AudienceFigures figures_;
    bool numbersOnly_ = false;
    int page_ = 0;
    QLabel *title_;
    QLabel *total_;
    QLabel *totalCaption_;
    QLabel *runnersCaption_;
    std::vector<QLabel *> runnerLabels_;
    std::vector<QLabel *> runnerLaps_;
    QChart *chart_;
    QChartView *chartView_;
    QHorizontalBarSeries *series_;
    QBarSet *bars_;
    QBarCategoryAxis *classAxis_;
    QValueAxis *lapAxis_;
    QTimer *pageTimer_;
};

} // namespace app
