#pragma once

#include "evaluation/gapstatistics.h"
#include "laps/laptable.h"

#include <QDialog>

class QLabel;
class QLineSeries;
class QSlider;
class QSpinBox;
class QValueAxis;

namespace app {

// "Mindestrundenzeit wählen": the gaps between neighbouring passages as a histogram, and the
// figures for the value chosen with a slider or a spin box. exec() returns Accepted only on
// "Übernehmen"; chosenSeconds() then holds the value to put into Mindestzeit.
class MinLapTimeDialog : public QDialog {
    Q_OBJECT

public:
    // Gathers the gaps before anything is built, so it throws the summary's
    // platform::ConversionError when a time text the summary reads is invalid: construct it
    // inside RunHandler. currentSeconds is clamped to 1..600.
    MinLapTimeDialog(const laps::LapState &state, int currentSeconds, QWidget *parent = nullptr);

    int chosenSeconds() const;
    void setChosenSeconds(int seconds);
    const evaluation::GapStatistics &statistics() const { return statistics_; }

private:
    void showFigures();

    evaluation::GapStatistics statistics_;
    int chosen_ = 0;
    QSlider *slider_ = nullptr;
    QSpinBox *spin_ = nullptr;
    QLabel *figures_ = nullptr;
    QLineSeries *marker_ = nullptr;
    QValueAxis *countAxis_ = nullptr;
};

} // namespace app
